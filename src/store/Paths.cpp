// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace valkoran {
namespace {

constexpr const char* kAppFolder = "valkoran";

bool HoldsAssets(const QString& folder) { return QFileInfo(QDir(folder).filePath("assets")).isDir(); }

} // namespace

QString ResolveDataFolder(const QString& appDir, const QStringList& systemDataDirs)
{
    if (HoldsAssets(appDir)) return QDir::cleanPath(appDir);
    const QString relocated = QDir::cleanPath(QDir(appDir).filePath("../share/valkoran"));
    if (HoldsAssets(relocated)) return relocated;
    for (const QString& dir : systemDataDirs) {
        if (dir.isEmpty()) continue;
        const QString candidate = QDir::cleanPath(QDir(dir).filePath(kAppFolder));
        if (HoldsAssets(candidate)) return candidate;
    }
    return QDir::cleanPath(appDir);
}

QString DataFolder()
{
    QStringList system = qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts);
    if (system.isEmpty()) system = {"/usr/local/share", "/usr/share"};
    return ResolveDataFolder(QCoreApplication::applicationDirPath(), system);
}

QString AssetsFolder(const QString& assetsOverride)
{
    if (!assetsOverride.isEmpty()) return assetsOverride;
    return QDir(DataFolder()).filePath("assets");
}

QString SetupsFolder()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (root.isEmpty()) return {};
    const QString folder = QDir::cleanPath(QDir(root).filePath(QString(kAppFolder) + "/setups"));
    return QDir().mkpath(folder) ? folder : QString();
}

QString UserConfigFile()
{
    // Only named here; the folder is made by the first write.
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return root.isEmpty() ? QString() : QDir(root).filePath(QString(kAppFolder) + "/valkoran.conf");
}

SavedFirmware LoadSavedFirmware(const QString& configFile)
{
    SavedFirmware saved;
    if (configFile.isEmpty() || !QFileInfo::exists(configFile)) return saved;
    QSettings ini(configFile, QSettings::IniFormat);
    saved.file = ini.value("firmware/saved").toString().toStdString();
    saved.family = ini.value("firmware/family", 0).toInt();
    saved.sub = ini.value("firmware/sub", 0).toInt();
    return saved;
}

bool StoreSavedFirmware(const QString& configFile, const SavedFirmware& saved)
{
    if (configFile.isEmpty() || !QDir().mkpath(QFileInfo(configFile).path())) return false;
    QSettings ini(configFile, QSettings::IniFormat);
    ini.setValue("firmware/saved", QString::fromStdString(saved.file));
    ini.setValue("firmware/family", saved.family);
    ini.setValue("firmware/sub", saved.sub);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QString RememberedSetupFolder(const QString& configFile)
{
    if (configFile.isEmpty() || !QFileInfo::exists(configFile)) return {};
    const QString folder = QSettings(configFile, QSettings::IniFormat).value("setups/folder").toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

bool RememberSetupFolder(const QString& configFile, const QString& folder)
{
    if (configFile.isEmpty() || !QDir().mkpath(QFileInfo(configFile).path())) return false;
    QSettings ini(configFile, QSettings::IniFormat);
    ini.setValue("setups/folder", folder);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace valkoran
