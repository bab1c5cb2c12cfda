// SPDX-License-Identifier: GPL-3.0-or-later
// A bridge whose port this user may not open: the adapter tells why the open failed,
// and the link says so once per device instead of on every tick of the poll.
#include "link/EscLink.h"
#include "link/QtSerialPort.h"
#include "support/NoFileOverride.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace valkoran;
using valkoran::test::NoFileOverride;
using valkoran::test::PtyDevice;

namespace {

// The pseudo-terminal's node with the given mode for the scope, restored afterwards.
class NodeMode {
public:
    NodeMode(const std::string& path, mode_t mode) : path_(path)
    {
        struct stat st{};
        ::stat(path.c_str(), &st);
        saved_ = st.st_mode & 07777;
        ::chmod(path.c_str(), mode);
    }
    ~NodeMode() { ::chmod(path_.c_str(), saved_); }
    void set(mode_t mode) { ::chmod(path_.c_str(), mode); }

private:
    std::string path_;
    mode_t saved_ = 0600;
};

} // namespace

TEST(PortAccess, TheAdapterTellsWhyAnOpenFailed)
{
    PtyDevice device;
    ASSERT_FALSE(device.path().empty());
    QtSerialPort port;

    EXPECT_FALSE(port.open("/dev/valkoran-no-such-bridge", 1000, false));
    EXPECT_EQ(port.lastOpenFailure(), OpenFailure::Missing);

    {
        NodeMode mode(device.path(), 0);
        NoFileOverride asUser;
        ASSERT_TRUE(asUser.active());
        EXPECT_FALSE(port.open(device.path(), 1000, false));
        EXPECT_EQ(port.lastOpenFailure(), OpenFailure::Denied);
        EXPECT_NE(port.lastError(), "");
    }

    ASSERT_TRUE(port.open(device.path(), 1000, false));
    EXPECT_EQ(port.lastOpenFailure(), OpenFailure::None);
    // Held by this program: a second opener finds the port locked, which is not a
    // matter of permissions.
    QtSerialPort second;
    EXPECT_FALSE(second.open(device.path(), 1000, false));
    EXPECT_EQ(second.lastOpenFailure(), OpenFailure::Busy);
}

TEST(PortAccess, TheLinkTellsADeniedPortOncePerDevice)
{
    PtyDevice device, other;
    QtSerialPort port;
    EscLink link(port);
    std::vector<std::string> told;
    link.onAccessDenied = [&](const std::string& path) { told.push_back(path); };

    NodeMode mode(device.path(), 0);
    NodeMode otherMode(other.path(), 0);
    {
        NoFileOverride asUser;
        link.m_strComPort = device.path();
        for (int tick = 0; tick < 4; ++tick) EXPECT_FALSE(link.OpenEscPort(kPollReadTimeoutMs, true));
        EXPECT_EQ(told, std::vector<std::string>{device.path()});

        link.m_strComPort = other.path(); // another bridge: told about it as well
        EXPECT_FALSE(link.OpenEscPort(kPollReadTimeoutMs, true));
        EXPECT_EQ(told.size(), 2u);
    }
    // Once the port opened, a later refusal is news again.
    link.m_strComPort = device.path();
    mode.set(0600);
    ASSERT_TRUE(link.OpenEscPort(kPollReadTimeoutMs, true));
    link.CloseEscPort();
    mode.set(0);
    {
        NoFileOverride asUser;
        EXPECT_FALSE(link.OpenEscPort(kPollReadTimeoutMs, true));
    }
    EXPECT_EQ(told, (std::vector<std::string>{device.path(), other.path(), device.path()}));
    // A port that is merely missing is no permission matter.
    link.m_strComPort = "/dev/valkoran-no-such-bridge";
    EXPECT_FALSE(link.OpenEscPort(kPollReadTimeoutMs, true));
    EXPECT_EQ(told.size(), 3u);
}

TEST(PortAccess, TheMessageNamesTheDeviceAndTheFix)
{
    const std::string text = AccessDeniedText("/dev/ttyUSB0");
    EXPECT_NE(text.find("Cannot open /dev/ttyUSB0: permission denied."), std::string::npos);
    EXPECT_NE(text.find("udev rule"), std::string::npos);
    EXPECT_NE(text.find("usermod -aG dialout"), std::string::npos);
}
