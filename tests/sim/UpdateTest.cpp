// SPDX-License-Identifier: GPL-3.0-or-later
// The ESC's update mode, driven byte by byte as the PC would write.

#include "sim/Device.h"
#include "sim/Package.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using escsim::Device;
using escsim::ProbeAnswer;
using Bytes = std::vector<uint8_t>;

constexpr size_t kHead = 153;
constexpr size_t kRecord = 178;

Device makeDevice(const char* name = "pro")
{
    return Device(*escsim::profileByName(name));
}

// Writes a frame one byte at a time and collects everything answered.
Bytes send(Device& d, const Bytes& frame)
{
    Bytes out;
    for (const uint8_t b : frame) {
        const Bytes a = d.receive({b});
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

// Same, then the line goes quiet (the PC waits for the answer).
Bytes sendAndWait(Device& d, const Bytes& frame)
{
    Bytes out = send(d, frame);
    for (const escsim::Reply& r : d.lineQuiet())
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    return out;
}

// An image of our own: `records` records of random bytes, n = 23 in every
// tail but the last. Heads may start with given bytes, to look like commands.
Bytes testImage(int records, uint8_t lastTail, const std::vector<Bytes>& headStarts = {}, unsigned seed = 7)
{
    std::mt19937 random(seed);
    Bytes image;
    for (int r = 0; r < records; ++r) {
        Bytes head(kHead);
        for (uint8_t& b : head)
            b = static_cast<uint8_t>(random());
        if (static_cast<size_t>(r) < headStarts.size())
            std::copy(headStarts[r].begin(), headStarts[r].end(), head.begin());
        const uint8_t n = r + 1 == records ? lastTail : 23;
        Bytes tail{static_cast<uint8_t>(random()), n};
        for (int i = 0; i < n; ++i)
            tail.push_back(static_cast<uint8_t>(random()));
        image.insert(image.end(), head.begin(), head.end());
        image.insert(image.end(), tail.begin(), tail.end());
    }
    return image;
}

Bytes headOf(const Bytes& image, size_t r)
{
    return Bytes(image.begin() + static_cast<long>(r * kRecord),
                 image.begin() + static_cast<long>(r * kRecord + kHead));
}

Bytes tailOf(const Bytes& image, size_t r)
{
    const size_t at = r * kRecord + kHead;
    return Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + image[at + 1] + 2));
}

size_t recordCount(const Bytes& image)
{
    size_t r = 0;
    while (image[r * kRecord + kHead + 1] == 23)
        ++r;
    return r + 1;
}

Bytes echoWith(const Bytes& frame, uint8_t status)
{
    Bytes out = frame;
    out.push_back(status);
    return out;
}

// DC, the lock and the accepted model query with its two unread repeats.
void enterUpdate(Device& d, uint8_t modelCode)
{
    EXPECT_EQ(send(d, {0xDC}).size(), 2u);
    const Bytes lock = send(d, {0xFD, 0x07, 0x55, 0xAA});
    ASSERT_EQ(lock.size(), 5u);
    EXPECT_EQ(lock[4], 3) << "locked";
    EXPECT_EQ(send(d, {0xD6}), (Bytes{0xD6, modelCode}));
    // From here on a head may come: a lone command waits for the quiet line.
    EXPECT_TRUE(send(d, {0xD6}).empty());
    EXPECT_EQ(sendAndWait(d, {}), (Bytes{0xD6, modelCode}));
    EXPECT_EQ(sendAndWait(d, {0xD6}), (Bytes{0xD6, modelCode}));
}

// Every record with the acknowledgements the PC checks, then DD.
void transfer(Device& d, const Bytes& image)
{
    const size_t records = recordCount(image);
    for (size_t r = 0; r < records; ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        const Bytes head = headOf(image, r);
        EXPECT_EQ(send(d, head), echoWith(head, 0x11));
        const Bytes tail = tailOf(image, r);
        EXPECT_EQ(send(d, tail), echoWith(tail, 0x11));
    }
    EXPECT_TRUE(send(d, {0xDD}).empty());
}

