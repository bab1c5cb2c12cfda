// SPDX-License-Identifier: GPL-3.0-or-later
// The bridge source seam: what USB-serial bridges are attached now (QSerialPortInfo in
// the program, a fixed list in tests and demo mode).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace valkoran {

struct Bridge {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serialNumber;
    std::string devicePath; // what the port opens, e.g. /dev/ttyUSB0
};

// What is attached now.
class BridgeSource {
public:
    virtual ~BridgeSource() = default;
    virtual std::vector<Bridge> bridges() = 0;
};

// A fixed list: tests, and the simulated ESC in demo mode.
class FixedBridgeSource final : public BridgeSource {
public:
    explicit FixedBridgeSource(std::vector<Bridge> list = {}) : list(std::move(list)) {}
    std::vector<Bridge> bridges() override { return list; }
    std::vector<Bridge> list;
};

} // namespace valkoran
