// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the wire benchmarks: a port that counts what crosses the line.
#pragma once

#include "seams/SerialPort.h"
#include "sim/Device.h"

namespace bench {

using valkoran::SerialPort;

// A serial port that also feeds every frame to a shadow copy of the simulated
// ESC, so the bench knows how many bytes the device sent back (including any
// the program did not read) and how many frames it answered.
class CountingPort final : public SerialPort {
public:
    CountingPort(SerialPort& real, escsim::Device& shadow) : real_(real), shadow_(shadow) {}
    bool open(const std::string& d, int t, bool c) override { return real_.open(d, t, c); }
    bool isOpen() const override { return real_.isOpen(); }
    bool purge() override { shadow_.resetInput(); return real_.purge(); }
    bool write(const uint8_t* data, size_t count, size_t& written) override
    {
        bytesOut += count;
        auto count_ = [this](const std::vector<escsim::Reply>& replies) {
            for (const auto& r : replies) {
                if (r.bytes.empty()) continue;
                bytesIn += r.bytes.size();
                ++answers;
            }
        };
        count_(shadow_.receiveFrames(data, count));
        // The program writes whole frames, then waits: the line goes quiet.
        count_(shadow_.lineQuiet());
        return real_.write(data, count, written);
    }
    bool read(uint8_t* b, size_t n, size_t& got, int unit) override { return real_.read(b, n, got, unit); }
    void close() override { real_.close(); }

    size_t bytesOut = 0, bytesIn = 0, answers = 0;

private:
    SerialPort& real_;
    escsim::Device& shadow_;
};

} // namespace bench
