// SPDX-License-Identifier: GPL-3.0-or-later
// The status pictures: the status column, the status bar, the scroll backdrop, the recommendation cells and the progress bar.
#include "Pictures.h"

#include "Art.h"
#include "Paint.h"
#include "PicturesKit.h"
#include "settings/Catalogue.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace valkoran::skin {

using namespace paint;

namespace {

// Each entry is twice the number WindLabel prints, so odd entries end in .5 and even ones in .0.
// Index 1 maps to the first entry.
constexpr std::array<int, 16> kWindCodes = {7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 27, 35, 43, 51};

} // namespace

QPixmap Pictures::statusColumn(QSize size) const
{
    // Size is raised to at least 8 by 8 before it goes into the key, so every smaller request
    // shares the 8 by 8 picture.
    size = size.expandedTo(QSize(8, 8));
    return cached(QStringLiteral("status/%1x%2").arg(size.width()).arg(size.height()), size, [&](QPainter& p) {
        const QRectF r(0, 0, size.width(), size.height());
        const QPainterPath body = Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 8);
        Carbon(p, body, QColor(0x22, 0x2A, 0x35), QColor(0x0A, 0x0D, 0x12), 0.8);
        p.save();
        p.setClipPath(body);
        // Light header band: the "Current Status" title is written on it in black.
        const qreal band = std::min<qreal>(14, r.height() / 3);
        QLinearGradient g(0, 0, 0, band);
        g.setColorAt(0, QColor(0xF6, 0xF8, 0xFA));
        g.setColorAt(1, QColor(0xC6, 0xCF, 0xD9));
        p.fillRect(QRectF(0, 0, r.width(), band), g);
        p.fillRect(QRectF(0, band, r.width(), 1.5), QColor(0x0A, 0x0D, 0x12));
        // Three slanted ticks at the right end of the band, one per image set colour: the
        // column serves every set.
        const ImageSet sets[3] = {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QPainterPath tick;
            // The ticks start 38 from the right edge, 11 apart. Each top edge is shifted band / 2
            // right of its bottom edge, so the slant follows the band's height.
            const qreal x = r.width() - 38 + i * 11;
            tick.moveTo(x + band * 0.5, 0);
            tick.lineTo(x + band * 0.5 + 7, 0);
            tick.lineTo(x + 7, band);
            tick.lineTo(x, band);
            tick.closeSubpath();
            p.setBrush(ThemeOf(sets[i]).accent);
            p.drawPath(tick);
        }
        // Subtle rows of light towards the bottom.
        QLinearGradient lower(0, r.height() - 40, 0, r.height());
        lower.setColorAt(0, QColor(0x8F, 0xA3, 0xB8, 0));
        lower.setColorAt(1, QColor(0x8F, 0xA3, 0xB8, 36));
        p.fillRect(QRectF(0, r.height() - 40, r.width(), 40), lower);
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawPath(body);
        // A bottom line fades across the three set accents from left to right, matching the ticks
        // in the band.
        QLinearGradient foot(0, 0, r.width(), 0);
        foot.setColorAt(0, Alpha(ThemeOf(ImageSet::Standard).accent, 160));
        foot.setColorAt(0.5, Alpha(ThemeOf(ImageSet::Pro).accent, 160));
        foot.setColorAt(1, Alpha(ThemeOf(ImageSet::Hybrid).accent, 160));
        p.setPen(QPen(QBrush(foot), 1));
        p.drawLine(QPointF(8, r.height() - 1.5), QPointF(r.width() - 8, r.height() - 1.5));
    });
}

