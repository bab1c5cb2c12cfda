// SPDX-License-Identifier: GPL-3.0-or-later
// The two read-only lookups in the program's database: the boost recommendation
// for a firmware generation, and the firmware record of a checksum.
#pragma once

#include "store/DbSQLite.h"

#include <string>
#include <vector>

namespace valkoran {

// One recommendation row: the motor wind in half turns and the boost values.
struct Recommendation {
    int motorTurn = 0;
    int boostActive = 0;
    int boostMaximum = 0;
};

// The two characters after the first 'V' of a firmware version text, or its first two.
std::string FirmwareGeneration(const std::string& firmwareVersion);

// Picture index of a recommendation cell: kind 100 motor turn, 3 boost active,
// 11 boost maximum; -1 for a value without a picture.
int RecommendationImageIndex(int kind, int value);

struct RecommendationResult {
    bool changed = false; // false: the database is absent or unreadable, keep what is shown
    std::vector<Recommendation> rows;
};

// Reads the recommendation rows for the ESC's firmware generation, in motor-turn
// order. `missingTableTold` is set once the missing table was reported, so the
// message comes once per opening of the view.
RecommendationResult ReadRecommendations(CDbSQLite& db, const std::string& assetsDir, const std::string& firmwareVersion,
                                         Host& host, bool& missingTableTold);

struct FirmwareRecord {
    bool databasePresent = false;
    std::string FirmwareModelLetter; // "S", "R" or "P"
    std::string field2, field3;
};

// The firmware record of the checksum the ESC reported; empty fields when none.
FirmwareRecord LookupFirmwareRecord(CDbSQLite& db, const std::string& assetsDir, const std::string& checksumA,
                                    Host& host);

} // namespace valkoran
