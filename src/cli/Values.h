// SPDX-License-Identifier: GPL-3.0-or-later
// NAME=VALUE changes given to `send`, checked against what the attached ESC offers.
#pragma once

#include "settings/EscSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace valkoran::cli {

struct Change {
    int slot = 0; // 1..14, or 0 for MotorRotation
    std::string name;
    std::string value;
};

// Splits and checks the names; nullopt with `error` set when an argument is malformed.
std::optional<Change> ParseChange(const std::string& argument, std::string& error);

// Applies one change to the record as a changed value. False with `error` set when
// the ESC does not offer the value; the record is then untouched.
bool ApplyChange(EscSettings& s, const Change& change, std::string& error);

// The Custom numbers offered for a slot as words: "0 to 100", "100 to 200 in steps of 5";
// empty for a slot without a Custom value.
std::string CustomNumbersText(int slot, int modelClass);
// The unit the ESC shows a slot's Custom number in ("%", "Deg", "RPM", "K").
std::string CustomUnit(int slot, int modelClass);

} // namespace valkoran::cli