Bytes checksumBytes(uint16_t sum)
{
    return {0xD0, static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF)};
}

TEST(Update, FullExchangeStoresTheImageAndRestartsIntoIt)
{
    Device d = makeDevice("pro");
    // Heads that begin like commands: the model query, the end of transfer,
    // the lock and a set.
    const Bytes image = testImage(5, 40, {{0xD6}, {0xDD}, {0xFD, 0x07, 0x55, 0xAA}, {0xE2, 0x03}});
    ASSERT_EQ(recordCount(image), 5u);

    enterUpdate(d, 0xDA);
    EXPECT_EQ(sendAndWait(d, {0xFA}), (Bytes{0xFA, 209, 'A'})) << "the boot loader answers the probe";
    transfer(d, image);

    // The ESC restarts into the image and asks for the link until a 00.
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 0xD6, 0x41}));
    EXPECT_EQ(send(d, {0xF9}), (Bytes{0xF9, 0xD6, 0x41}));
    EXPECT_EQ(send(d, {0x00}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(send(d, {0xF9}), (Bytes{0xF9, 0xD5, 0x41}));
    EXPECT_TRUE(send(d, {0xDD}).empty()) << "DD after the restart changes nothing";

    EXPECT_EQ(d.profile().image, image);
    EXPECT_EQ(send(d, {0xD0}), checksumBytes(escsim::imageChecksum(image)));
    EXPECT_EQ(d.profile().values[escsim::pos::RunningMode], 1) << "the record that began like a set set nothing";

    // Identity, family name and motor turns as the PC writes them afterwards.
    EXPECT_EQ(send(d, {0xF1, 0xD7, 0x14, 0x07, 0x55, 0xAA}), (Bytes{0xF1, 0xD7, 0x14, 0x07, 0x55, 0xAA, 3}));
    EXPECT_EQ(sendAndWait(d, {0xF1, 0xD8, 0x15, 0x08}), (Bytes{0xF1, 0xD8, 0x15, 0x08, 3}));
    EXPECT_EQ(d.profile().productId, 0xD8);
    EXPECT_EQ(d.profile().lotId1, 0x15);
    EXPECT_EQ(d.profile().lotId2, 0x08);
    EXPECT_EQ(send(d, {0xF3, 0x13, 0x55, 0xAA}), (Bytes{0xF3, 0x13, 3, 0, 3}));

    const Bytes unlock = send(d, {0xFD, 0x0E, 0x55, 0xAA});
    ASSERT_EQ(unlock.size(), 5u);
    EXPECT_EQ(unlock[4], 3) << "unlocked";
    EXPECT_FALSE(d.inUpdateMode());
    const uint16_t sum = escsim::imageChecksum(image);
    EXPECT_EQ(send(d, {0xD0}), (Bytes{0xD0, static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF), 1}))
        << "back in normal running D0 has its status byte again";
    EXPECT_TRUE(send(d, {0xD6}).empty()) << "no model query outside update mode";
}

TEST(Update, BootLoaderEscTakesAnImageWithoutALockFirst)
{
    Device d = makeDevice("hybrid");
    d.profile().probe = ProbeAnswer::UpdateMode;
    const Bytes image = testImage(2, 0);
    EXPECT_EQ(send(d, {0xD6}), (Bytes{0xD6, 0xD7}));
    transfer(d, image);
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 0xD6, 0x41}));
    EXPECT_EQ(send(d, {0x00}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 0xD5, 0x41}));
    EXPECT_EQ(send(d, {0xD0}), checksumBytes(escsim::imageChecksum(image)));
}

TEST(Update, RestartedEscReportsTheFirmwareNamedInTheImage)
{
    Device d = makeDevice("pro");
    const Bytes image = escsim::makeImage({"MOD2 V3.05", 3, 12, 99});
    enterUpdate(d, 0xDA);
    transfer(d, image);
    send(d, {0x00});
    const Bytes fw = send(d, {0xDA});
    ASSERT_EQ(fw.size(), 13u);
    EXPECT_EQ(std::string(fw.begin() + 1, fw.begin() + 11), "MOD2 V3.05");
}

