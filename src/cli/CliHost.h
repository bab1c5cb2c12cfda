// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal as the program's host: message boxes become stderr lines, questions
// take their answer from --yes/--no or the terminal, progress is a bar on stderr.
#pragma once

#include "seams/Host.h"

#include <optional>
#include <string>

namespace valkoran::cli {

class CliHost final : public Host {
public:
    // `answer`: the --yes/--no given, if any. `progressBar`: draw progress on stderr.
    CliHost(std::optional<bool> answer, bool progressBar) : answer_(answer), progressBar_(progressBar) {}

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    void progress(int percent) override;

    // The texts of every message shown, in order.
    const std::string& lastMessage() const { return last_; }

    // The one-line form of a message box: caption in brackets, newlines as "\n".
    static std::string Line(const std::string& text, const std::string& caption);

private:
    void EndProgress();

    std::optional<bool> answer_;
    bool progressBar_;
    bool barShown_ = false;
    std::string last_;
};

} // namespace valkoran::cli
