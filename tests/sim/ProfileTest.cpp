// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Device.h"
#include "sim/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using escsim::Profile;

bool validAt(int position, uint8_t value, uint8_t count)
{
    if (position == escsim::pos::Cutoff) {
        const auto end = escsim::kCutoffCodes.begin() + std::min<size_t>(count, 6);
        return std::find(escsim::kCutoffCodes.begin(), end, value) != end;
    }
    return value < count;
}

class BuiltInProfile : public testing::TestWithParam<std::string> {};

// Every profile must be something a PC can read and send back unchanged.
TEST_P(BuiltInProfile, IsCoherent)
{
    const std::optional<Profile> found = escsim::profileByName(GetParam());
    ASSERT_TRUE(found);
    const Profile& p = *found;
    EXPECT_EQ(p.name, GetParam());
    EXPECT_LE(p.model.size(), 13u);
    ASSERT_EQ(p.firmware.size(), 10u);
    EXPECT_EQ(p.firmware[4], ' ');
    EXPECT_NE(p.model.find('-'), std::string::npos);

    EXPECT_EQ(p.values[escsim::pos::Unused], 0);
    EXPECT_EQ(p.defaults[escsim::pos::Unused], 0);
    EXPECT_EQ(p.optionCounts[escsim::pos::Unused], 0);
    for (int k = 1; k <= 16; ++k) {
        if (k == escsim::pos::Unused)
            continue;
        SCOPED_TRACE("position " + std::to_string(k));
        const uint8_t count = p.optionCounts[k];
        // A count of 0 would make every set of that position fail.
        EXPECT_GE(count, 1);
        EXPECT_TRUE(validAt(k, p.values[k], count));
        EXPECT_TRUE(validAt(k, p.defaults[k], count));
        const int full = escsim::customListSize(k);
        if (full > 0) {
            EXPECT_LE(count, full);
            EXPECT_LT(p.defaults[k], full - 1) << "a factory default is never Custom";
        }
    }
    EXPECT_LE(p.custom[0], 255);
    EXPECT_LE(p.custom[1], 255);
    EXPECT_LE(p.defaultCustom[0], 255);
    EXPECT_LE(p.defaultCustom[1], 255);
}

INSTANTIATE_TEST_SUITE_P(All, BuiltInProfile, testing::ValuesIn(escsim::profileNames()));

TEST(Profiles, ProIsTheDefaultAndUnknownNamesAreRejected)
{
    ASSERT_FALSE(escsim::profileNames().empty());
    EXPECT_EQ(escsim::profileNames().front(), "pro");
    EXPECT_FALSE(escsim::profileByName("nonesuch"));
}

TEST(Profiles, StockOffersNoCustomEntries)
{
    const Profile p = *escsim::profileByName("stock");
    for (int k = 1; k <= 16; ++k) {
        if (const int full = escsim::customListSize(k)) {
            EXPECT_LT(p.optionCounts[k], full) << "position " << k;
        }
    }
}

}  // namespace
