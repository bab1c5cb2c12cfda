// SPDX-License-Identifier: GPL-3.0-or-later
// skin-files DIR: writes the pictures the window loads from its res folder:
// status_bar.png (the summary row-label plate), scroll_bg.bmp (the summary list's
// clip mask, 240x540, black = cut away) and valkoran.png (the program's icon, 256x256,
// also installed for the desktop entry).

#include "Pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin-files DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "skin-files: cannot create %s\n", argv[1]);
        return 1;
    }
    const valkoran::skin::Pictures pics;
    const bool bar = pics.statusBar().save(dir.filePath(QStringLiteral("status_bar.png")), "PNG");
    const bool mask = pics.scrollBackground(QSize(240, 540)).save(dir.filePath(QStringLiteral("scroll_bg.bmp")), "BMP");
    const bool icon = pics.appIcon(256).save(dir.filePath(QStringLiteral("valkoran.png")), "PNG");
    if (!bar || !mask || !icon) {
        std::fprintf(stderr, "skin-files: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
