// SPDX-License-Identifier: GPL-3.0-or-later
// What the firmware update tests put around the program: a chooser that picks a file by
// name, and a host that answers Yes and notes when each message came in virtual time.
#pragma once

#include "firmware/Update.h"
#include "seams/Clock.h"
#include "seams/Host.h"

#include <string>
#include <vector>

namespace valkoran::testing {

// Picks a file by name, or refuses the list; keeps what the list offered.
class PickFile final : public FirmwareChooser {
public:
    explicit PickFile(std::string file) : file_(std::move(file)) {}
    bool ChooseFirmware(CFirmwareListDlg& list) override
    {
        listed = list.Open() ? list.Entries() : std::vector<std::string>{};
        for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
            list.Select(i);
            if (list.m_strSelected == file_) return list.Ok();
        }
        list.Cancel();
        return false;
    }
    void ChooseEscType(CEscType& type) override { type.Open(); }
    std::vector<std::string> listed;

private:
    std::string file_;
};

// Answers every question with Yes and notes when each message came, in virtual time.
class TimedHost final : public Host {
public:
    explicit TimedHost(const Clock& clock) : clock_(clock) {}
    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon,
                          MessageButtons buttons) override
    {
        messages.push_back(caption.empty() ? text : "[" + caption + "] " + text);
        shownAt.push_back(clock_.nowMs());
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
    }
    std::vector<std::string> messages;
    std::vector<int64_t> shownAt;

private:
    const Clock& clock_;
};

} // namespace valkoran::testing