// --- identity and family-name writes ------------------------------------------

struct WriteCase {
    const char* name;
    bool updateMode;
    Bytes command;  // the command byte, sent and answered alone first when twoStep
    Bytes payload;
    bool twoStep;
    Bytes answer;   // to command and payload together
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IdentityWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IdentityWrite, EchoesThePayloadWithStatusThree)
{
    const WriteCase& c = GetParam();
    Device d = makeDevice("drift");
    if (c.updateMode)
        send(d, {0xFD, 0x07, 0x55, 0xAA});
    Bytes got;
    if (c.twoStep) {
        got = send(d, c.command);
        EXPECT_EQ(got, c.command) << "the command byte alone is answered with one byte";
        d.resetInput();  // the PC purges before the payload
        const Bytes rest = sendAndWait(d, c.payload);
        got.insert(got.end(), rest.begin(), rest.end());
    } else {
        Bytes frame = c.command;
        frame.insert(frame.end(), c.payload.begin(), c.payload.end());
        got = sendAndWait(d, frame);
    }
    EXPECT_EQ(got, c.answer);
}

const Bytes kName{'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IdentityWrite,
    testing::Values(
        WriteCase{"F1_long", true, {0xF1}, {0xD8, 1, 2, 0x55, 0xAA}, false, {0xF1, 0xD8, 1, 2, 0x55, 0xAA, 3}},
        WriteCase{"F1_short", true, {0xF1}, {0xD8, 1, 2}, false, {0xF1, 0xD8, 1, 2, 3}},
        WriteCase{"F1_two_step_long", true, {0xF1}, {0xD8, 1, 2, 0x55, 0xAA}, true,
                  {0xF1, 0xD8, 1, 2, 0x55, 0xAA, 3}},
        WriteCase{"F1_two_step_short", false, {0xF1}, {0xD8, 1, 2}, true, {0xF1, 0xD8, 1, 2, 3}},
        WriteCase{"F1_normal_running", false, {0xF1}, {0xD8, 1, 2, 0x55, 0xAA}, false,
                  {0xF1, 0xD8, 1, 2, 0x55, 0xAA, 3}},
        WriteCase{"F2_long", true, {0xF2}, join({kName, {0x55, 0xAA}}), false,
                  join({{0xF2}, kName, {0x55, 0xAA, 3}})},
        WriteCase{"F2_short", true, {0xF2}, kName, false, join({{0xF2}, kName, {3}})},
        WriteCase{"F2_two_step_short", false, {0xF2}, kName, true, join({{0xF2}, kName, {3}})}));

TEST(IdentityWrite, StoresProductIdLotsAndTheFamilyName)
{
    Device d = makeDevice("drift");
    send(d, {0xF1, 0xD8, 0x31, 0x32, 0x55, 0xAA});
    send(d, join({{0xF2}, kName, {0x55, 0xAA}}));
    const Bytes identity = send(d, {0xD4});
    EXPECT_EQ(Bytes(identity.begin() + 13, identity.begin() + 16), (Bytes{0xD8, 0x31, 0x32}));
    const Bytes model = send(d, {0xD7});
    EXPECT_EQ(std::string(model.begin() + 1, model.begin() + 14), "Valkoran-D   ");
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 213, 'A'})) << "identity writes do not lock";
}

TEST(IdentityWrite, ShortFormIsClosedByTheNextCommandByte)
{
    Device d = makeDevice("pro");
    // No quiet line between the short payload and the next command.
    EXPECT_EQ(send(d, {0xF1, 0xDA, 5, 6, 0xD9}), (Bytes{0xF1, 0xDA, 5, 6, 3, 0xD9, 25}));
    EXPECT_EQ(d.profile().productId, 0xDA);
}

