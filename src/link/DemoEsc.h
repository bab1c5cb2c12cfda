// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated ESC on a pseudo-terminal, for running the program without hardware:
// esc-sim is started from beside the executable and stopped with this object.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace valkoran {

class DemoEsc {
public:
    DemoEsc() = default;
    ~DemoEsc();
    DemoEsc(const DemoEsc&) = delete;
    DemoEsc& operator=(const DemoEsc&) = delete;

    // Starts esc-sim with the named profile (and any further esc-sim options); false
    // when it could not be started or made no link within five seconds.
    bool start(const std::string& profile, const QStringList& extra = {});
    // The pseudo-terminal's link path, to open like a bridge's device.
    const std::string& link() const { return link_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    std::string link_;
};

} // namespace valkoran
