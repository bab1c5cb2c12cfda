// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons: the page arrows, the side and page buttons, the custom button, the window buttons and the sound icon.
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


// A side or page button: `drawIcon` paints into the icon box.
template <class IconFn>
void PaintButton(QPainter& p, QSize size, const Theme& th, bool hover, const QString& text, bool stripe,
                 qreal textScale, IconFn&& drawIcon)
{
    const qreal w = size.width(), h = size.height();
    // A hovered button gets a wider margin, min(3, 8% of height), instead of 1.5, so the plate
    // shrinks and leaves room inside the canvas for the outer glow GlossyPlate adds on hover. For
    // example, h = 44 gives 3 and h = 20 gives 1.6.
    const qreal margin = hover ? std::min<qreal>(3, h * 0.08) : 1.5;
    const QRectF r(margin, margin, w - 2 * margin, h - 2 * margin);
    // The corner radius is a quarter of the height, capped at 9. For example, h = 24 gives 6 and h
    // = 44 gives 9.
    const qreal radius = std::min<qreal>(9, h / 4);
    GlossyPlate(p, r, radius, th.accent, hover, 0.45);
    // A button at least 1.7 times as wide as it is tall uses the row layout, with the icon on the
    // left and the text beside it. Only that layout gets the stripe. For example, 180x44 qualifies
    // because 180 >= 74.8.
    if (stripe && w >= 1.7 * h) { // accent stripe along the left edge
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? Mix(th.accent, Qt::white, 0.3) : th.accent);
        // The stripe is 3 px wide and sits 4 px inside the plate's left edge. It spans the plate
        // height minus 20% of h at each end.
        p.drawRoundedRect(QRectF(r.left() + 4, r.top() + h * 0.2, 3, r.height() - h * 0.4), 1.5, 1.5);
        p.restore();
    }
    const QColor ink = hover ? QColor(Qt::white) : colour::kInk;
    if (w >= 1.7 * h) {
        // The icon side is min(56% of h, 30% of w), vertically centred. For 180x44 that is 24.64.
        // The icon starts 14 px in when there is a stripe, which clears the stripe at 4..7 px, and
        // 8 px in otherwise.
        const qreal s = std::min(h * 0.56, w * 0.3);
        const QRectF iconBox(r.left() + (stripe ? 14 : 8), (h - s) / 2, s, s);
        drawIcon(iconBox, ink);
        // The text box runs from 10 px past the icon to 6 px short of the plate's right edge. It
        // starts at max(9, h * textScale) px and may shrink to 7. With the side buttons' 0.36 and
        // h = 44, that start is 15.84 px.
        FitText(p, QRectF(iconBox.right() + 10, r.top() + 2, r.right() - iconBox.right() - 16, r.height() - 4), text,
                std::max<qreal>(9, h * textScale), 7, ink, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        // In the narrow layout the icon is min(46% of h, half the width), centred horizontally and
        // 10% of h below the plate top. The text goes under it at up to max(9, 20% of h) px. For
        // example, a 60x60 button gets a 27.6 px icon.
        const qreal s = std::min(h * 0.46, w * 0.5);
        const QRectF iconBox((w - s) / 2, r.top() + h * 0.1, s, s);
        drawIcon(iconBox, ink);
        FitText(p, QRectF(r.left() + 8, iconBox.bottom() + 2, r.width() - 12, r.bottom() - iconBox.bottom() - 4), text,
                std::max<qreal>(9, h * 0.2), 7, ink);
    }
}

QString SideLabel(int id) { return SideButtonCaption(id); }

} // namespace

