// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Lookups.h"

#include <filesystem>
#include <memory>

namespace valkoran {
namespace {

constexpr const char* kMissingTable = "Cannot Read Hybrid Boost Recommendation.\n";

std::string DatabasePath(const std::string& assetsDir) { return (std::filesystem::path(assetsDir) / "db.sqlite").string(); }

std::string AssetsText(const std::string& assetsDir)
{
    std::string dir = assetsDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

} // namespace

std::string FirmwareGeneration(const std::string& version)
{
    const auto v = version.find('V');
    if (v == std::string::npos) return version.substr(0, 2);
    return version.substr(v + 1, 2);
}

int RecommendationImageIndex(int kind, int value)
{
    static const int winds[] = {7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 27, 35, 43, 51};
    switch (kind) {
    case 100:
        for (int i = 0; i < 16; ++i)
            if (winds[i] == value) return i + 1;
        return -1;
    case 3: return value >= 1 && value <= 8 ? value + 16 : -1;
    case 11: return value >= 1 && value <= 9 ? value + 24 : -1;
    default: return -1;
    }
}

RecommendationResult ReadRecommendations(CDbSQLite& db, const std::string& assetsDir, const std::string& firmwareVersion,
                                         Host& host, bool& missingTableTold)
{
    RecommendationResult result;
    const std::string path = DatabasePath(assetsDir);
    if (!std::filesystem::exists(path)) return result;
    if (!db.Open(path)) {
        host.message("cannot open database " + AssetsText(assetsDir) + " !");
        return result;
    }
    // The generation comes from the ESC: it is bound, never pasted into the SQL.
    std::unique_ptr<CSqlStatement> st(db.Prepare("SELECT * FROM HybridBoost WHERE fVer=? ORDER BY motTurn ASC "));
    if (!st) {
        host.message("no table selected");
        return result;
    }
    result.changed = true;
    if (st->ColumnCount() == 0) {
        if (!missingTableTold) host.message(kMissingTable);
        missingTableTold = true;
        return result;
    }
    st->Bind(1, FirmwareGeneration(firmwareVersion));
    while (st->NextRow()) result.rows.push_back({st->ValueInt(5), st->ValueInt(6), st->ValueInt(7)});
    return result;
}

FirmwareRecord LookupFirmwareRecord(CDbSQLite& db, const std::string& assetsDir, const std::string& checksumA, Host& host)
{
    FirmwareRecord record;
    const std::string path = DatabasePath(assetsDir);
    record.databasePresent = std::filesystem::exists(path);
    if (!record.databasePresent) return record;
    if (!db.Open(path)) {
        host.message("cannot open database " + AssetsText(assetsDir) + " !");
        return record;
    }
    std::unique_ptr<CSqlStatement> st(db.Prepare("SELECT * FROM Firmware WHERE proSum=? "));
    if (!st) {
        host.message("no table selected");
        return record;
    }
    if (st->ColumnCount() == 0) {
        host.message(kMissingTable);
        return record;
    }
    st->Bind(1, checksumA);
    // Several rows for one checksum: the last one decides.
    while (st->NextRow()) {
        record.FirmwareModelLetter = st->ValueText(1);
        record.field2 = st->ValueText(2);
        record.field3 = st->ValueText(3);
    }
    return record;
}

} // namespace valkoran
