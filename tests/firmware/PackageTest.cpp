// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/Package.h"
#include "support/RecordingHost.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace valkoran;
using valkoran::testing::RecordingHost;

namespace {

std::string Hex(uint8_t b)
{
    char t[3];
    std::snprintf(t, sizeof t, "%02X", b);
    return t;
}

// A package text: the leading byte, 2048 skipped bytes, the image, a blank, a trailer.
std::string PackageText(const std::vector<uint8_t>& image, const std::string& trailer = "ABCD000000000000")
{
    std::string text = "7E";
    for (int i = 0; i < 2048; ++i) text += "FF";
    for (uint8_t b : image) text += Hex(b);
    return text + " " + trailer;
}

// An image of `records` records: full tails but the last, which has `lastN` bytes of data.
std::vector<uint8_t> Image(int records, int lastN = 23)
{
    std::vector<uint8_t> image;
    for (int r = 0; r < records; ++r) {
        std::vector<uint8_t> rec(178, static_cast<uint8_t>(r));
        rec[154] = r == records - 1 ? static_cast<uint8_t>(lastN) : 23;
        image.insert(image.end(), rec.begin(), rec.end());
    }
    return image;
}

} // namespace

TEST(Package, ImageRecordsAndTrailer)
{
    RecordingHost host;
    const auto image = Image(5, 12);
    const EscPackage p = ParseEscPackage(PackageText(image), host);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.records, 5);
    std::vector<uint8_t> buffer = image;
    buffer.resize(kImageBytes);
    EXPECT_EQ(p.image, buffer) << "the leading byte is dropped, the rest of the buffer is empty";
    EXPECT_EQ(p.m_szExpectedSum, "ABCD000000000000");
    uint8_t hi = 0, lo = 0;
    ASSERT_TRUE(ExpectedChecksum(p.m_szExpectedSum, hi, lo));
    EXPECT_EQ(hi, 0xAB);
    EXPECT_EQ(lo, 0xCD);
    EXPECT_TRUE(host.messages.empty());
}

TEST(Package, RecordCountEdges)
{
    struct Case {
        int records;
        int expected;
    } cases[] = {{1, 1}, {2, 2}, {99, 99}, {100, 100}, {119, 119}, {120, 120}};
    for (const auto& c : cases) {
        std::vector<uint8_t> image = Image(c.records, 5);
        image.resize(kImageBytes);
        EXPECT_EQ(RecordCount(image), c.expected) << c.records;
    }
    // Every record full: the count stops at 120.
    std::vector<uint8_t> full = Image(130);
    full.resize(kImageBytes);
    EXPECT_EQ(RecordCount(full), 120);
}

// A text of exactly 50010 characters: the blank falls on 49993 and only the trailer
// characters 49994..49999 are kept; an odd position of the blank makes the last image
// pair read one digit.
TEST(Package, FullLengthTextAndOddBlank)
{
    RecordingHost host;
    std::string text = "7E" + std::string(4096, 'F');
    text.resize(49993 - 1, '1');
    text += "7 ";
    text += "1234567890ABCDEF";
    ASSERT_EQ(text.size(), 50010u);
    const EscPackage p = ParseEscPackage(text, host);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.m_szExpectedSum, "123456");
    // Pairs 4098.. are image bytes; the pair at 49992 is "7 ".
    EXPECT_EQ(p.image[(49992 - 4098) / 2], 0x07);
    EXPECT_EQ(p.image[0], 0x11);
}

TEST(Package, RefusedTexts)
{
    struct Case {
        const char* name;
        std::string text;
        const char* message; // nullptr: refused without a word
    } cases[] = {
        {"no blank before the trailer", [] { auto t = PackageText(Image(2)); t[t.size() - 17] = 'X'; return t; }(),
         "[Fail] Firmware File Problem"},
        {"too short", "7E", nullptr},
        {"over 50010 characters", std::string(50011, '0'),
         "[Fail] The firmware file big.spg is larger than 50010 characters and cannot be used."},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        const EscPackage p = ParseEscPackage(c.text, host, "big.spg");
        EXPECT_FALSE(p.ok) << c.name;
        if (c.message)
            EXPECT_EQ(host.messages, std::vector<std::string>{c.message}) << c.name;
        else
            EXPECT_TRUE(host.messages.empty()) << c.name;
    }
}
