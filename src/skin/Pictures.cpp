// SPDX-License-Identifier: GPL-3.0-or-later
// The picture set's shared rules: which image set a model uses and the button texts.
// The pictures themselves are painted by family in PicturesWindow, PicturesPage,
// PicturesButtons and PicturesStatus.
#include "Pictures.h"

#include "settings/Catalogue.h"

#include <string>
#include <string_view>

namespace valkoran::skin {

ImageSet ImageSetFor(int modelClass, int variantLetter)
{
    if (modelClass == kHybridClass) return ImageSet::Hybrid;
    if (variantLetter == 'P') return ImageSet::Pro;
    return ImageSet::Standard;
}

std::string PageButtonLabel(int slot, int modelClass)
{
    std::string s = SummaryRowLabel(slot, modelClass);
    // "Tempix - TPX 3.0" -> "TPX 3.0": the short name after the dash.
    if (const auto dash = s.find(" - "); dash != std::string::npos) s = s.substr(dash + 3);
    auto dropPrefix = [&s](std::string_view prefix, std::string_view with) {
        if (s.rfind(prefix, 0) == 0) s = std::string(with) + s.substr(prefix.size());
    };
    dropPrefix("Threshold V/Cell Lipo ", "");
    dropPrefix("Hybrid Boost ", "Boost ");
    dropPrefix("Percent ", "");
    if (const auto pct = s.find(" Percent "); pct != std::string::npos) s.erase(pct, 8);
    return s;
}

QString SideButtonCaption(int id)
{
    switch (id) {
    case 1003: return QStringLiteral("Home");
    case 1004: return QStringLiteral("Settings");
    case 1005: return QStringLiteral("Send");
    case 1006: return QStringLiteral("Read");
    case 1007: return QStringLiteral("Defaults");
    case 1008: return QStringLiteral("Rotation");
    case 1009: return QStringLiteral("Firmware");
    case 1010: return QStringLiteral("Team");
    case 1011: return QStringLiteral("Dial / Bar");
    case 1150: return QStringLiteral("Save Setup");
    case 1151: return QStringLiteral("Load Setup");
    default: return {};
    }
}

} // namespace valkoran::skin
