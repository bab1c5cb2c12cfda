// SPDX-License-Identifier: GPL-3.0-or-later
// A host that answers questions from a script and keeps every message.
#pragma once

#include "seams/Host.h"

#include <deque>
#include <string>
#include <vector>

namespace valkoran::testing {

class RecordingHost final : public Host {
public:
    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon,
                          MessageButtons buttons) override
    {
        messages.push_back(caption.empty() ? text : "[" + caption + "] " + text);
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::No;
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void click() override { ++clicks; }
    void tick() override { ++ticks; }
    void layoutControls() override { ++layouts; }

    std::vector<std::string> messages;
    std::deque<MessageAnswer> answers;
    int clicks = 0;
    int ticks = 0;
    int layouts = 0;
};

} // namespace valkoran::testing
