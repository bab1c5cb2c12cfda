// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Values.h"

#include "settings/Catalogue.h"

#include <algorithm>
#include <charconv>

namespace valkoran::cli {
namespace {

std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The labels of the values this ESC offers for a slot: "1: 8%, 2: 10%, ..., 12: Custom".
std::string OfferedLabels(const EscSettings& s, int slot)
{
    std::string text;
    for (int i = 1; i <= std::min(s.options(slot), ListSize(slot)); ++i)
        text += (i > 1 ? ", " : "") + std::to_string(i) + ": " + ValueLabel(slot, i, s.ModelClass);
    return text;
}

} // namespace

std::string CustomNumbersText(int slot, int modelClass)
{
    const auto info = CustomCell(slot, modelClass);
    if (!info || CustomIndex(slot) == 0) return {};
    std::string text = std::to_string(info->minimum) + " to " + std::to_string(info->maximum);
    if (info->step != 1) text += " in steps of " + std::to_string(info->step);
    return text;
}

std::string CustomUnit(int slot, int modelClass)
{
    const auto info = CustomCell(slot, modelClass);
    if (!info) return {};
    std::string unit;
    for (const char* c = info->format; *c; ++c) {
        if (*c != '%') {
            unit += *c;
            continue;
        }
        if (c[1] == '%') {
            unit += '%';
            ++c;
            continue;
        }
        while (c[1] && (c[1] < 'a' || c[1] > 'z')) ++c; // width digits
        if (c[1]) ++c;                                  // the conversion letter
    }
    return unit;
}

std::optional<Change> ParseChange(const std::string& argument, std::string& error)
{
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == argument.size()) {
        error = "expected NAME=VALUE, got '" + argument + "'";
        return std::nullopt;
    }
    Change change;
    change.name = argument.substr(0, eq);
    change.value = argument.substr(eq + 1);
    if (change.name == "MotorRotation") {
        change.slot = 0;
    } else if (auto slot = SlotByFieldName(change.name)) {
        change.slot = *slot;
    } else {
        error = "unknown parameter '" + change.name + "' (valkoran-cli help send lists the parameters)";
        return std::nullopt;
    }
    return change;
}

bool ApplyChange(EscSettings& s, const Change& c, std::string& error)
{
    if (c.slot == 0) {
        const int rotation = c.value == "CW" ? 0 : c.value == "CCW" ? 1 : -1;
        if (rotation < 0) {
            error = "MotorRotation takes CW or CCW, not '" + c.value + "'";
            return false;
        }
        if (rotation >= s.OptionCount[kRotationOption]) {
            error = "this ESC does not offer MotorRotation=" + c.value;
            return false;
        }
        s.MotorRotation = rotation;
        s.MotorRotationText = c.value;
        s.RotationChanged = true;
        return true;
    }

    const int offered = s.options(c.slot);
    int index = 0;
    std::optional<int> custom;
    if (c.value.rfind("Custom:", 0) == 0) {
        const auto number = ParseInt(c.value.substr(7));
        const auto numbers = CustomNumbers(c.slot, s.ModelClass);
        if (CustomIndex(c.slot) == 0 || CustomIndex(c.slot) > offered) {
            error = (CustomIndex(c.slot) == 0 ? c.name + " has no Custom value" : "this ESC offers no Custom value for " + c.name) +
                    "; it offers " + OfferedLabels(s, c.slot);
            return false;
        }
        if (!number || std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) {
            error = "Custom number '" + c.value.substr(7) + "' is not offered for " + c.name + "; this ESC offers " +
                    CustomNumbersText(c.slot, s.ModelClass) + " (" + CustomUnit(c.slot, s.ModelClass) + ")";
            return false;
        }
        index = CustomIndex(c.slot);
        custom = number;
    } else if (auto number = ParseInt(c.value)) {
        index = *number;
    } else {
        for (int i = 1; i <= ListSize(c.slot); ++i)
            if (ValueLabel(c.slot, i, s.ModelClass) == c.value) index = i;
        if (index == 0) {
            error = "'" + c.value + "' is no value of " + c.name + "; this ESC offers " + OfferedLabels(s, c.slot);
            return false;
        }
    }
    if (index < 1 || index > offered) {
        error = "this ESC offers " + std::to_string(offered) + " values for " + c.name + ", not " + c.value + ": " +
                OfferedLabels(s, c.slot);
        return false;
    }
    s.setSlot(c.slot, index);
    if (custom) SetCustomValue(s, c.slot, *custom);
    s.ParamChanged[c.slot - 1] = true;
    s.DialStep[c.slot - 1] = IndexToStep(s, c.slot, index);
    return true;
}

} // namespace valkoran::cli
