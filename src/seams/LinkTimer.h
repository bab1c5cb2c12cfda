// SPDX-License-Identifier: GPL-3.0-or-later
// The link timer seam: the 500 ms poll timer (a QTimer in the window, a loop on the
// command line). Procedures stop it around an operation and start it again after.
#pragma once

namespace valkoran {

class LinkTimer {
public:
    virtual ~LinkTimer() = default;
    virtual void start(int periodMs) = 0;
    virtual void stop() = 0;
};

inline constexpr int kLinkTimerPeriodMs = 500;

} // namespace valkoran
