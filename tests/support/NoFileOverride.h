// SPDX-License-Identifier: GPL-3.0-or-later
// Makes file permissions bind this thread even when it runs as root: while alive, the
// effective capabilities that bypass file modes (DAC override, DAC read search) are
// dropped, so a device node with mode 000 cannot be opened. The permitted set is kept
// and the capabilities come back at the end of the scope. Without root it does nothing:
// the file modes bind anyway.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace valkoran::test {

class NoFileOverride {
public:
    NoFileOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~NoFileOverride()
    {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    NoFileOverride(const NoFileOverride&) = delete;
    NoFileOverride& operator=(const NoFileOverride&) = delete;

    // False only when running as root and the capabilities could not be dropped.
    bool active() const { return ::geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

} // namespace valkoran::test
