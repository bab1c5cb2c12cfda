// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/EscDocument.h"
#include "settings/Json.h"
#include "settings/Setup.h"

#include "settings/Catalogue.h"

#include <cstdio>

namespace valkoran::cli {

// Device texts are ASCII; any other byte is shown as its code, never raw.
std::string JsonString(const std::string& text) { return JsonQuoted(text, true); }

namespace {

template <size_t N>
std::string IntArray(const std::array<uint8_t, N>& bytes)
{
    std::string out = "[";
    for (size_t i = 0; i < N; ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
    return out + "]";
}

} // namespace

std::string EscDocument(const EscSettings& s, const EscIdentity& id)
{
    const std::string letter(1, static_cast<char>(s.VariantLetter));
    std::string doc = "{\n";
    auto field = [&](const char* key, const std::string& json, bool last = false) {
        doc += "  \"" + std::string(key) + "\": " + json + (last ? "\n" : ",\n");
    };
    field("model", JsonString(s.EscModel));
    field("variant_letter", JsonString(letter));
    field("firmware_version", JsonString(s.EscFirmwareversion));
    field("model_class", std::to_string(s.ModelClass));
    field("checksum_a", JsonString(id.ChecksumA));
    field("checksum_b", JsonString(id.ChecksumB));
    field("product_id", std::to_string(id.ProductId));
    field("lot_id1", std::to_string(id.LotId1));
    field("lot_id2", std::to_string(id.LotId2));
    field("temperature", JsonString(id.TemperatureText));
    field("motor_turn", JsonString(id.MotorTurnText));
    field("motor_rotation", std::to_string(s.MotorRotation));
    field("motor_rotation_text", JsonString(s.MotorRotationText));
    field("rotation_options", std::to_string(s.OptionCount[kRotationOption]));
    field("custom_raw", IntArray(s.CustomRaw));
    field("default_custom_raw", IntArray(s.DefaultCustomRaw));

    std::string params = "{\n";
    for (int k = 1; k <= kSlotCount; ++k) {
        const int index = s.slot(k);
        params += "    " + JsonString(std::string(FieldName(k))) + ": {\"slot\": " + std::to_string(k) +
                  ", \"index\": " + std::to_string(index) +
                  ", \"label\": " + JsonString(ValueLabel(k, index, s.ModelClass)) +
                  ", \"summary\": " + JsonString(SummaryValueText(s, k, index)) +
                  ", \"options\": " + std::to_string(s.options(k)) +
                  ", \"default\": " + std::to_string(s.Defaults[k - 1]) + "}" + (k < kSlotCount ? ",\n" : "\n");
    }
    field("parameters", params + "  }", true);
    return doc + "}\n";
}

} // namespace valkoran::cli
