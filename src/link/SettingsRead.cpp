// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SettingsRead.h"

#include "settings/Catalogue.h"

#include <algorithm>
#include <array>

namespace valkoran {

bool PlausibleText(const uint8_t* a, size_t length, size_t first, size_t last)
{
    for (size_t i = first; i <= last && i < length; ++i)
        if (a[i] != 0 && (a[i] < 0x20 || a[i] > 0x7E)) return false;
    return true;
}

bool PlausibleOptionCounts(const uint8_t* a, size_t length)
{
    // The motor rotation's count is not bounded here: some ESCs offer a third setting.
    for (const auto& w : kWireSlots) {
        if (static_cast<size_t>(w.byte) >= length) return false;
        if (w.slot != 0 && a[w.byte] > ListSize(w.slot)) return false;
    }
    return true;
}

bool PlausibleChecksum(const uint8_t* a, size_t length, uint8_t command)
{
    return length >= 4 && a[0] == command && a[3] == 1;
}

std::string Inconsistency(const EscSettings& s, const Block& values)
{
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const int offered = s.options(slot);
        if (offered == 0) continue; // a parameter this ESC does not have
        const std::string name(FieldName(slot));
        // Judged by the byte the ESC sent, not by its decoding (which takes some bytes
        // out of range for the first value).
        const uint8_t raw = values[WireSlotOf(slot).byte];
        const int now = slot == ThresholdVCellLiPoCutoff ? CutoffIndex(raw) : raw + 1;
        if (now < 1 || now > offered) return "the current value of " + name + " is not one it offers";
        const int factory = s.Defaults[slot - 1];
        if (factory < 1 || factory > offered) return "the factory default of " + name + " is not one it offers";
        // A parameter that sits on its Custom entry holds a number of the custom list.
        if (CustomIndex(slot) != 0 && now == CustomIndex(slot)) {
            const auto numbers = CustomNumbers(slot, s.ModelClass);
            if (std::find(numbers.begin(), numbers.end(), CustomValue(s, slot)) == numbers.end())
                return "the custom number of " + name + " is not one it offers";
        }
    }
    // The rotation byte is one of the settings offered (CW and CCW at least; some ESCs
    // offer a third, which the record keeps as "other").
    const int directions = s.OptionCount[kRotationOption];
    if (directions > 0 && values[kRotationByte] >= std::max(directions, 2)) return "the motor rotation is not one it offers";
    return {};
}

bool SettingsReader::Fail(const char* what)
{
    what_ = what;
    return false;
}

bool SettingsReader::Values(DecodeFor use)
{
    Block a{};
    if (!link_.AskAgreed(cmd::CurrentValues, a.data())) return Fail("current values");
    DecodeSettingsBlock(a, settings, use);
    values_ = a;
    return true;
}

bool SettingsReader::CustomCells(const Command& c, bool clearWhenUnset)
{
    std::array<uint8_t, 17> a{};
    if (!link_.AskAgreed(c, a.data())) return Fail("custom values");
    DecodeCustomCells(a.data(), c.answer, settings);
    // A zero in byte 1 says the ESC holds no custom values.
    if (clearWhenUnset && a[1] == 0) settings.CustomRaw.fill(0);
    return true;
}

namespace {
// The model text sits in bytes 1..13 of the 215 answer, the version in bytes 1..10 of 218.
bool PlausibleModel(const uint8_t* a, size_t n) { return PlausibleText(a, n, 1, 13); }
bool PlausibleVersion(const uint8_t* a, size_t n) { return PlausibleText(a, n, 1, 10); }
} // namespace

bool SettingsReader::Variant(const Command& c)
{
    std::array<uint8_t, 17> a{};
    if (!link_.AskAgreed(c, a.data(), PlausibleModel)) return Fail("model name");
    DecodeVariant(a.data(), c.answer, settings, identity);
    return true;
}

bool SettingsReader::ModelText(const Command& c)
{
    std::array<uint8_t, 17> a{};
    if (!link_.AskAgreed(c, a.data(), PlausibleModel)) return Fail("model name");
    DecodeModelText(a.data(), c.answer, settings);
    return true;
}

bool SettingsReader::Model(const Command& c)
{
    std::array<uint8_t, 17> a{};
    if (!link_.AskAgreed(c, a.data(), PlausibleModel)) return Fail("model name");
    DecodeModel(a.data(), c.answer, settings, identity);
    return true;
}

bool SettingsReader::FirmwareVersion()
{
    std::array<uint8_t, 17> a{};
    if (!link_.AskAgreed(cmd::FirmwareVersion, a.data(), PlausibleVersion)) return Fail("firmware version");
    DecodeFirmwareVersion(a.data(), cmd::FirmwareVersion.answer, settings, internal_);
    return true;
}

bool SettingsReader::Defaults()
{
    Block a{};
    if (!link_.AskAgreed(cmd::FactoryDefaults, a.data())) return Fail("factory defaults");
    DecodeDefaultsBlock(a, settings);
    return true;
}

bool SettingsReader::OptionCounts()
{
    Block a{};
    if (!link_.AskAgreed(cmd::OptionCounts, a.data(), PlausibleOptionCounts)) return Fail("option counts");
    DecodeOptionCounts(a, settings);
    return true;
}

bool SettingsReader::DefaultCustom()
{
    Block a{};
    if (!link_.AskAgreed(cmd::DefaultCustom, a.data())) return Fail("default custom values and product identity");
    DecodeDefaultCustomBlock(a, settings, identity);
    return true;
}

bool SettingsReader::Temperature()
{
    std::array<uint8_t, 2> a{};
    if (!link_.Ask(cmd::Temperature, a.data())) return Fail("temperature");
    identity.TemperatureText = TemperatureText(a[1]);
    return true;
}

bool SettingsReader::MotorTurnsIfHybrid()
{
    if (settings.ModelClass != kHybridClass) return true;
    std::array<uint8_t, 2> a{};
    if (!link_.Ask(cmd::MotorTurns, a.data())) return Fail("motor wind");
    identity.m_nMotorTurnRaw = a[1];
    identity.MotorTurnText = MotorTurnText(a[1]);
    return true;
}

// The checksums identify the firmware, they are no setting. An ESC that is still waiting
// for the end of an update answers them in another form; their text is then not known
// (empty) rather than kept from an earlier answer, which may have been another ESC's or
// another firmware's, and the read goes on. An ESC that falls silent fails the read.
bool SettingsReader::Checksums()
{
    std::array<uint8_t, 4> a{};
    for (const Command* c : {&cmd::ChecksumA, &cmd::ChecksumB}) {
        const uint8_t code = c->code;
        std::string& text = code == cmd::ChecksumA.code ? identity.ChecksumA : identity.ChecksumB;
        if (link_.AskAgreed(*c, a.data(), [code](const uint8_t* answer, size_t n) { return PlausibleChecksum(answer, n, code); }))
            StoreChecksumText(a.data(), code, text);
        else if (link_.heardLastAsk())
            text.clear();
        else
            return Fail(code == cmd::ChecksumA.code ? "firmware checksum" : "model checksum");
    }
    ApplyChecksumClassRule(identity, settings, internal_);
    return true;
}

void SettingsReader::Close()
{
    std::array<uint8_t, 2> a{};
    link_.Exchange(cmd::CloseRead, a.data());
}

bool SettingsReader::Consistent()
{
    const std::string wrong = Inconsistency(settings, values_);
    if (wrong.empty()) return true;
    what_ = wrong;
    inconsistent_ = true;
    return false;
}

} // namespace valkoran
