// SPDX-License-Identifier: GPL-3.0-or-later
// bare-window: the yardstick for the window's start-up. A plain frameless Qt window
// of the same size, timed from the start of main to its first painted frame the
// same way `valkoran --first-frame` is.
//   bare-window [WIDTH HEIGHT]      (default 800 600)
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QElapsedTimer started;
    started.start();
    QApplication app(argc, argv);
    const int w = argc > 2 ? std::atoi(argv[1]) : 800;
    const int h = argc > 2 ? std::atoi(argv[2]) : 600;
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(w, h);
    window.show();
    QTimer::singleShot(0, [&] {
        window.repaint();
        std::printf("first frame after %lld ms\n", static_cast<long long>(started.elapsed()));
        app.quit();
    });
    return app.exec();
}
