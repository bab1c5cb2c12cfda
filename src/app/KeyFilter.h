// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's hidden keyboard commands, looked at before the window's own
// key handling.
#pragma once

namespace valkoran::app {

enum class KeyResult {
    NotHandled, // the key goes to the focused control, without dialog navigation
    Handled,    // consumed
    Base,       // ordinary handling follows
};

enum class KeyAction { None, ShowChecksums, ShowProductIds, FirmwareUpdate, FirmwareSave, ModelChange, ToggleSafeMode };

struct KeyDecision {
    KeyAction action = KeyAction::None;
    KeyResult result = KeyResult::Base;
};

// `key` is a Qt::Key value.
KeyDecision FilterKey(int key, bool internalMode);

} // namespace valkoran::app