QPixmap Pictures::navArrow(bool next, bool hover) const
{
    // Each combination of arrow direction and hover state is painted once on a fixed 90x20 canvas
    // and then reused from the cache.
    return cached(QStringLiteral("nav/%1/%2").arg(next).arg(hover), {90, 20}, [&](QPainter& p) {
        const QColor glow(0x8F, 0xE8, 0xFF);
        const QRectF r(2, 2, 86, 16);
        const QPainterPath body = Rounded(r, 8);
        // The glow is drawn before the body, so the body covers its inner half and only the outer
        // halo shows.
        if (hover) Glow(p, body, glow, 6, 3);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, hover ? QColor(0x46, 0x54, 0x66) : QColor(0x30, 0x3A, 0x47));
        g.setColorAt(1, hover ? QColor(0x1A, 0x21, 0x2B) : QColor(0x0E, 0x12, 0x18));
        p.setPen(QPen(hover ? glow : QColor(0x6A, 0x78, 0x8A), 1));
        p.setBrush(g);
        p.drawPath(body);
        Gloss(p, r, 8, 50);
        const QColor ink = hover ? QColor(Qt::white) : QColor(0xC9, 0xD6, 0xE3);
        // Two stacked chevrons point down for next and up for previous. For next, i = 0 spans y
        // 4..9 and i = 1 spans y 9..14. The second chevron (i = 1) is drawn at full ink and the
        // first at alpha 140, so the leading one stands out.
        for (int i = 0; i < 2; ++i) {
            QPainterPath v;
            const qreal cx = 45, dy = next ? 1 : -1;
            const qreal y = 10 - dy * 3.5 + dy * i * 5;
            v.moveTo(cx - 9, y - dy * 2.5);
            v.lineTo(cx, y + dy * 2.5);
            v.lineTo(cx + 9, y - dy * 2.5);
            p.setPen(QPen(i ? ink : Alpha(ink, 140), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(v);
        }
        p.setFont(Font(8, true));
        p.setPen(Alpha(ink, 170));
        // The small NEXT/PREV word sits in the arrow's left 26 px, clear of the centred chevrons.
        p.drawText(QRectF(6, 2, 26, 16), Qt::AlignCenter, next ? QStringLiteral("NEXT") : QStringLiteral("PREV"));
    });
}

QPixmap Pictures::sideButton(ImageSet set, int id, bool hover, QSize size) const
{
    // Sizes are raised to at least 8x8 before the cache key is built. Tiny or empty requests
    // therefore share one entry, and the margin and text-box arithmetic cannot go negative.
    size = size.expandedTo(QSize(8, 8));
    return cached(QStringLiteral("side/%1/%2/%3/%4x%5")
                      .arg(SetKey(set)).arg(id).arg(hover).arg(size.width()).arg(size.height()),
                  size, [&](QPainter& p) {
                      const Theme th = ThemeOf(set);
                      PaintButton(p, size, th, hover, SideLabel(id), true, 0.36,
                                  [&](const QRectF& box, const QColor& ink) {
                          // The icon's accent is lightened 25% toward white while hovered,
                          // matching the brighter plate border.
                          Icon(p, id, box, ink, hover ? Mix(th.accent, Qt::white, 0.25) : th.accent);
                      });
                  });
}

QPixmap Pictures::pageButton(ImageSet set, int slot, int modelClass, bool hover, QSize size) const
{
    size = size.expandedTo(QSize(8, 8));
    // The key holds the derived label rather than the model class. Classes that give a slot the
    // same label share one cached picture.
    const QString text = Q(PageButtonLabel(slot, modelClass));
    return cached(QStringLiteral("page/%1/%2/%3/%4/%5x%6")
                      .arg(SetKey(set)).arg(slot).arg(text).arg(hover).arg(size.width()).arg(size.height()),
                  size, [&](QPainter& p) {
                      const Theme th = ThemeOf(set);
                      PaintButton(p, size, th, hover, text, false, 0.32, [&](const QRectF& box, const QColor& ink) {
                          // The slot number in a slanted accent badge.
                          const QRectF b = box.adjusted(0, box.height() * 0.1, 0, -box.height() * 0.1);
                          QPainterPath badge;
                          badge.moveTo(b.left() + b.width() * 0.22, b.top());
                          badge.lineTo(b.right(), b.top());
                          badge.lineTo(b.right() - b.width() * 0.22, b.bottom());
                          badge.lineTo(b.left(), b.bottom());
                          badge.closeSubpath();
                          QLinearGradient g(b.topLeft(), b.bottomLeft());
                          g.setColorAt(0, Mix(th.accent, Qt::white, hover ? 0.45 : 0.25));
                          g.setColorAt(1, th.deep);
                          p.setPen(Qt::NoPen);
                          p.setBrush(g);
                          p.drawPath(badge);
                          // The badge number is always drawn in near-black on the accent gradient,
                          // so the button's ink colour is not used here.
                          Q_UNUSED(ink);
                          // Two-digit slots use a smaller face (50% of badge height instead of
                          // 62%) so "10".."14" fit. Slots outside 1..14 get an empty badge,
                          // matching the empty label PageButtonLabel returns there.
                          QFont f = Font(b.height() * (slot >= 10 ? 0.5 : 0.62), true);
                          f.setItalic(true);
                          p.setFont(f);
                          p.setPen(QColor(0x0A, 0x0D, 0x12));
                          p.drawText(b, Qt::AlignCenter, slot >= 1 && slot <= 14 ? QString::number(slot) : QString());
                      });
                  });
}

QPixmap Pictures::customButton(QSize size) const
{
    // The key depends only on size, since the custom button looks the same in every image set and
    // hover state.
    return cached(QStringLiteral("custom/%1x%2").arg(size.width()).arg(size.height()), size, [size](QPainter& p) {
        const QColor steel(0xC9, 0xD6, 0xE3);
        const qreal w = size.width(), h = size.height();
        const QRectF r(2, 2, w - 4, h - 4);
        GlossyPlate(p, r, std::min(10.0, h / 4), steel, false, 0.7);
        // The three set colours as a small stack: custom works in every set.
        const ImageSet sets[3] = {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid};
        // Three 3.5 px bars, 5 px apart, start at 27% of h, each 45% of h tall. For h = 44 they
        // sit at x 11.88, 16.88 and 21.88. The icon at h * 0.27 + 18 = 29.88 clears the last one.
        const qreal bar = h * 0.45;
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeOf(sets[i]).accent);
            p.drawRoundedRect(QRectF(h * 0.27 + i * 5, (h - bar) / 2, 3.5, bar), 1.5, 1.5);
        }
        const qreal icon = h * 0.5;
        const qreal iconX = h * 0.27 + 18;
        Icon(p, 1004, QRectF(iconX, (h - icon) / 2, icon, icon), colour::kInk, steel);
        // The label fills the space right of the icon up to 6 px from the right edge, at 15 px
        // down to 8 px.
        const QRectF text(iconX + icon + 4, 2, w - iconX - icon - 10, h - 4);
        FitText(p, text, QStringLiteral("CUSTOM"), 15, 8, colour::kInk, Qt::AlignLeft | Qt::AlignVCenter);
    });
}

