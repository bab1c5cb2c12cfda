// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliHost.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace valkoran::cli {

std::string CliHost::Line(const std::string& text, const std::string& caption)
{
    std::string line = caption.empty() ? std::string() : "[" + caption + "] ";
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

MessageAnswer CliHost::message(const std::string& text, const std::string& caption, MessageIcon,
                               MessageButtons buttons)
{
    EndProgress();
    last_ = text;
    const std::string line = Line(text, caption);
    if (buttons == MessageButtons::Ok) {
        std::cerr << "message: " << line << std::endl;
        return MessageAnswer::Ok;
    }

    // A question: the option's answer, else the terminal's, else No.
    bool yes = false;
    if (answer_) {
        yes = *answer_;
    } else if (::isatty(STDIN_FILENO)) {
        std::cerr << line << " [y/N] " << std::flush;
        std::string reply;
        std::getline(std::cin, reply);
        yes = !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y');
    }
    std::cerr << "question: " << line << " -> " << (yes ? "yes" : "no") << std::endl;
    if (buttons == MessageButtons::OkCancel) return yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
    return yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void CliHost::progress(int percent)
{
    if (!progressBar_) return;
    // The card update counts past 100 on some package sizes; the bar shows its range.
    percent = std::clamp(percent, 0, 100);
    constexpr int width = 30;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%-*s] %3d%%", width, std::string(filled, '#').c_str(), percent);
    std::fflush(stderr);
    barShown_ = true;
}

void CliHost::EndProgress()
{
    if (!barShown_) return;
    std::fputc('\n', stderr);
    barShown_ = false;
}

} // namespace valkoran::cli
