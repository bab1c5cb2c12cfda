// SPDX-License-Identifier: GPL-3.0-or-later
// The serial seam: everything the protocol needs of a port, and nothing more.
//
// The ESC link is half duplex request/answer at 19200 baud, 8N1. The port is opened
// for one operation and closed after it. A read returns as soon as `count` bytes
// arrived, or false after twice the wait unit in milliseconds with whatever did
// arrive left in the caller's buffer. Implementations must keep the line raw (0x11,
// the device's acknowledgement byte, is XON to a terminal line) and must not return
// from close() before written bytes have left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace valkoran {

// Why the last open failed, as far as the person at the desktop needs to know.
enum class OpenFailure {
    None,    // it did not fail
    Denied,  // the device node exists but this user may not read and write it
    Busy,    // another program holds the port
    Missing, // no such device
    Other,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens and configures `device` (a device path such as /dev/ttyUSB0) for one
    // operation. `careful` stops at the first step that fails (the poll wants it).
    // `readTimeoutMs` is the driver-level ceiling; reads are bounded by their wait unit.
    virtual bool open(const std::string& device, int readTimeoutMs, bool careful) = 0;
    virtual bool isOpen() const = 0;
    // Aborts pending transfers and empties both directions' buffers.
    virtual bool purge() = 0;
    // True only when all `count` bytes were written.
    virtual bool write(const uint8_t* data, size_t count, size_t& written) = 0;
    // Waits at most 2 x waitUnit ms for `count` bytes; true when they all arrived.
    virtual bool read(uint8_t* buffer, size_t count, size_t& got, int waitUnit) = 0;
    virtual void close() = 0;
    virtual OpenFailure lastOpenFailure() const { return OpenFailure::None; }
    // Whether the last open also applied every line setting.
    virtual bool configured() const { return isOpen(); }
};

} // namespace valkoran
