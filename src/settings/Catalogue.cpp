// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Catalogue.h"

#include <array>
#include <cstdio>

namespace valkoran {
namespace {

struct SlotInfo {
    std::string_view field;
    std::string_view rowLabel;
    std::vector<std::string_view> values;
};

// The fourteen slots in the program's order. The timing list of the non-hybrid
// classes ends at "26.5", as the ESC firmware labels it.
const std::array<SlotInfo, kSlotCount>& Slots()
{
    static const std::array<SlotInfo, kSlotCount> slots{{
        {"Runningmode", "Running Mode",
         {"Forward With Brake 'No Reverse'", "Forward / Reverse With Brake", "Forward with reverse",
          "Forward with reverse after 'Full Stop'"}},
        {"ThresholdVCellLiPoCutoff", "Threshold V/Cell Lipo Cut Off",
         {"2.6V/Cell", "2.8V/Cell", "3.0V/Cell", "3.2V/Cell", "3.4V/Cell", "No Protection"}},
        {"TPX3", "Tempix - TPX 3.0",
         {"0", "3.75", "7.5", "11.25", "15", "18.75", "22.5", "26.5", "Custom"}},
        {"QLR3", "Quellor - QLR 3.0",
         {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6", "Level 7", "Level 8",
          "Level 9"}},
        {"ABS", "Percentage Braking - ABS",
         {"8%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%", "Custom"}},
        {"PercentDragBrake", "Percent Drag Brake",
         {"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "Custom"}},
        {"ThrottlePercentReverse", "Throttle Percent Reverse",
         {"20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}},
        {"NeturalRange", "Neutral Range", {"2%", "4%", "6%", "8%", "10%", "12%", "Custom"}},
        {"OverHeatProtection", "Over Heat Protection", {"Enable '95 C Cut off'", "Disable"}},
        {"SuperchargerSlopeRate", "Hybrid Boost Slope Rate",
         {"3/0.1s", "6/0.1s", "12/0.1s", "18/0.1s", "24/0.1s", "30/0.1s", "Instant"}},
        {"SuperchargerTiming", "Hybrid Boost Maximum",
         {"Off", "115K", "120K", "125K", "130K", "135K", "140K", "145K", "150K", "Custom"}},
        {"BoostStartRPM", "Hybrid Boost Start RPM",
         {"3000 RPM", "4000 RPM", "5000 RPM", "6000 RPM", "7000 RPM", "8000 RPM", "9000 RPM",
          "10000 RPM", "Custom"}},
        {"SuperchargerDelay", "Hybrid Boost Delay",
         {"0s", "0.1s", "0.2s", "0.3s", "0.4s", "0.5s", "0.6s", "0.7s", "0.8s"}},
        {"BoostTimingAcceleration", "Initial Brake Force",
         {"= Drag Brake", "0%", "10%", "20%", "30%", "40%", "50%", "60%", "Custom"}},
    }};
    return slots;
}

// The hybrid-boost ESCs express the timing slot as boost power.
const std::vector<std::string_view>& HybridTimingValues()
{
    static const std::vector<std::string_view> values{"Off", "40%", "50%", "60%", "70%",
                                                      "80%", "90%", "100%", "Custom"};
    return values;
}

const std::vector<std::string_view>& ValuesOf(int slot, int modelClass)
{
    if (slot == TPX3 && modelClass == kHybridClass) return HybridTimingValues();
    return Slots()[slot - 1].values;
}

// Dial steps of each index, for lists of 1 to 10 values (row n-1, column i-1).
constexpr std::array<std::array<int, 10>, 10> kIndexSteps{{
    {10},
    {5, 10},
    {3, 7, 10},
    {3, 5, 7, 10},
    {2, 4, 6, 8, 10},
    {1, 3, 5, 7, 9, 10},
    {1, 2, 4, 6, 8, 9, 10},
    {1, 2, 3, 5, 7, 8, 9, 10},
    {1, 2, 3, 4, 5, 6, 7, 8, 10},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
}};

// Which custom cell a slot carries (cell number by slot; -1 none).
constexpr std::array<int, kSlotCount> kCellOfSlot{-1, -1, 4, -1, 5, 6, -1, 1, -1, -1, 3, 2, -1, 0};

} // namespace

std::string_view FieldName(int slot)
{
    return EscSettings::valid(slot) ? Slots()[slot - 1].field : std::string_view{};
}

std::optional<int> SlotByFieldName(std::string_view name)
{
    for (int k = 1; k <= kSlotCount; ++k)
        if (Slots()[k - 1].field == name) return k;
    return std::nullopt;
}

std::string SummaryRowLabel(int slot, int modelClass)
{
    if (!EscSettings::valid(slot)) return {};
    if (slot == TPX3 && modelClass == kHybridClass) return "Hybrid Boost Power";
    return std::string(Slots()[slot - 1].rowLabel);
}

int ListSize(int slot)
{
    return EscSettings::valid(slot) ? static_cast<int>(Slots()[slot - 1].values.size()) : 0;
}

int CustomIndex(int slot)
{
    if (!EscSettings::valid(slot) || kCellOfSlot[slot - 1] < 0) return 0;
    return ListSize(slot);
}

std::string ValueLabel(int slot, int index, int modelClass)
{
    if (!EscSettings::valid(slot)) return {};
    const auto& values = ValuesOf(slot, modelClass);
    if (index < 1 || index > static_cast<int>(values.size())) return {};
    return std::string(values[index - 1]);
}

int IndexToStep(int n, int i)
{
    if (n > 10) {
        if (i == 1) return 0;
        if (i >= 2 && i <= 11) return i - 1;
        if (i == 12) return -1;
        return 0;
    }
    if (n < 1 || i < 1 || i > n) return 0;
    return kIndexSteps[n - 1][i - 1];
}

int StepToIndex(int n, int step)
{
    if (n > 10) {
        if (step == 0) return 1;
        if (step >= 1 && step <= 10) return step + 1;
        if (step == -1) return 12;
        return 0;
    }
    if (n < 1 || step < 1 || step > 10) return 0;
    // The index whose own step is the first at or above the given one.
    for (int i = 1; i <= n; ++i)
        if (step <= kIndexSteps[n - 1][i - 1]) return i;
    return 0;
}

int IndexToStep(const EscSettings& s, int slot, int index) { return IndexToStep(s.options(slot), index); }
int StepToIndex(const EscSettings& s, int slot, int step) { return StepToIndex(s.options(slot), step); }

std::optional<CustomCellInfo> CustomCell(int slot, int modelClass)
{
    const bool hybrid = modelClass == kHybridClass;
    switch (slot) {
    case BoostTimingAcceleration: return CustomCellInfo{0, true, 0, 60, 1, "%d%%"};
    case NeturalRange: return CustomCellInfo{1, true, 2, 12, 1, "%d%%"};
    case BoostStartRPM: return CustomCellInfo{2, false, 1000, 15000, 1000, "%dRPM"};
    case SuperchargerTiming:
        return hybrid ? CustomCellInfo{3, false, 100, 200, 5, "%dK"} : CustomCellInfo{3, false, 0, 40, 1, "%dDeg"};
    case TPX3:
        return hybrid ? CustomCellInfo{4, false, 40, 100, 5, "%d%%"} : CustomCellInfo{4, false, 0, 64, 1, "%dDeg"};
    case ABS: return CustomCellInfo{5, false, 0, 100, 1, "%2d%%"};
    case PercentDragBrake: return CustomCellInfo{6, false, 0, 80, 1, "%d%%"};
    default: return std::nullopt;
    }
}

std::vector<int> CustomNumbers(int slot, int modelClass)
{
    std::vector<int> numbers;
    if (auto info = CustomCell(slot, modelClass))
        for (int v = info->minimum; v <= info->maximum; v += info->step) numbers.push_back(v);
    return numbers;
}

int CustomValue(const EscSettings& s, int slot)
{
    const auto info = CustomCell(slot, s.ModelClass);
    if (!info) return 0;
    const int hi = s.CustomRaw[2 * info->cell];
    if (info->oneByte) return hi;
    return (hi << 8) | s.CustomRaw[2 * info->cell + 1];
}

bool SetCustomValue(EscSettings& s, int slot, int value)
{
    const auto info = CustomCell(slot, s.ModelClass);
    if (!info) return false;
    if (info->oneByte) {
        s.CustomRaw[2 * info->cell] = static_cast<uint8_t>(value);
        s.CustomRaw[2 * info->cell + 1] = 0;
    } else {
        s.CustomRaw[2 * info->cell] = static_cast<uint8_t>((value >> 8) & 0xFF);
        s.CustomRaw[2 * info->cell + 1] = static_cast<uint8_t>(value & 0xFF);
    }
    return true;
}

std::string SummaryValueText(const EscSettings& s, int slot, int index)
{
    std::string label = ValueLabel(slot, index, s.ModelClass);
    if (label != "Custom" || !CustomCell(slot, s.ModelClass)) return label;

    const char* format = nullptr;
    switch (slot) {
    case TPX3: format = s.ModelClass == kHybridClass ? "%s: %d%%" : "%s: %ddeg"; break;
    case ABS:
    case PercentDragBrake: format = "%s: %d%%"; break;
    case NeturalRange:
    case BoostTimingAcceleration: format = "%s\n %d%%"; break;
    case SuperchargerTiming: format = "%s %dK"; break;
    case BoostStartRPM: format = "%s %dRPM"; break;
    default: return label;
    }
    char text[64];
    std::snprintf(text, sizeof text, format, label.c_str(), CustomValue(s, slot));
    return text;
}

void AdoptReadBack(EscSettings& s) { s.Value = s.ReadBack; }

void RestoreDefaults(EscSettings& s)
{
    for (int k = 0; k < kSlotCount; ++k) s.Value[k] = s.Defaults[k];
    s.MotorRotation = s.Defaults[kSlotCount];
    s.CustomRaw = s.DefaultCustomRaw;
    s.DialStep.fill(0);
    s.ParamChanged.fill(true);
    s.RotationChanged = true;
}

} // namespace valkoran
