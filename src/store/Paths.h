// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds what it ships with and where it keeps what it writes.
//
// Shipped data (assets/, res/, wav/) sits beside the executables in a build tree or
// an unpacked folder, and under <prefix>/share/valkoran once installed. What the
// program writes for the person at the desktop goes to the XDG folders:
// $XDG_DATA_HOME/valkoran (setups) and $XDG_CONFIG_HOME/valkoran (choices kept
// between runs).
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace valkoran {

// The folder holding assets/, res/ and wav/: the executable's folder when it holds
// assets/, else <exe>/../share/valkoran, else valkoran/ in the first of
// `systemDataDirs` (XDG_DATA_DIRS) that has it; the executable's folder when none does.
QString ResolveDataFolder(const QString& appDir, const QStringList& systemDataDirs);

// The same for this process (application folder, XDG_DATA_DIRS).
QString DataFolder();
// The assets folder: `assetsOverride` (the --assets option) when given, else the data folder's.
QString AssetsFolder(const QString& assetsOverride = {});

// The setups folder ($XDG_DATA_HOME/valkoran/setups); made when asked for, empty when that fails.
QString SetupsFolder();
// The user's settings file; its folder is made when something is first stored.
QString UserConfigFile();

// The firmware kept with the firmware-save key in internal mode, remembered between runs.
struct SavedFirmware {
    std::string file;
    int family = 0;
    int sub = 0;
};
SavedFirmware LoadSavedFirmware(const QString& configFile);
bool StoreSavedFirmware(const QString& configFile, const SavedFirmware& saved);

// The folder the last setup was saved to or loaded from, remembered between runs;
// empty when none was kept or it is gone.
QString RememberedSetupFolder(const QString& configFile);
bool RememberSetupFolder(const QString& configFile, const QString& folder);

} // namespace valkoran
