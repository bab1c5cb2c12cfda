// SPDX-License-Identifier: GPL-3.0-or-later
// The record of an ESC's adjustable parameters, as the program holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace valkoran {

// Number of adjustable parameter slots (the motor rotation is kept apart).
inline constexpr int kSlotCount = 14;

// Slot numbers, 1-based, in the order of the editor's buttons and the summary rows.
enum Slot : int {
    Runningmode = 1,
    ThresholdVCellLiPoCutoff = 2,
    TPX3 = 3,
    QLR3 = 4,
    ABS = 5,
    PercentDragBrake = 6,
    ThrottlePercentReverse = 7,
    NeturalRange = 8,
    OverHeatProtection = 9,
    SuperchargerSlopeRate = 10,
    SuperchargerTiming = 11,
    BoostStartRPM = 12,
    SuperchargerDelay = 13,
    BoostTimingAcceleration = 14,
};

// Index of the motor rotation's count in OptionCount (after the 14 slots).
inline constexpr int kRotationOption = kSlotCount;

struct EscSettings {
    // 0 = clockwise, 1 = counter-clockwise, 4 = any other code the ESC reported.
    int32_t MotorRotation = 0;
    // Current value index of each slot (index 0 = slot 1). 1-based; 0 = no value yet.
    std::array<int32_t, kSlotCount> Value{};
    // Slot changed in the program and not yet written to the ESC.
    std::array<bool, kSlotCount> ParamChanged{};
    bool RotationChanged = false;
    // Position of each slot on the ten-step dial, kept between page visits; 0 = not positioned.
    std::array<int32_t, kSlotCount> DialStep{};
    // Seven two-byte custom cells; cell c in bytes 2c and 2c+1.
    std::array<uint8_t, 14> CustomRaw{};
    std::array<uint8_t, 14> DefaultCustomRaw{};
    // Values the ESC offers per slot; entry 14 is the motor rotation's count.
    std::array<int32_t, kSlotCount + 1> OptionCount{};
    // Factory defaults of the 14 slots, then the motor rotation.
    std::array<int32_t, kSlotCount + 1> Defaults{};
    // Values decoded from the last settings answer, before they become current.
    std::array<int32_t, kSlotCount> ReadBack{};

    int32_t ModelClass = 0;
    int32_t VariantLetter = '0';
    std::string EscModel;
    std::string EscFirmwareversion;
    std::string MotorRotationText;

    // Slot accessors by 1-based slot number; out-of-range slots read as 0 and ignore writes.
    int32_t slot(int k) const { return valid(k) ? Value[k - 1] : 0; }
    void setSlot(int k, int32_t index)
    {
        if (valid(k)) Value[k - 1] = index;
    }
    int32_t options(int k) const { return valid(k) ? OptionCount[k - 1] : 0; }
    static bool valid(int k) { return k >= 1 && k <= kSlotCount; }
};

} // namespace valkoran
