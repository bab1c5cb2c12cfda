// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KeyFilter.h"

#include <Qt>

namespace valkoran::app {

KeyDecision FilterKey(int key, bool internal)
{
    switch (key) {
    // Navigation and editing keys stay with the focused control; Enter never closes.
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Clear:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Select:
    case Qt::Key_Print:
    case Qt::Key_Execute:
    case Qt::Key_SysReq:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Help: return {KeyAction::None, KeyResult::NotHandled};
    case Qt::Key_F: return {KeyAction::ShowChecksums, KeyResult::Base};
    case Qt::Key_S: return {KeyAction::ToggleSafeMode, KeyResult::Handled};
    default: break;
    }
    if (!internal) return {};
    switch (key) {
    case Qt::Key_P: return {KeyAction::ShowProductIds, KeyResult::Base};
    case Qt::Key_U: return {KeyAction::FirmwareUpdate, KeyResult::Handled};
    case Qt::Key_1: return {KeyAction::FirmwareSave, KeyResult::Handled};
    case Qt::Key_L: return {KeyAction::ModelChange, KeyResult::Handled};
    case Qt::Key_K:
    case Qt::Key_M:
    case Qt::Key_N:
    case Qt::Key_R:
    case Qt::Key_2: return {KeyAction::None, KeyResult::NotHandled};
    default: return {};
    }
}

} // namespace valkoran::app
