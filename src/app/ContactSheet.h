// SPDX-License-Identifier: GPL-3.0-or-later
// The window's contact sheet: every page of the attached ESC in both layouts, side by
// side on one picture, for a person to look over the whole window at once.
#pragma once

#include <QImage>
#include <QString>

namespace valkoran::app {

class MainWindow;

// Walks the window through its pages (home, the page buttons, each parameter page as
// ring and as bar, a custom value open, the Boost Guide where the ESC has one) in the
// layout it has and then in the other, and lays the views out on one sheet.
// `startPage` is the view taken before the ESC was shown (may be null).
QImage ContactSheet(MainWindow& window, const QString& title, const QImage& startPage);

} // namespace valkoran::app
