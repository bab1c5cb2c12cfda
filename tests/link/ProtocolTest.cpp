// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace valkoran;

namespace {

Block BlockOf(std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    Block b{};
    for (auto [pos, v] : bytes) b[pos] = v;
    return b;
}

} // namespace

// Each parameter's position, range and off-range rule in the current-values answer.
TEST(Protocol, CurrentValuesDecodeByPosition)
{
    struct Case {
        int byte;
        uint8_t raw;
        int slot;
        int read, poll;
    } cases[] = {
        {1, 38, ThresholdVCellLiPoCutoff, 1, 1}, {1, 47, ThresholdVCellLiPoCutoff, 6, 6},
        {1, 48, ThresholdVCellLiPoCutoff, 0, 0}, {1, 39, ThresholdVCellLiPoCutoff, 0, 0},
        {2, 8, SuperchargerDelay, 9, 9},         {2, 9, SuperchargerDelay, 0, 0},
        {3, 3, Runningmode, 4, 4},               {4, 11, ABS, 12, 12},
        {4, 12, ABS, 0, 0},                      {5, 9, PercentDragBrake, 10, 10},
        {6, 8, TPX3, 9, 9},                      {7, 10, QLR3, 11, 11},
        {9, 8, ThrottlePercentReverse, 9, 9},    {10, 1, OverHeatProtection, 2, 2},
        {10, 7, OverHeatProtection, 1, 0},       {11, 6, NeturalRange, 7, 7},
        {13, 9, BoostTimingAcceleration, 10, 10}, {14, 9, SuperchargerTiming, 10, 10},
        {15, 8, BoostStartRPM, 9, 9},            {16, 8, SuperchargerSlopeRate, 9, 9},
        {16, 9, SuperchargerSlopeRate, 0, 0},
    };
    for (const auto& c : cases) {
        Block b = BlockOf({{c.byte, c.raw}});
        if (c.byte != 10) b[10] = 0;
        EscSettings read, poll;
        DecodeSettingsBlock(b, read, DecodeFor::Read);
        DecodeSettingsBlock(b, poll, DecodeFor::Poll);
        EXPECT_EQ(read.ReadBack[c.slot - 1], c.read) << "byte " << c.byte << " raw " << int(c.raw);
        EXPECT_EQ(poll.ReadBack[c.slot - 1], c.poll) << "byte " << c.byte << " raw " << int(c.raw);
    }
}

TEST(Protocol, RotationDecodesWithText)
{
    for (auto [raw, value, text] : {std::tuple{0, 0, "CW"}, {1, 1, "CCW"}, {2, 4, ""}}) {
        EscSettings s;
        DecodeSettingsBlock(BlockOf({{12, static_cast<uint8_t>(raw)}}), s, DecodeFor::Read);
        EXPECT_EQ(s.MotorRotation, value);
        EXPECT_EQ(s.MotorRotationText, text);
        EXPECT_EQ(s.Value, decltype(s.Value){}) << "decoding must not touch the current slots";
    }
}

TEST(Protocol, DefaultsStopShortOfCustomAndFallBackToFirst)
{
    EscSettings s;
    DecodeDefaultsBlock(BlockOf({{1, 47}, {4, 8}, {5, 9}, {6, 8}, {11, 5}, {12, 1}, {13, 8}, {15, 8}}), s);
    EXPECT_EQ(s.Defaults[ThresholdVCellLiPoCutoff - 1], 6);
    EXPECT_EQ(s.Defaults[ABS - 1], 9);
    EXPECT_EQ(s.Defaults[PercentDragBrake - 1], 1); // 9 would be "Custom"
    EXPECT_EQ(s.Defaults[TPX3 - 1], 1);
    EXPECT_EQ(s.Defaults[NeturalRange - 1], 6);
    EXPECT_EQ(s.Defaults[BoostTimingAcceleration - 1], 9);
    EXPECT_EQ(s.Defaults[BoostStartRPM - 1], 1);
    EXPECT_EQ(s.Defaults[kSlotCount], 1);

    EscSettings zero;
    DecodeDefaultsBlock(BlockOf({{12, 3}}), zero);
    EXPECT_EQ(zero.Defaults[ThresholdVCellLiPoCutoff - 1], 1); // byte 0 is no cut-off code
    EXPECT_EQ(zero.Defaults[kSlotCount], 0);
}

TEST(Protocol, OptionCountsAndCustomCells)
{
    EscSettings s;
    EscIdentity id;
    Block counts{};
    for (int i = 1; i <= 16; ++i) counts[i] = static_cast<uint8_t>(i + 20);
    DecodeOptionCounts(counts, s);
    EXPECT_EQ(s.options(ThresholdVCellLiPoCutoff), 21);
    EXPECT_EQ(s.options(SuperchargerSlopeRate), 36);
    EXPECT_EQ(s.options(NeturalRange), 31);
    EXPECT_EQ(s.OptionCount[kRotationOption], 32);

    // 245: cells 0 and 1 from bytes 2 and 3, the wide cells from bytes 4..13.
    uint8_t cells[15] = {0xF5, 0, 30, 5, 0x1F, 0x40, 0, 150, 0, 90, 0, 45, 0, 7, 0xEE};
    DecodeCustomCells(cells, 14, s);
    EXPECT_EQ(s.CustomRaw, (std::array<uint8_t, 14>{30, 0, 5, 0, 0x1F, 0x40, 0, 150, 0, 90, 0, 45, 0, 7}));

    // 212: the same cells one byte earlier, then product and lot ids.
    const Block d{0xD4, 20, 4, 0x13, 0x88, 0, 120, 0, 60, 0, 50, 0, 10, 77, 3, 9, 0};
    DecodeDefaultCustomBlock(d, s, id);
    EXPECT_EQ(s.DefaultCustomRaw, (std::array<uint8_t, 14>{20, 0, 4, 0, 0x13, 0x88, 0, 120, 0, 60, 0, 50, 0, 10}));
    EXPECT_EQ(id.ProductId, 77);
    EXPECT_EQ(id.LotId1, 3);
    EXPECT_EQ(id.LotId2, 9);
}

