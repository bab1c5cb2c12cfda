// SPDX-License-Identifier: GPL-3.0-or-later
// The device end of a pseudo-terminal, raw; the program opens the other end by path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <initializer_list>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace valkoran::test {

class PtyDevice {
public:
    PtyDevice()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ~PtyDevice()
    {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    const std::string& path() const { return path_; }
    void send(std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> v(bytes);
        ASSERT_EQ(::write(master_, v.data(), v.size()), static_cast<ssize_t>(v.size()));
    }
    std::vector<uint8_t> received()
    {
        std::vector<uint8_t> out(64);
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        const ssize_t n = ::read(master_, out.data(), out.size());
        ::fcntl(master_, F_SETFL, flags);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string path_;
};

} // namespace valkoran::test