TEST(IdentityWrite, BrokenSuffixIsRefusedAndStoresNothing)
{
    Device d = makeDevice("pro");
    EXPECT_EQ(send(d, {0xF1, 0xD7, 5, 6, 0x55, 0x00}), (Bytes{0xF1, 0xD7, 5, 6, 0x55, 0x00, 0}));
    EXPECT_EQ(d.profile().productId, 0x21);
}

TEST(IdentityWrite, CutShortPayloadIsDroppedOnAQuietLine)
{
    Device d = makeDevice("pro");
    EXPECT_EQ(sendAndWait(d, {0xF1, 0xD7}), (Bytes{0xF1}));
    EXPECT_EQ(send(d, {0xD9}), (Bytes{0xD9, 25})) << "the next command is a command again";
    EXPECT_EQ(d.profile().productId, 0x21);
}

// --- what the PC's trouble leaves behind --------------------------------------

TEST(Update, PcGivingUpHalfwayLeavesTheBootLoaderForASecondUpdate)
{
    Device d = makeDevice("pro");
    const Bytes image = testImage(4, 9, {{0xDC}});
    enterUpdate(d, 0xDA);
    send(d, headOf(image, 0));
    send(d, tailOf(image, 0));
    send(d, headOf(image, 1));
    // The PC dies with the tail of record 1 due and part of it on the line.
    const Bytes tail = tailOf(image, 1);
    EXPECT_TRUE(sendAndWait(d, Bytes(tail.begin(), tail.begin() + 10)).empty());
    EXPECT_TRUE(d.bootLoaderRunning());

    // A new run of the program: the link monitor sees the boot loader, then
    // the whole update again.
    EXPECT_EQ(sendAndWait(d, {0xFA}), (Bytes{0xFA, 209, 'A'}));
    EXPECT_EQ(sendAndWait(d, {0xDC}), (Bytes{0xDC, 0x00}));
    EXPECT_EQ(d.recordsReceived(), 0u) << "DC starts over";
    enterUpdate(d, 0xDA);
    transfer(d, image);
    send(d, {0x00});
    EXPECT_EQ(send(d, {0xD0}), checksumBytes(escsim::imageChecksum(image)));
    EXPECT_EQ(d.installs(), 1u);
}

// The PC gives up after refused model answers: the unlock comes before any head,
// alone or in the same burst as the last model query, and the ESC leaves update
// mode. Once a head has come, a burst of two commands is no record and no command.
TEST(Update, UnlockBeforeTheFirstHeadLeavesUpdateMode)
{
    const Bytes unlock{0xFD, 0x0E, 0x55, 0xAA};
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "sharing the burst of the last model query" : "a burst of its own");
        Device d = makeDevice("pro");
        d.profile().probe = ProbeAnswer::UpdateMode;
        EXPECT_EQ(sendAndWait(d, {0xD6}), (Bytes{0xD6, 0xDA}));
        Bytes burst = unlock;
        if (shared)
            burst.insert(burst.begin(), 0xD6);
        Bytes expected = unlock;
        expected.push_back(3);
        if (shared)
            expected.insert(expected.begin(), {0xD6, 0xDA});
        EXPECT_EQ(sendAndWait(d, burst), expected);
        EXPECT_FALSE(d.inUpdateMode());
        EXPECT_EQ(sendAndWait(d, {0xFA}), (Bytes{0xFA, 213, 'A'})) << "running normally again";
    }

    Device d = makeDevice("pro");
    const Bytes image = testImage(3, 9);
    enterUpdate(d, 0xDA);
    send(d, headOf(image, 0));
    send(d, tailOf(image, 0));
    Bytes burst{0xD6};
    burst.insert(burst.end(), unlock.begin(), unlock.end());
    EXPECT_TRUE(sendAndWait(d, burst).empty());
    EXPECT_TRUE(d.bootLoaderRunning()) << "inside a transfer only a lone command is one";
}

