// SPDX-License-Identifier: GPL-3.0-or-later
// The host seam: what a procedure asks of the person in front of the program.
// The window answers with dialogs, the terminal with stderr lines and --yes/--no,
// tests with a recorder.
#pragma once

#include <string>

namespace valkoran {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo, OkCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

class Host {
public:
    virtual ~Host() = default;

    // A modal message box; returns the button pressed.
    virtual MessageAnswer message(const std::string& text, const std::string& caption = {},
                                  MessageIcon icon = MessageIcon::None,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;
    // The click cue of a command.
    virtual void click() {}
    // The tick cue of a dial or bar step.
    virtual void tick() {}
    // The editor lays out its controls again (option counts changed).
    virtual void layoutControls() {}
    // State changed: repaint.
    virtual void redraw() {}
    // Progress of long work, 0..100.
    virtual void progress(int /*percent*/) {}
    // Keeps the program alive during long waits (repaint, nothing else).
    virtual void keepAlive() {}
};

} // namespace valkoran
