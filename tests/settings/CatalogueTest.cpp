// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Catalogue.h"

#include <gtest/gtest.h>

using namespace valkoran;

TEST(Catalogue, EmptyRecordShowsNothing)
{
    EscSettings s;
    for (int k = 1; k <= kSlotCount; ++k) {
        EXPECT_EQ(ValueLabel(k, s.slot(k), s.ModelClass), "") << k;
        EXPECT_EQ(SummaryValueText(s, k, s.slot(k)), "") << k;
        EXPECT_EQ(IndexToStep(s, k, 1), 0) << k;
        EXPECT_EQ(StepToIndex(s, k, 5), 0) << k;
    }
}

TEST(Catalogue, LabelsDependOnClassOnlyForTiming)
{
    struct Case {
        int slot, index, modelClass;
        const char* label;
    } cases[] = {
        {TPX3, 2, 6, "40%"},       {TPX3, 2, 1, "3.75"},      {TPX3, 8, 1, "26.5"},
        {TPX3, 9, 6, "Custom"},    {ABS, 12, 1, "Custom"},    {ABS, 13, 1, ""},
        {Runningmode, 0, 1, ""},   {QLR3, 9, 1, "Level 9"},   {OverHeatProtection, 1, 1, "Enable '95 C Cut off'"},
        {BoostTimingAcceleration, 1, 1, "= Drag Brake"}, {15, 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueLabel(c.slot, c.index, c.modelClass), c.label) << c.slot << "/" << c.index;
    EXPECT_EQ(SummaryRowLabel(TPX3, 6), "Hybrid Boost Power");
    EXPECT_EQ(SummaryRowLabel(TPX3, 1), "Tempix - TPX 3.0");
}

// The dial tables: every index maps to a step that maps back to it, and the
// groupings of steps fall where the device's lists expect them.
TEST(Catalogue, DialStepsRoundTripAndGroup)
{
    for (int n = 1; n <= 12; ++n)
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(StepToIndex(n, IndexToStep(n, i)), i) << "n=" << n << " i=" << i;

    struct Case {
        int n, step, index;
    } steps[] = {
        {2, 5, 1}, {2, 6, 2},  {6, 1, 1},  {6, 10, 6}, {7, 3, 3},  {7, 4, 3}, {7, 9, 6}, {8, 5, 4},
        {8, 8, 6}, {9, 9, 9},  {9, 10, 9}, {12, 0, 1}, {12, 10, 11}, {12, -1, 12}, {5, 0, 0}, {5, 11, 0},
        {0, 3, 0},
    };
    for (const auto& c : steps) EXPECT_EQ(StepToIndex(c.n, c.step), c.index) << c.n << "/" << c.step;
    EXPECT_EQ(IndexToStep(12, 1), 0);
    EXPECT_EQ(IndexToStep(12, 11), 10);
    EXPECT_EQ(IndexToStep(12, 12), -1);
    EXPECT_EQ(IndexToStep(9, 9), 10);
    EXPECT_EQ(IndexToStep(7, 8), 0); // beyond the count
}

TEST(Catalogue, CustomCellsAndSummaryTexts)
{
    EscSettings s;
    s.CustomRaw = {0x1E, 0x00, 0x05, 0x00, 0x1F, 0x40, 0x00, 0x96, 0x00, 0x5A, 0x00, 0x2D, 0x00, 0x07};
    struct Case {
        int slot, modelClass;
        const char* text;
    } cases[] = {
        {TPX3, 6, "Custom: 90%"},         {TPX3, 1, "Custom: 90deg"},        {BoostStartRPM, 1, "Custom 8000RPM"},
        {BoostTimingAcceleration, 1, "Custom\n 30%"}, {NeturalRange, 1, "Custom\n 5%"},
        {SuperchargerTiming, 6, "Custom 150K"}, {ABS, 1, "Custom: 45%"},  {PercentDragBrake, 1, "Custom: 7%"},
    };
    for (const auto& c : cases) {
        s.ModelClass = c.modelClass;
        EXPECT_EQ(SummaryValueText(s, c.slot, CustomIndex(c.slot)), c.text) << c.slot;
    }
    EXPECT_EQ(SummaryValueText(s, ABS, 3), "20%");
    EXPECT_EQ(CustomValue(s, Runningmode), 0);

    // A one-byte cell leaves its second byte zero; a wide cell is big-endian.
    ASSERT_TRUE(SetCustomValue(s, NeturalRange, 11));
    EXPECT_EQ(s.CustomRaw[2], 11);
    EXPECT_EQ(s.CustomRaw[3], 0);
    ASSERT_TRUE(SetCustomValue(s, BoostStartRPM, 15000));
    EXPECT_EQ(s.CustomRaw[4], 0x3A);
    EXPECT_EQ(s.CustomRaw[5], 0x98);
    EXPECT_FALSE(SetCustomValue(s, QLR3, 1));

    EXPECT_EQ(CustomNumbers(SuperchargerTiming, 6).front(), 100);
    EXPECT_EQ(CustomNumbers(SuperchargerTiming, 6).size(), 21u);
    EXPECT_EQ(CustomNumbers(BoostStartRPM, 1).size(), 15u);
    EXPECT_TRUE(CustomNumbers(QLR3, 1).empty());
}

TEST(Catalogue, RestoreDefaultsMarksEverythingAndKeepsIdentity)
{
    EscSettings s;
    s.OptionCount.fill(9);
    s.ModelClass = 6;
    s.EscModel = "Valkoran-H";
    for (int k = 0; k < kSlotCount; ++k) s.Defaults[k] = k + 1;
    s.Defaults[kSlotCount] = 1;
    s.DefaultCustomRaw[4] = 0x12;
    s.DialStep.fill(4);

    RestoreDefaults(s);

    for (int k = 1; k <= kSlotCount; ++k) {
        EXPECT_EQ(s.slot(k), k);
        EXPECT_TRUE(s.ParamChanged[k - 1]);
        EXPECT_EQ(s.DialStep[k - 1], 0);
    }
    EXPECT_EQ(s.MotorRotation, 1);
    EXPECT_TRUE(s.RotationChanged);
    EXPECT_EQ(s.CustomRaw[4], 0x12);
    EXPECT_EQ(s.OptionCount[0], 9);
    EXPECT_EQ(s.ModelClass, 6);
    EXPECT_EQ(s.EscModel, "Valkoran-H");
}