TEST(Update, DdBeforeTheLastRecordAbortsAndKeepsTheOldFirmware)
{
    Device d = makeDevice("pro");
    const Bytes image = testImage(3, 0);
    enterUpdate(d, 0xDA);
    send(d, headOf(image, 0));
    send(d, tailOf(image, 0));
    EXPECT_TRUE(sendAndWait(d, {0xDD}).empty());
    EXPECT_TRUE(d.bootLoaderRunning());
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 209, 'A'}));
    EXPECT_EQ(send(d, {0xD0}), (Bytes{0xD0, 0x3A, 0x7F}));
    EXPECT_TRUE(d.profile().image.empty());
}

// --- failure modes ------------------------------------------------------------

struct RefusalCase {
    const char* name;
    bool head;   // refuse the head, else the tail
    int record;  // -1: every record
    size_t refusedAt;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, AnswersWithoutTheAckAndStoresNothingOfThatRecord)
{
    const RefusalCase& c = GetParam();
    Device d = makeDevice("pro");
    escsim::Faults::RecordFault& fault = c.head ? d.faults().refuseHead : d.faults().refuseTail;
    fault.on = true;
    fault.record = c.record;
    const Bytes image = testImage(5, 3);

    enterUpdate(d, 0xDA);
    for (size_t r = 0; r < c.refusedAt; ++r) {
        send(d, headOf(image, r));
        send(d, tailOf(image, r));
    }
    const Bytes head = headOf(image, c.refusedAt);
    const Bytes tail = tailOf(image, c.refusedAt);
    if (c.head) {
        EXPECT_EQ(send(d, head), echoWith(head, escsim::kRecordRefused));
    } else {
        EXPECT_EQ(send(d, head), echoWith(head, 0x11));
        EXPECT_EQ(send(d, tail), echoWith(tail, escsim::kRecordRefused));
    }
    EXPECT_EQ(d.recordsReceived(), c.refusedAt);

    // With the fault gone the same record is taken: the ESC still waits for its head.
    fault.on = false;
    EXPECT_EQ(send(d, head), echoWith(head, 0x11));
    EXPECT_EQ(send(d, tail), echoWith(tail, 0x11));
    EXPECT_EQ(d.recordsReceived(), c.refusedAt + 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, Refusal,
                         testing::Values(RefusalCase{"every_head", true, -1, 0},
                                         RefusalCase{"head_of_record_2", true, 2, 2},
                                         RefusalCase{"every_tail", false, -1, 0},
                                         RefusalCase{"tail_of_record_3", false, 3, 3}));

TEST(Faults, NoWakeupKeepsTheBootLoaderUntilASecondUpdate)
{
    Device d = makeDevice("pro");
    d.faults().noWakeup = true;
    const Bytes image = testImage(2, 5);
    enterUpdate(d, 0xDA);
    transfer(d, image);
    for (const uint8_t probe : {0xFA, 0xF9, 0xFA}) {
        EXPECT_EQ(send(d, {probe}), (Bytes{probe, 209, 'A'}));
        EXPECT_EQ(send(d, {0x00}), (Bytes{0x00, 0x00}));
    }
    EXPECT_TRUE(d.bootLoaderRunning());

    d.faults().noWakeup = false;
    enterUpdate(d, 0xDA);
    transfer(d, image);
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 0xD6, 0x41}));
    EXPECT_EQ(send(d, {0x00}), (Bytes{0x00, 0x00}));
    EXPECT_EQ(send(d, {0xFA}), (Bytes{0xFA, 0xD5, 0x41}));
}

TEST(Faults, BadChecksumReportsAnotherValueForTheStoredImage)
{
    Device d = makeDevice("pro");
    d.faults().badChecksum = true;
    const Bytes image = testImage(3, 1);
    enterUpdate(d, 0xDA);
    transfer(d, image);
    send(d, {0x00});
    const Bytes answer = send(d, {0xD0});
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_NE(answer, checksumBytes(escsim::imageChecksum(image)));
    EXPECT_EQ(d.profile().image, image) << "the ESC keeps the new image";
}

}  // namespace