QPixmap Pictures::statusBar() const
{
    // Takes no inputs, so one constant key serves every call.
    return cached(QStringLiteral("statusBar"), {106, 26}, [](QPainter& p) {
        // Light, so the black row labels read well on it; a steel notch suits every set.
        const QRectF r(0.5, 1.5, 105, 23);
        // Square left corners, and right corners rounded by 8 with quadratic curves.
        QPainterPath body;
        body.moveTo(r.left(), r.top());
        body.lineTo(r.right() - 8, r.top());
        body.quadTo(r.right(), r.top(), r.right(), r.top() + 8);
        body.lineTo(r.right(), r.bottom() - 8);
        body.quadTo(r.right(), r.bottom(), r.right() - 8, r.bottom());
        body.lineTo(r.left(), r.bottom());
        body.closeSubpath();
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0xFB, 0xFC, 0xFD));
        g.setColorAt(0.5, QColor(0xE8, 0xEC, 0xF1));
        g.setColorAt(1, QColor(0xCF, 0xD6, 0xDF));
        p.setPen(QPen(QColor(0xA4, 0xAF, 0xBC), 1));
        p.setBrush(g);
        p.drawPath(body);
        p.setPen(Qt::NoPen);
        QLinearGradient notch(0, 1.5, 0, 24.5);
        notch.setColorAt(0, QColor(0x5A, 0x6A, 0x7C));
        notch.setColorAt(1, QColor(0x26, 0x30, 0x3C));
        p.setBrush(notch);
        // A dark 3 wide strip on the left edge, then a translucent white highlight over the upper
        // half.
        p.drawRect(QRectF(0, 1.5, 3, 23));
        p.setBrush(QColor(255, 255, 255, 120));
        p.drawRect(QRectF(4, 2.5, 96, 9));
    });
}

QImage Pictures::scrollBackground(QSize size) const
{
    // Not cached: each call paints a new image. Sizes below 4 by 4 are raised to that size.
    size = size.expandedTo(QSize(4, 4));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // No antialiasing: the mask is pixel-exact, black is cut away.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(243, 243, 243));
    // The radius is at most 12 and at most a quarter of the shorter side: a 20 by 40 image gives
    // 5.
    const qreal radius = std::min<qreal>(12, std::min(size.width(), size.height()) / 4.0);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return img;
}

std::string WindLabel(int index)
{
    // Only indexes 1 to 16 are valid; anything else gives an empty string.
    if (index < 1 || index > static_cast<int>(kWindCodes.size())) return {};
    const int code = kWindCodes[index - 1];
    // Entry 7 gives "3" + ".5T" = "3.5T", and entry 8 gives "4.0T".
    return std::to_string(code / 2) + (code % 2 ? ".5T" : ".0T");
}

