// SPDX-License-Identifier: GPL-3.0-or-later
// The clock seam: long fixed waits of the procedures go through it so tests can
// skip them in virtual time.
#pragma once

#include <cstdint>

namespace valkoran {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() const = 0;
    virtual void sleepMs(int ms) = 0;
};

// Wall-clock time (steady clock).
class SystemClock final : public Clock {
public:
    int64_t nowMs() const override;
    void sleepMs(int ms) override;
};

// Time that moves only when told to; for tests.
class VirtualClock final : public Clock {
public:
    int64_t nowMs() const override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }
    void advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 0;
};

} // namespace valkoran
