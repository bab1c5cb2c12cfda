// SPDX-License-Identifier: GPL-3.0-or-later
// The texts valkoran-cli prints for --help, `help [COMMAND]` and `COMMAND --help`.
// The manual page is made from the same texts at build time (help2man).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace valkoran::cli {

// The commands, in the order the help lists them.
const std::vector<std::string>& CommandNames();

// The usage lines printed on stderr with a usage error.
std::string ShortUsage();

// The whole help: usage, options, commands, exit status.
std::string MainHelp();

// One command's help; nullopt for a name that is no command. The help of `send` lists
// every parameter with the values this ESC family offers and the Custom numbers.
std::optional<std::string> CommandHelp(const std::string& command);

// "valkoran-cli 1.2.3"
std::string VersionLine();

} // namespace valkoran::cli
