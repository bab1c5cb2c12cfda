// SPDX-License-Identifier: GPL-3.0-or-later
// Geometry of the main window in its two layouts. Everything is placed relative
// to the window's width and height, so one set of rules serves both sizes.
#pragma once

#include "editor/Editor.h"

#include <QRect>
#include <QSize>

namespace valkoran::app {

inline constexpr QSize kBigSize{1024, 768};
inline constexpr QSize kSmallSize{800, 600};

// The big layout when the height a maximised window gets exceeds 768 pixels.
inline bool ChooseBigScreen(int availableHeight) { return availableHeight > 768; }

// The status panel (summary list) beside the pages.
inline QRect StatusPanelRect(QSize w, bool big)
{
    return {w.width() - w.width() / 4 + 10, big ? 38 : 32, w.width() / 4 - 10, w.height() - (big ? 92 : 72)};
}

// The status column's backdrop and its title.
inline QRect StatusColumnRect(QSize w, bool big)
{
    const int q = w.width() / 4 - 8;
    return {w.width() - q, big ? 26 : 22, q, w.height() - (big ? 70 : 54)};
}

// Side buttons 1003..1011, one above the other in the left column.
inline QRect SideButtonRect(QSize, bool big, int id)
{
    const int width = big ? 200 : 160, height = big ? 48 : 38, pitch = big ? 56 : 46;
    return {14, (big ? 64 : 52) + (id - 1003) * pitch, width, height};
}

// The fourteen parameter page buttons: two columns in the page area.
inline QRect PageButtonRect(QSize w, bool big, int position)
{
    const int width = big ? 230 : 180, height = big ? 56 : 46, gap = big ? 14 : 10;
    const int left = w.width() / 2 - 30 - width - gap / 2;
    const int top = big ? 110 : 86;
    return {left + (position % 2) * (width + gap), top + (position / 2) * (height + gap), width, height};
}

inline QRect CloseButtonRect(QSize w) { return {w.width() - 30, 4, 24, 24}; }
inline QRect SizeButtonRect(QSize w) { return {w.width() - 58, 4, 24, 24}; }

// Pictures of the start and home pages.
inline QRect ModelPictureRect(QSize w) { return {w.width() / 2 - 140, w.height() / 2 - 184, 280, 312}; }
inline QRect CaptionRect(QSize w) { return {w.width() / 2 - 176, w.height() / 2 + 125, 372, 110}; }
inline QRect BottomFrameRect(QSize w) { return {w.width() / 2 - 207, w.height() - 88, 417, 38}; }
inline QRect FooterRect(QSize w) { return {w.width() / 2 - 271, w.height() - 168, 542, 68}; }
inline QRect VersionTextRect(QSize w) { return QRect(QPoint(w.width() / 2 - 100, w.height() - 68), QPoint(w.width() / 2 + 150, w.height() + 12)); }
inline QRect LinkIndicatorRect(QSize w) { return {4, w.height() - 112, 182, 106}; }
// The home page's Save Setup and Load Setup buttons, side by side below the caption.
// In the small layout they stand between the drift sound's two regions, whose row they share.
inline QRect SetupButtonRect(QSize w, bool big, bool load)
{
    if (!big) return {w.width() / 2 - 90 + (load ? 96 : 0), w.height() - 50, 90, 36};
    const int width = 200, height = 48, gap = 16;
    const int top = w.height() - 100;
    return {w.width() / 2 - width - gap / 2 + (load ? width + gap : 0), top, width, height};
}

// The page's ring, bar and arrows: the editor's geometry, which also answers the presses.
inline QRect ToQRect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }
inline QRect BarSegmentRect(QSize w, int i) { return ToQRect(valkoran::BarSegmentRect(w.width(), w.height(), i)); }
inline QRect BarCustomRect(QSize w) { return ToQRect(valkoran::BarCustomRect(w.width(), w.height())); }
// The dial picture, centred where the dial measures its angles from.
inline QRect DialRect(QSize w)
{
    const Point c = DialCentre(w.width(), w.height());
    return {c.x - kDialPicture / 2, c.y - kDialPicture / 2, kDialPicture, kDialPicture};
}
inline QRect PrevArrowRect(QSize w) { return ToQRect(valkoran::PrevArrowRect(w.width(), w.height())); }
inline QRect NextArrowRect(QSize w, bool ring) { return ToQRect(valkoran::NextArrowRect(w.width(), w.height(), ring)); }

} // namespace valkoran::app
