// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter catalogue: names, value lists, custom cells and the dial mapping.
// Everything here is data walked by small functions; nothing talks to the ESC.
#pragma once

#include "settings/EscSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valkoran {

// Model class of the hybrid-boost ESCs (class id "STO1"), whose timing slot and
// boost maximum are expressed differently.
inline constexpr int kHybridClass = 6;

// Field name of slot k ("Runningmode", ...), empty outside 1..14.
std::string_view FieldName(int slot);
// Slot number of a field name, nullopt when unknown.
std::optional<int> SlotByFieldName(std::string_view name);
// The label of the slot's row in the summary list.
std::string SummaryRowLabel(int slot, int modelClass);

// Number of entries in the slot's value list (the model class changes labels, never counts).
int ListSize(int slot);
// 1-based index of the slot's "Custom" entry, 0 when the slot has none.
int CustomIndex(int slot);

// The label of value `index` of `slot`; empty outside the list.
std::string ValueLabel(int slot, int index, int modelClass);

// The ten-step dial: index <-> step for a slot offering `optionCount` values.
int IndexToStep(int optionCount, int index);
int StepToIndex(int optionCount, int step);
// The same, reading the slot's option count from the record.
int IndexToStep(const EscSettings& s, int slot, int index);
int StepToIndex(const EscSettings& s, int slot, int step);

// The custom cell carried by a slot and the numbers offered for it.
struct CustomCellInfo {
    int cell = -1;        // 0..6
    bool oneByte = false; // value in the first byte only
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    const char* format = ""; // printf format of one number, e.g. "%dRPM"
};
std::optional<CustomCellInfo> CustomCell(int slot, int modelClass);
// Every number offered for the slot's custom cell, in order.
std::vector<int> CustomNumbers(int slot, int modelClass);

// The number held in the slot's custom cell (0 for a slot without one).
int CustomValue(const EscSettings& s, int slot);
// Stores a number into the slot's custom cell; false for a slot without one.
bool SetCustomValue(EscSettings& s, int slot, int value);

// The text of the summary list for a value.
std::string SummaryValueText(const EscSettings& s, int slot, int index);

// Copies the read-back values into the current slots.
void AdoptReadBack(EscSettings& s);
// Puts the ESC's factory defaults into the record and marks everything changed.
void RestoreDefaults(EscSettings& s);

} // namespace valkoran