QPixmap Pictures::recommendation(int index) const
{
    // Anything outside 0 to 33 is drawn as the blank plate 0. The key is built from this adjusted
    // index, so all such values share that entry.
    if (index < 0 || index > 33) index = 0;
    return cached(QStringLiteral("rec/%1").arg(index), {130, 19}, [&](QPainter& p) {
        const QColor active(0x9B, 0xE2, 0x2D), maximum(0xFF, 0xB3, 0x1A);
        // Indexes 0 to 16 use a neutral tone, 17 to 24 the active colour and 25 to 33 the maximum
        // colour.
        const QColor tone = index >= 25 ? maximum : index >= 17 ? active : QColor(0xC9, 0xD6, 0xE3);
        const QRectF r(0.5, 0.5, 129, 18);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x2E, 0x37, 0x44));
        g.setColorAt(1, QColor(0x0E, 0x12, 0x18));
        p.setPen(QPen(Alpha(tone, index == 0 ? 60 : 140), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        Gloss(p, r, 4, 34);
        // Index 0 stops after the empty plate, which has a fainter border than the others.
        if (index == 0) return;
        if (index <= 16) {
            // A little motor can, then the wind.
            const QPointF c(14, 9.5);
            p.setPen(QPen(tone, 1.2));
            p.setBrush(QColor(0x12, 0x16, 0x1C));
            p.drawEllipse(c, 6, 6);
            p.setPen(QPen(ThemeOf(ImageSet::Standard).accent, 1.2));
            p.drawEllipse(c, 2.5, 2.5);
            FitText(p, QRectF(24, 0, 96, 19), Q(WindLabel(index)), 13, 9, colour::kInk);
            return;
        }
        const bool isMax = index >= 25;
        // Indexes 17 to 24 give values 1 to 8 on 8 cells, and 25 to 33 give values 1 to 9 on 9
        // cells. For example, index 20 lights 4 of 8 cells.
        const int value = isMax ? index - 24 : index - 16;
        const int cells = isMax ? 9 : 8;
        p.setFont(Font(13, true));
        p.setPen(QColor(0, 0, 0, 160));
        // The number is drawn twice, first 1 lower in translucent black as a shadow.
        p.drawText(QRectF(4, 1, 24, 19), Qt::AlignCenter, QString::number(value));
        p.setPen(colour::kInk);
        p.drawText(QRectF(4, 0, 24, 19), Qt::AlignCenter, QString::number(value));
        const qreal x0 = 32, span = 92, cw = span / cells;
        for (int i = 0; i < cells; ++i) {
            // Every cell ends at y 14 while its top rises 0.5 per cell to the right, so the cells
            // climb like a staircase. The first value cells take the tone.
            const QRectF cell(x0 + i * cw + 1, 5 + (cells - i) * 0.5, cw - 2, 9 - (cells - i) * 0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(i < value ? tone : QColor(0x3A, 0x44, 0x52));
            p.drawRect(cell);
        }
    });
}

QPixmap Pictures::progressBar(int percent, QSize size) const
{
    // Percent is clamped to 0 to 100 and size raised to 8 by 8 before keying, so each size caches
    // at most 101 pictures.
    percent = std::clamp(percent, 0, 100);
    size = size.expandedTo(QSize(8, 8));
    return cached(QStringLiteral("progress/%1/%2x%3").arg(percent).arg(size.width()).arg(size.height()), size,
                  [&](QPainter& p) {
                      const Theme th = ThemeOf(ImageSet::Standard);
                      const QRectF r(0, 0, size.width(), size.height());
                      const qreal radius = std::min<qreal>(r.height() / 2, 8);
                      Well(p, r.adjusted(0.5, 0.5, -0.5, -0.5), radius);
                      const QRectF inner = r.adjusted(2, 2, -2, -2);
                      // The fill width is the percent share of the inner width. A bar 108 wide has
                      // an inner width of 104, so 50% fills 52. At 0 nothing is filled, but the
                      // label is still drawn.
                      const qreal fw = inner.width() * percent / 100.0;
                      if (fw > 0) {
                          const QRectF fill(inner.left(), inner.top(), fw, inner.height());
                          const QPainterPath path = Rounded(fill, std::max<qreal>(0, radius - 2));
                          QLinearGradient g(inner.topLeft(), inner.topRight());
                          g.setColorAt(0, th.accent);
                          g.setColorAt(1, Mix(th.accent, th.hot, 0.6));
                          p.setPen(Qt::NoPen);
                          p.setBrush(g);
                          p.drawPath(path);
                          p.save();
                          p.setClipPath(path);
                          p.setPen(QPen(QColor(255, 255, 255, 40), inner.height() * 0.35));
                          // Diagonals one inner height apart, starting one height before the fill
                          // and ending one height after it, so the clip leaves no unstriped corner
                          // at either end.
                          for (qreal x = -inner.height(); x < fw + inner.height(); x += inner.height())
                              p.drawLine(QPointF(inner.left() + x, inner.bottom()),
                                         QPointF(inner.left() + x + inner.height(), inner.top()));
                          p.restore();
                          Gloss(p, fill, std::max<qreal>(0, radius - 2), 70);
                      }
                      // The first size argument scales with height, at 62% of it with a floor of
                      // 8: a bar 20 high gives 12.4.
                      FitText(p, inner, QStringLiteral("%1%").arg(percent), std::max<qreal>(8, r.height() * 0.62), 7,
                              colour::kInk);
                  });
}

} // namespace valkoran::skin
