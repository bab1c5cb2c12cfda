// SPDX-License-Identifier: GPL-3.0-or-later
// A serial port that never opens: for code under test that must not reach the ESC.
#pragma once

#include "seams/SerialPort.h"

namespace valkoran::testing {

class NoPort final : public SerialPort {
public:
    bool open(const std::string&, int, bool) override { return false; }
    bool isOpen() const override { return false; }
    bool purge() override { return false; }
    bool write(const uint8_t*, size_t, size_t& written) override { return (written = 0), false; }
    bool read(uint8_t*, size_t, size_t& got, int) override { return (got = 0), false; }
    void close() override {}
};

} // namespace valkoran::testing
