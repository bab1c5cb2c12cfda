// SPDX-License-Identifier: GPL-3.0-or-later
// `monitor` and `ports`: the link poll on the terminal.
#pragma once

#include "link/Discovery.h"
#include "link/EscSession.h"

#include <string>

namespace valkoran::cli {

// One JSON line per attached bridge's port: "PORT VID:PID SERIAL".
void PrintPorts(BridgeSource& bridges);

// Polls every 500 ms for `seconds` (< 0: until interrupted), printing one JSON object
// per event on stdout. Stops right after the poll enters update mode.
int RunMonitor(EscSession& esc, BridgeSource& bridges, Host& host, double seconds);

} // namespace valkoran::cli
