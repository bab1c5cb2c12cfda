// SPDX-License-Identifier: GPL-3.0-or-later
// Attached CP210x bridges as the serial port enumeration reports them.
#pragma once

#include "link/Discovery.h"

namespace valkoran {

class QtBridgeSource final : public BridgeSource {
public:
    std::vector<Bridge> bridges() override;
};

} // namespace valkoran