TEST(Protocol, ModelTextAndFamilyLetter)
{
    struct Case {
        const char* answer; // 15 bytes, byte 0 the echo
        const char* model;
        int letter, zeroMark;
    } cases[] = {
        {"\xD7Valkoran-P   \0", "Valkoran-P", 'P', 0},
        {"\xD7" "Ampl ora-0   \0", "Amplora-0", '0', 35},
        {"\xD7X-1 -P-0     \0", "X-1-P-0", '0', 35}, // the last '-' wins
        {"\xD7             \0", "", '0', 0},          // no '-': the letter stays
    };
    for (const auto& c : cases) {
        EscSettings s;
        EscIdentity id;
        uint8_t a[15];
        std::memcpy(a, c.answer, 15);
        DecodeModel(a, 15, s, id);
        EXPECT_EQ(s.EscModel, c.model);
        EXPECT_EQ(s.VariantLetter, c.letter) << c.model;
        EXPECT_EQ(id.VariantZeroMark, c.zeroMark) << c.model;
    }
}

TEST(Protocol, ClassIdTable)
{
    struct Case {
        const char* id;
        bool internal;
        int modelClass;
    } cases[] = {
        {"DRIX", false, 2}, {"MOD0", false, 5}, {"MOD1", false, 1}, {"MOD2", false, 4}, {"MOD3", false, 10},
        {"ROCK", false, 7}, {"SCR0", true, 3},  {"SCR0", false, 9}, {"STO0", false, 3}, {"STO1", false, 6},
        {"MOD9", false, 42}, // unknown: unchanged
    };
    for (const auto& c : cases) {
        EscSettings s;
        s.ModelClass = 42;
        uint8_t a[13] = {0xDA};
        std::memcpy(a + 1, c.id, 4);
        std::memcpy(a + 5, " V2.1", 5);
        DecodeFirmwareVersion(a, 13, s, c.internal);
        EXPECT_EQ(s.ModelClass, c.modelClass) << c.id;
        EXPECT_EQ(s.EscFirmwareversion, std::string(c.id) + "V2.1");
    }
}

TEST(Protocol, ChecksumsAndTheCcc1Rule)
{
    std::string text = "old";
    const uint8_t good[4] = {0xD1, 0xCC, 0xC1, 1};
    const uint8_t wrongEcho[4] = {0xD0, 0x12, 0x34, 1};
    const uint8_t wrongStatus[4] = {0xD1, 0x12, 0x34, 0};
    EXPECT_FALSE(StoreChecksumText(wrongEcho, 0xD1, text));
    EXPECT_FALSE(StoreChecksumText(wrongStatus, 0xD1, text));
    EXPECT_EQ(text, "old");
    ASSERT_TRUE(StoreChecksumText(good, 0xD1, text));
    EXPECT_EQ(text, "ccc1");
    const uint8_t a[4] = {0xD0, 0x0A, 0x0F, 1};
    StoreChecksumText(a, 0xD0, text);
    EXPECT_EQ(text, "0a0f");

    EscIdentity id;
    id.ChecksumB = "ccc1";
    EscSettings s;
    s.ModelClass = 1;
    ApplyChecksumClassRule(id, s, false);
    EXPECT_EQ(s.ModelClass, 9);
    ApplyChecksumClassRule(id, s, true);
    EXPECT_EQ(s.ModelClass, 3);
}

TEST(Protocol, TelemetryTexts)
{
    EXPECT_EQ(TemperatureText(25), "25.0 C / 77 F");
    EXPECT_EQ(TemperatureText(0), "0.0 C / 32 F");
    EXPECT_EQ(TemperatureText(31), "31.0 C / 88 F");
    EXPECT_EQ(MotorTurnText(35), "17.5R");
    EXPECT_EQ(MotorTurnText(0), "0.0R");
}

TEST(Protocol, WireValuesAndTheCustomFrame)
{
    struct Case {
        int slot, index;
        uint8_t wire;
    } cases[] = {
        {ThresholdVCellLiPoCutoff, 1, 38}, {ThresholdVCellLiPoCutoff, 5, 46}, {ThresholdVCellLiPoCutoff, 6, 47},
        {ThresholdVCellLiPoCutoff, 7, 38}, {ThresholdVCellLiPoCutoff, 0, 38}, {ABS, 0, 0},
        {ABS, 12, 11},                     {Runningmode, 4, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(WireValue(c.slot, c.index), c.wire) << c.slot << "/" << c.index;

    EscSettings s;
    s.OptionCount[TPX3 - 1] = 9;
    EXPECT_TRUE(UsesCustomFrame(s, TPX3, 8));
    EXPECT_FALSE(UsesCustomFrame(s, TPX3, 7));
    s.OptionCount[TPX3 - 1] = 8;
    EXPECT_FALSE(UsesCustomFrame(s, TPX3, 8));
    s.OptionCount[QLR3 - 1] = 9;
    EXPECT_FALSE(UsesCustomFrame(s, QLR3, 8));
    EXPECT_EQ(WireSlotOf(TPX3).cell, 4);
    EXPECT_EQ(WireSlotOf(0).setCode, 0xEB);
}