QPixmap Pictures::windowButton(bool close, bool hover) const
{
    return cached(QStringLiteral("win/%1/%2").arg(close).arg(hover), {24, 24}, [&](QPainter& p) {
        // The close button's tone is red and the other button's is pale cyan. The tone colours the
        // plate and rim only on hover; otherwise both are neutral graphite.
        const QColor tone = close ? QColor(0xFF, 0x3B, 0x3B) : QColor(0x8F, 0xE8, 0xFF);
        const QRectF r(1.5, 1.5, 21, 21);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (hover) {
            g.setColorAt(0, Mix(tone, Qt::white, 0.25));
            g.setColorAt(1, Mix(tone, Qt::black, 0.45));
        } else {
            g.setColorAt(0, QColor(0x3A, 0x44, 0x52));
            g.setColorAt(1, QColor(0x12, 0x16, 0x1C));
        }
        p.setPen(QPen(hover ? Mix(tone, Qt::white, 0.4) : QColor(0x6A, 0x78, 0x8A), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 5, 5);
        Gloss(p, r, 5, 60);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(hover ? QColor(Qt::white) : colour::kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        // Close draws an X corner to corner across 8..16. The other button draws a square plus the
        // top and right edges of a second square offset up and right behind it.
        if (close) {
            p.drawLine(QPointF(8, 8), QPointF(16, 16));
            p.drawLine(QPointF(16, 8), QPointF(8, 16));
        } else {
            p.setPen(QPen(hover ? QColor(Qt::white) : colour::kInk, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawRect(QRectF(6.5, 9.5, 8, 8));
            p.drawPolyline(QPolygonF({QPointF(9.5, 7), QPointF(9.5, 6.5), QPointF(17.5, 6.5), QPointF(17.5, 14.5),
                                      QPointF(17, 14.5)}));
        }
    });
}

QPixmap Pictures::soundIcon(bool playing) const
{
    return cached(QStringLiteral("sound/%1").arg(playing), {70, 40}, [&](QPainter& p) {
        // GlossyPlate's hover flag is driven by `playing`, so only the playing icon gets the
        // bright border and outer glow. The muted icon is plain orange.
        const QColor tone = playing ? colour::kGood : QColor(0xFF, 0x7A, 0x1A);
        const QRectF r(2, 2, 66, 36);
        GlossyPlate(p, r, 12, tone, playing, 0.7);
        QPainterPath spk;
        spk.moveTo(10, 16);
        spk.lineTo(15, 16);
        spk.lineTo(22, 10);
        spk.lineTo(22, 30);
        spk.lineTo(15, 24);
        spk.lineTo(10, 24);
        spk.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour::kInk);
        p.drawPath(spk);
        p.setBrush(Qt::NoBrush);
        if (playing) {
            for (int i = 0; i < 2; ++i) {
                // The sound waves are arcs of radius 6 and 11 around (22, 20), the speaker's
                // mouth. Each spans -45° to +45° (Qt counts in 1/16 degree), so they open to the
                // right.
                const qreal rr = 6 + i * 5;
                p.setPen(QPen(tone, 2, Qt::SolidLine, Qt::RoundCap));
                p.drawArc(QRectF(22 - rr, 20 - rr, 2 * rr, 2 * rr), -45 * 16, 90 * 16);
            }
        } else {
            p.setPen(QPen(tone, 2, Qt::SolidLine, Qt::RoundCap));
            // When muted, a cross at x 26..34 replaces the waves.
            p.drawLine(QPointF(26, 15), QPointF(34, 25));
            p.drawLine(QPointF(34, 15), QPointF(26, 25));
        }
        // The ON/OFF word takes the right 30 px. It is dimmed when off.
        SpacedText(p, QRectF(36, 2, 30, 36), playing ? QStringLiteral("ON") : QStringLiteral("OFF"), 11, 0.5,
                   playing ? colour::kInk : colour::kInkDim);
    });
}

} // namespace valkoran::skin
