// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Protocol.h"

#include <algorithm>
#include <cstdio>

namespace valkoran {

int CutoffIndex(uint8_t code)
{
    const auto it = std::find(kCutoffCodes.begin(), kCutoffCodes.end(), code);
    return it == kCutoffCodes.end() ? 0 : static_cast<int>(it - kCutoffCodes.begin()) + 1;
}

namespace {

// Text of fixed answer bytes [first, last] with every blank dropped. The answer
// buffers have fixed sizes, so the text can never be longer than the span.
std::string TextWithoutBlanks(const uint8_t* answer, size_t length, size_t first, size_t last)
{
    std::string text;
    for (size_t i = first; i <= last && i < length; ++i) {
        if (answer[i] == 0) break;
        if (answer[i] != ' ') text.push_back(static_cast<char>(answer[i]));
    }
    return text;
}

} // namespace

const WireSlot& WireSlotOf(int slot)
{
    for (const auto& w : kWireSlots)
        if (w.slot == slot) return w;
    return kWireSlots[kRotationByte - 2]; // the rotation, for slot 0
}

uint8_t WireValue(int slot, int index)
{
    if (slot == ThresholdVCellLiPoCutoff)
        return (index >= 1 && index <= 6) ? kCutoffCodes[index - 1] : kCutoffCodes[0];
    return static_cast<uint8_t>(std::clamp(index - 1, 0, 255));
}

bool UsesCustomFrame(const EscSettings& s, int slot, uint8_t wire)
{
    const WireSlot& w = WireSlotOf(slot);
    return w.cell >= 0 && s.options(slot) == w.customCount && wire == w.customCount - 1;
}

void DecodeSettingsBlock(const Block& a, EscSettings& s, DecodeFor use)
{
    for (const auto& w : kWireSlots) {
        const uint8_t raw = a[w.byte];
        if (w.slot == 0) {
            s.MotorRotation = raw <= 1 ? raw : 4;
            s.MotorRotationText = raw == 0 ? "CW" : raw == 1 ? "CCW" : "";
            continue;
        }
        int index = 0;
        if (w.slot == ThresholdVCellLiPoCutoff)
            index = CutoffIndex(raw);
        else if (raw <= w.currentMax)
            index = raw + 1;
        else if (w.slot == OverHeatProtection && use == DecodeFor::Read)
            index = 1;
        s.ReadBack[w.slot - 1] = index;
    }
}

void DecodeDefaultsBlock(const Block& a, EscSettings& s)
{
    for (const auto& w : kWireSlots) {
        const uint8_t raw = a[w.byte];
        if (w.slot == 0) {
            s.Defaults[kSlotCount] = raw <= 1 ? raw : 0;
            continue;
        }
        int index = 1;
        if (w.slot == ThresholdVCellLiPoCutoff)
            index = std::max(CutoffIndex(raw), 1);
        else if (raw <= w.defaultMax)
            index = raw + 1;
        s.Defaults[w.slot - 1] = index;
    }
}

void DecodeOptionCounts(const Block& a, EscSettings& s)
{
    for (const auto& w : kWireSlots)
        s.OptionCount[w.slot == 0 ? kRotationOption : w.slot - 1] = a[w.byte];
}

void DecodeDefaultCustomBlock(const Block& a, EscSettings& s, EscIdentity& id)
{
    // Cells 0 and 1 are one byte each; cells 2..6 follow as byte pairs.
    s.DefaultCustomRaw[0] = a[1];
    s.DefaultCustomRaw[1] = 0;
    s.DefaultCustomRaw[2] = a[2];
    s.DefaultCustomRaw[3] = 0;
    std::copy(a.begin() + 3, a.begin() + 13, s.DefaultCustomRaw.begin() + 4);
    id.ProductId = a[13];
    id.LotId1 = a[14];
    id.LotId2 = a[15];
}

void DecodeCustomCells(const uint8_t* a, size_t length, EscSettings& s)
{
    if (length < 14) return;
    s.CustomRaw[0] = a[2];
    s.CustomRaw[1] = 0;
    s.CustomRaw[2] = a[3];
    s.CustomRaw[3] = 0;
    std::copy(a + 4, a + 14, s.CustomRaw.begin() + 4);
}

void DecodeVariant(const uint8_t* a, size_t length, EscSettings& s, EscIdentity& id)
{
    // The family letter follows the last '-' anywhere in the answer.
    for (size_t i = 0; i + 1 < length; ++i) {
        if (a[i] != '-') continue;
        s.VariantLetter = a[i + 1];
        id.VariantZeroMark = a[i + 1] == '0' ? 35 : 0;
    }
}

void DecodeModelText(const uint8_t* a, size_t length, EscSettings& s) { s.EscModel = TextWithoutBlanks(a, length, 1, 13); }

void DecodeModel(const uint8_t* a, size_t length, EscSettings& s, EscIdentity& id)
{
    DecodeVariant(a, length, s, id);
    DecodeModelText(a, length, s);
}

void DecodeFirmwareVersion(const uint8_t* a, size_t length, EscSettings& s, bool internalMode)
{
    s.EscFirmwareversion = TextWithoutBlanks(a, length, 1, 10);
    if (length < 5) return;
    struct ClassId {
        const char* id;
        int compared;
        int modelClass;
    };
    const int scr0 = internalMode ? 3 : 9;
    const ClassId table[] = {{"DRI", 3, 2},   {"MOD0", 4, 5},  {"MOD1", 4, 1},   {"MOD2", 4, 4},
                             {"MOD3", 4, 10}, {"ROCK", 4, 7},  {"SCR0", 4, scr0}, {"STO0", 4, 3},
                             {"STO1", 4, 6}};
    for (const auto& c : table) {
        if (std::equal(c.id, c.id + c.compared, a + 1)) {
            s.ModelClass = c.modelClass;
            return;
        }
    }
}

bool StoreChecksumText(const uint8_t* a, uint8_t command, std::string& text)
{
    if (a[0] != command || a[3] != 1) return false;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x%x%x%x", a[1] >> 4, a[1] & 0xF, a[2] >> 4, a[2] & 0xF);
    text = hex;
    return true;
}

void ApplyChecksumClassRule(const EscIdentity& id, EscSettings& s, bool internalMode)
{
    if (id.ChecksumB == "ccc1") s.ModelClass = internalMode ? 3 : 9;
}

std::string TemperatureText(uint8_t celsius)
{
    const float c = celsius;
    const float f = c * 9.0f / 5.0f + 32.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f C / %.0f F", c, f);
    return text;
}

std::string MotorTurnText(uint8_t halfTurns)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1fR", halfTurns / 2.0);
    return text;
}

} // namespace valkoran
