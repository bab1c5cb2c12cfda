// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds its data: beside the executables in a build tree, under
// share/ when installed, in the system data folders; and the saved firmware choice
// kept between runs.
#include "store/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace valkoran;

TEST(Paths, DataFolderFollowsTheInstallLayout)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir r(root.path());
    auto make = [&](const QString& folder) { EXPECT_TRUE(r.mkpath(folder)); return r.filePath(folder); };

    const QString buildBin = make("build/bin");
    make("build/bin/assets");
    const QString prefixBin = make("usr/bin");
    make("usr/share/valkoran/assets");
    const QString localBin = make("opt/bin");
    const QString systemShare = make("system/share");
    make("system/share/valkoran/assets");
    const QString emptyShare = make("empty/share");
    const QString bare = make("bare");

    struct Case {
        const char* what;
        QString appDir;
        QStringList system;
        QString expected;
    };
    const Case cases[] = {
        {"build tree: assets beside the executable", buildBin, {systemShare}, buildBin},
        {"installed under a prefix", prefixBin, {systemShare}, r.filePath("usr/share/valkoran")},
        {"executable elsewhere: the first system data folder that has it", localBin, {emptyShare, systemShare},
         r.filePath("system/share/valkoran")},
        {"nothing anywhere: the executable's folder", bare, {emptyShare}, bare},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveDataFolder(c.appDir, c.system), QDir::cleanPath(c.expected)) << c.what;
}

TEST(Paths, AssetsOverrideWins)
{
    EXPECT_EQ(AssetsFolder("/somewhere/assets"), "/somewhere/assets");
}

TEST(Paths, SavedFirmwareSurvivesARestart)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("config/valkoran.conf");
    EXPECT_EQ(LoadSavedFirmware(file).file, "") << "nothing saved yet";

    ASSERT_TRUE(StoreSavedFirmware(file, {"p-mod1 V2.30.spg", 13, 10}));
    const SavedFirmware back = LoadSavedFirmware(file);
    EXPECT_EQ(back.file, "p-mod1 V2.30.spg");
    EXPECT_EQ(back.family, 13);
    EXPECT_EQ(back.sub, 10);
}
