// SPDX-License-Identifier: GPL-3.0-or-later
// What the program must hold after reading a simulated ESC, worked out from the
// device model's own bytes with a table of this file, not with the program's
// decoders: a decoder fault cannot hide behind an oracle that shares it.
#pragma once

#include "settings/Catalogue.h"
#include "settings/EscSettings.h"
#include "sim/Profile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace valkoran::testing {

// Where each slot's value sits in the ESC's 17-byte blocks, by slot number 1..14.
inline constexpr std::array<int, kSlotCount> kOracleByte{3, 1, 6, 7, 4, 5, 9, 11, 10, 16, 14, 15, 2, 13};
inline constexpr int kOracleRotationByte = 12;

// The 1-based index of a slot whose raw block byte is `raw`.
inline int OracleIndex(int slot, uint8_t raw)
{
    if (slot == ThresholdVCellLiPoCutoff) {
        const uint8_t codes[] = {38, 40, 42, 44, 46, 47};
        for (int i = 0; i < 6; ++i)
            if (codes[i] == raw) return i + 1;
        return 0;
    }
    return raw + 1;
}

// The values the ESC holds, as 1-based indices.
inline std::array<int32_t, kSlotCount> OracleValues(const escsim::Profile& p)
{
    std::array<int32_t, kSlotCount> v{};
    for (int slot = 1; slot <= kSlotCount; ++slot) v[slot - 1] = OracleIndex(slot, p.values[kOracleByte[slot - 1]]);
    return v;
}

// Everything a whole read of `p` must have put into the record.
inline void ExpectRecordHolds(const EscSettings& s, const escsim::Profile& p)
{
    EXPECT_EQ(s.Value, OracleValues(p)) << "current values";
    EXPECT_EQ(s.MotorRotation, p.values[kOracleRotationByte]);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        EXPECT_EQ(s.options(slot), p.optionCounts[kOracleByte[slot - 1]]) << FieldName(slot);
        EXPECT_EQ(s.Defaults[slot - 1], OracleIndex(slot, p.defaults[kOracleByte[slot - 1]])) << FieldName(slot);
        // A slot on its Custom entry holds the ESC's number.
        if (CustomIndex(slot) && s.slot(slot) == CustomIndex(slot)) {
            const auto cell = CustomCell(slot, s.ModelClass);
            ASSERT_TRUE(cell);
            EXPECT_EQ(CustomValue(s, slot), p.custom[cell->cell]) << FieldName(slot);
        }
    }
    std::string model;
    for (char c : p.model)
        if (c != ' ') model.push_back(c);
    EXPECT_EQ(s.EscModel, model);
    std::string firmware;
    for (char c : p.firmware)
        if (c != ' ') firmware.push_back(c);
    EXPECT_EQ(s.EscFirmwareversion, firmware);
}

} // namespace valkoran::testing
