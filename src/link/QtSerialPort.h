// SPDX-License-Identifier: GPL-3.0-or-later
// The serial seam over QSerialPort: real CP210x bridges and pseudo-terminals alike.
#pragma once

#include "seams/SerialPort.h"

#include <memory>

class QSerialPort;

namespace valkoran {

class QtSerialPort final : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    bool open(const std::string& device, int readTimeoutMs, bool careful) override;
    bool isOpen() const override;
    bool purge() override;
    bool write(const uint8_t* data, size_t count, size_t& written) override;
    bool read(uint8_t* buffer, size_t count, size_t& got, int waitUnit) override;
    void close() override;
    OpenFailure lastOpenFailure() const override { return failure_; }
    bool configured() const override { return isOpen() && configured_; }

    // Why the last open failed (for the person: permission, busy, missing).
    const std::string& lastError() const { return lastError_; }

private:
    std::unique_ptr<QSerialPort> port_;
    std::string lastError_;
    OpenFailure failure_ = OpenFailure::None;
    bool configured_ = false;
};

} // namespace valkoran
