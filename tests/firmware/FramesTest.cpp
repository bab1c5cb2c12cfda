// SPDX-License-Identifier: GPL-3.0-or-later
// The named frames of update mode and the program card go out as the ESC and the card
// expect them, byte for byte, and the read after each asks for the answer's length.
// The expected bytes are written out here from the device's side, apart from the
// table the program uses.
#include "firmware/UpdateProtocol.h"
#include "link/EscLink.h"
#include "support/SimSerialPort.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace valkoran;
using valkoran::testing::SimSerialPort;

namespace {

struct Wire {
    VirtualClock clock;
    escsim::Device device{*escsim::profileByName("pro")};
    SimSerialPort port{device, clock};
    EscLink link{port};
    Wire()
    {
        link.m_strComPort = "/dev/sim";
        link.OpenEscPort(kUpdateReadTimeoutMs);
    }
};

} // namespace

TEST(NamedFrames, GoOutAsTheDeviceExpectsThem)
{
    const std::vector<uint8_t> identity{0xD7, 0x12, 0x34};
    const std::vector<uint8_t> name{'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'};
    struct Case {
        const char* what;
        const Command& entry;
        std::vector<uint8_t> payload;
        std::vector<uint8_t> frame;
        size_t answer;
    } cases[] = {
        {"start update", fw::StartUpdate, {}, {0xDC}, 2},
        {"lock", fw::Lock, {}, {0xFD, 0x07, 0x55, 0xAA}, 5},
        {"unlock", fw::Unlock, {}, {0xFD, 0x0E, 0x55, 0xAA}, 5},
        {"model query", fw::ModelQuery, {}, {0xD6}, 2},
        {"checksum in update mode", fw::UpdateChecksum, {}, {0xD0}, 3},
        {"model code, long", fw::WriteModelLong, identity, {0xF1, 0xD7, 0x12, 0x34, 0x55, 0xAA}, 7},
        {"model code, short", fw::WriteModelShort, identity, {0xF1, 0xD7, 0x12, 0x34}, 5},
        {"family name, long", fw::WriteNameLong, name, {0xF2, 'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n', 0x55, 0xAA}, 12},
        {"family name, short", fw::WriteNameShort, name, {0xF2, 'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'}, 10},
        {"factory turns", fw::FactoryTurns, {}, {0xF3, 0x13, 0x55, 0xAA}, 5},
        {"card ready", card::Ready, {}, {0xFB}, 2},
        {"card start", card::Start, {}, {0xDF}, 2},
        {"card step", card::Step, {}, {0xCF}, 2},
        {"card group end", card::GroupEnd, {}, {0xFD}, 2},
        {"card finish", card::Finish, {}, {0x0E}, 2},
    };
    for (const Case& c : cases) {
        Wire w;
        std::array<uint8_t, 16> a{};
        w.link.Exchange(c.entry, c.payload, a.data());
        ASSERT_EQ(w.port.writes.size(), 1u) << c.what;
        EXPECT_EQ(w.port.writes.back(), c.frame) << c.what;
        ASSERT_EQ(w.port.reads.size(), 1u) << c.what;
        EXPECT_EQ(w.port.reads.back(), c.answer) << c.what;
    }
}

// The end of a transfer is written alone: no answer is waited for.
TEST(NamedFrames, EndTransferIsWrittenWithoutARead)
{
    Wire w;
    EXPECT_TRUE(w.link.Write(fw::EndTransfer));
    ASSERT_EQ(w.port.writes.size(), 1u);
    EXPECT_EQ(w.port.writes.back(), std::vector<uint8_t>{0xDD});
    EXPECT_TRUE(w.port.reads.empty());
}
