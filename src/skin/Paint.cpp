// SPDX-License-Identifier: GPL-3.0-or-later
#include "Paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace valkoran::skin::paint {

// Each set maps to five colours in the order of Theme's members; any value other than Pro or
// Hybrid falls through to the Standard colours.
Theme ThemeOf(ImageSet set)
{
    switch (set) {
    case ImageSet::Pro:
        return {QColor(0x19, 0xD3, 0xFF), QColor(0xA8, 0xF0, 0xFF), QColor(0x06, 0x5E, 0x8C),
                QColor(0xFF, 0x3D, 0x9A), QColor(0x5B, 0x7C, 0xFF)};
    case ImageSet::Hybrid:
        return {QColor(0x9B, 0xE2, 0x2D), QColor(0xD9, 0xFF, 0x9E), QColor(0x3C, 0x6E, 0x0A),
                QColor(0xFF, 0xB3, 0x1A), QColor(0x19, 0xD3, 0xFF)};
    case ImageSet::Standard:
    default:
        return {QColor(0xFF, 0x7A, 0x1A), QColor(0xFF, 0xC2, 0x8A), QColor(0x8C, 0x33, 0x00),
                QColor(0xFF, 0x2E, 0x3A), QColor(0xFF, 0xC4, 0x1A)};
    }
}

// Only the premium split matters here, so Pro and Hybrid share the one family theme below.
Theme FamilyTheme(bool premium)
{
    if (!premium) return ThemeOf(ImageSet::Standard);
    // Cool cyan trim with a lime second stripe: the Pro and the hybrid colours together.
    return {QColor(0x4F, 0xDC, 0xEB), QColor(0xE2, 0xF6, 0xFA), QColor(0x1A, 0x4A, 0x5A),
            QColor(0x9B, 0xE2, 0x2D), QColor(0x9B, 0xE2, 0x2D)};
}

// True for every set except Standard.
bool Premium(ImageSet set) { return set != ImageSet::Standard; }

QColor Mix(const QColor& a, const QColor& b, qreal t)
{
    // Clamping makes t outside 0..1 return a or b instead of extrapolating; t = 0.25 from black to
    // white gives 0.25 on each channel, and alpha is blended the same way.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor Alpha(QColor c, int alpha)
{
    // Out-of-range alpha is clamped, so 300 becomes 255 and -5 becomes 0.
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

QImage Canvas(QSize size)
{
    // A new QImage holds undefined pixels, so it is filled transparent before anything is drawn
    // into it.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void Prepare(QPainter& p)
{
    // Callers apply these hints to each new painter before drawing.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

namespace {

// A twill weave: 4-pixel tows alternating direction, lit across the tow.
const QImage& WeaveTile()
{
    // The static local is built once, on the first call, and every later call shares the same
    // tile.
    static const QImage tile = [] {
        QImage t(8, 8, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The tile is four 4x4 cells; a cell runs "across" when cx + cy is even, so
                // opposite cells match and the pattern checkers when tiled.
                const int cx = x / 4, cy = y / 4;
                const bool across = ((cx + cy) % 2) == 0;
                // u is the pixel-centre position across the tow, in (0,1); along is the position
                // along it, from 0 to 0.75.
                const qreal u = ((across ? y : x) % 4 + 0.5) / 4.0;
                const qreal along = ((across ? x : y) % 4) / 4.0;
                // The sine peaks at the tow's centre. At u = 0.375, along = 0: 0.9·0.924 − 0.5 ≈
                // 0.33, a white highlight of alpha 15. At u = 0.125: 0.9·0.383 − 0.5 ≈ −0.16, a
                // black shadow of alpha 18.
                const qreal v = 0.9 * std::sin(M_PI * u) - 0.5 + 0.18 * along;
                if (v > 0)
                    t.setPixelColor(x, y, QColor(255, 255, 255, int(v * 46)));
                else
                    t.setPixelColor(x, y, QColor(0, 0, 0, int(-v * 120)));
            }
        return t;
    }();
    return tile;
}

} // namespace

void Carbon(QPainter& p, const QPainterPath& shape, const QColor& top, const QColor& bottom, qreal weave)
{
    // The vertical gradient spans the shape's bounding box, from top to bottom.
    const QRectF r = shape.boundingRect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    // save and restore keep the pen, brush and opacity changes inside this call.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    if (weave > 0) {
        // weave multiplies the painter's current opacity rather than replacing it; a weave of 0 or
        // less skips the overlay.
        p.setOpacity(p.opacity() * weave);
        QBrush b(WeaveTile());
        p.setBrush(b);
        p.drawPath(shape);
    }
    p.restore();
}

// Wraps the rectangle in a path and delegates to the path overload.
void Carbon(QPainter& p, const QRectF& rect, const QColor& top, const QColor& bottom, qreal weave)
{
    QPainterPath path;
    path.addRect(rect);
    Carbon(p, path, top, bottom, weave);
}

void Glow(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width, int passes)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Strokes run from widest to narrowest, so the centre collects the most alpha. With passes 3
    // and width 12, widths are 12, 8 and 4, and alpha factors are 0.139, 0.180 and 0.22 of the
    // colour's alpha. A passes value of 0 or less draws nothing.
    for (int i = passes; i >= 1; --i) {
        const qreal w = width * i / passes;
        QColor c = colour;
        c.setAlphaF(float(colour.alphaF() * 0.22 * (1.0 - 0.55 * (i - 1) / passes)));
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.restore();
}

QPainterPath Rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Builds an octagon: each corner is cut by `cut` along both edges, starting just right of the
// top-left corner and going clockwise on screen.
QPainterPath Chamfered(const QRectF& r, qreal cut)
{
    QPainterPath path;
    path.moveTo(r.left() + cut, r.top());
    path.lineTo(r.right() - cut, r.top());
    path.lineTo(r.right(), r.top() + cut);
    path.lineTo(r.right(), r.bottom() - cut);
    path.lineTo(r.right() - cut, r.bottom());
    path.lineTo(r.left() + cut, r.bottom());
    path.lineTo(r.left(), r.bottom() - cut);
    path.lineTo(r.left(), r.top() + cut);
    path.closeSubpath();
    return path;
}

void Gloss(QPainter& p, const QRectF& rect, qreal radius, int alpha)
{
    // The band covers the top half, inset 1.5 px at the top and sides. A 100x40 rect gives
    // 97x18.5. The radius shrinks by the same inset, with a floor of 0.
    const QRectF g = rect.adjusted(1.5, 1.5, -1.5, -rect.height() * 0.5);
    QLinearGradient lg(g.topLeft(), g.bottomLeft());
    lg.setColorAt(0, QColor(255, 255, 255, alpha));
    // Integer division means alpha values under 8 fade to fully transparent.
    lg.setColorAt(1, QColor(255, 255, 255, alpha / 8));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(lg);
    p.drawPath(Rounded(g, std::max<qreal>(0, radius - 1.5)));
    p.restore();
}

// The layers paint over each other in order: shadow, optional glow, body gradient, weave, optional
// accent wash, gloss, rim light, then accent border.
void GlossyPlate(QPainter& p, const QRectF& rect, qreal radius, const QColor& accent, bool hover,
                 qreal accentStrength)
{
    const QPainterPath body = Rounded(rect, radius);
    p.save();
    // Drop shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    // The shadow is offset 1.5 px down and drawn under the body, so only a strip below the body
    // shows.
    p.drawPath(Rounded(rect.translated(0, 1.5), radius));
    // The glow width is capped at 14 or 35% of the height; a 30 px high plate gets 10.5.
    if (hover) Glow(p, body, Alpha(accent, 200), std::min<qreal>(14, rect.height() * 0.35));

    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    if (hover) {
        g.setColorAt(0, QColor(0x3E, 0x4A, 0x5A));
        g.setColorAt(0.5, QColor(0x24, 0x2D, 0x39));
        g.setColorAt(1, QColor(0x16, 0x1C, 0x24));
    } else {
        g.setColorAt(0, QColor(0x2E, 0x37, 0x44));
        g.setColorAt(0.5, QColor(0x1A, 0x20, 0x29));
        g.setColorAt(1, QColor(0x0E, 0x12, 0x18));
    }
    p.setBrush(g);
    p.drawPath(body);
    // The weave is laid at a fixed opacity of 0.5; opacity is then set back to 1 for the remaining
    // layers.
    p.setOpacity(0.5);
    p.setBrush(QBrush(WeaveTile()));
    p.drawPath(body);
    p.setOpacity(1);
    if (hover) { // accent light washing up from the bottom edge
        // The gradient runs upward from the bottom edge: accent alpha 70 at the bottom, fading to
        // nothing 60% of the way up.
        QLinearGradient wash(rect.bottomLeft(), rect.topLeft());
        wash.setColorAt(0, Alpha(accent, 70));
        wash.setColorAt(0.6, Alpha(accent, 0));
        p.setBrush(wash);
        p.drawPath(body);
    }
    Gloss(p, rect, radius, hover ? 60 : 44);

    // Rim light, then the accent border.
    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0, QColor(255, 255, 255, 90));
    rim.setColorAt(0.5, QColor(255, 255, 255, 10));
    rim.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 1));
    // The rim is inset 1 px: bright at the top, faint by the middle, transparent at the bottom.
    p.drawPath(Rounded(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1)));
    // The border is drawn on the half-pixel inset. Alpha is 255 on hover; otherwise it is
    // 255·accentStrength, truncated and then clamped by Alpha, so strengths above 1 stay fully
    // opaque.
    p.setPen(QPen(Alpha(accent, hover ? 255 : int(255 * accentStrength)), hover ? 1.6 : 1.2));
    p.drawPath(Rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    p.restore();
}

void Well(QPainter& p, const QRectF& rect, qreal radius)
{
    p.save();
    const QPainterPath path = Rounded(rect, radius);
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, QColor(0x04, 0x05, 0x08));
    g.setColorAt(1, QColor(0x10, 0x15, 0x1C));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    // Inner shadow along the top, light along the bottom lip.
    p.setClipPath(path);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawPath(Rounded(rect.translated(0, 1.5), radius));
    // Clipping is off so the 1 px highlight at bottom + 0.5 sits just below the well, spanning
    // between the corner radii.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255, 36), 1));
    p.drawLine(QPointF(rect.left() + radius, rect.bottom() + 0.5),
               QPointF(rect.right() - radius, rect.bottom() + 0.5));
    p.restore();
}

void Screw(QPainter& p, const QPointF& c, qreal r, qreal angleDeg)
{
    p.save();
    // The highlight centre is moved up and left by 0.35r; the 1.4r radius lets the gradient cover
    // the whole head.
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
    g.setColorAt(0, QColor(0xE6, 0xEB, 0xF0));
    g.setColorAt(0.5, QColor(0x8A, 0x95, 0xA3));
    g.setColorAt(1, QColor(0x3A, 0x42, 0x4D));
    p.setPen(QPen(QColor(0, 0, 0, 150), 0.8));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // angleDeg is measured from +x with y down, so positive angles turn the slot clockwise on
    // screen. The slot is 1.2r long and 0.3r wide, with a minimum width of 0.8.
    const qreal a = qDegreesToRadians(angleDeg);
    const QPointF d(std::cos(a) * r * 0.6, std::sin(a) * r * 0.6);
    p.setPen(QPen(QColor(0x22, 0x28, 0x30), std::max<qreal>(0.8, r * 0.3), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c - d, c + d);
    p.restore();
}

void Led(QPainter& p, const QPointF& c, qreal r, const QColor& colour, bool lit)
{
    p.save();
    p.setPen(Qt::NoPen);
    if (lit) {
        // The halo reaches 3.2r and is painted first, underneath the lens.
        QRadialGradient halo(c, r * 3.2);
        halo.setColorAt(0, Alpha(colour, 150));
        halo.setColorAt(0.4, Alpha(colour, 50));
        halo.setColorAt(1, Alpha(colour, 0));
        p.setBrush(halo);
        p.drawEllipse(c, r * 3.2, r * 3.2);
    }
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
    // An unlit LED gets no white core; its colour is darkened 50–85% through Mix with black.
    g.setColorAt(0, lit ? QColor(255, 255, 255) : Mix(colour, Qt::black, 0.5));
    g.setColorAt(0.35, lit ? colour : Mix(colour, Qt::black, 0.65));
    g.setColorAt(1, Mix(colour, Qt::black, lit ? 0.45 : 0.85));
    p.setBrush(g);
    p.setPen(QPen(QColor(0, 0, 0, 170), 0.8));
    p.drawEllipse(c, r, r);
    p.restore();
}

QFont Font(qreal pixelSize, bool bold, bool condensed)
{
    // DejaVu Sans is requested by family name; the style hint lets Qt substitute another sans if
    // it is absent. The pixel size is rounded with a minimum of 1, so 11.4 gives 11 and 0.3 gives
    // 1.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    if (condensed) f.setStretch(QFont::Condensed);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

namespace {

void DrawLines(QPainter& p, const QRectF& box, const QStringList& lines, const QFont& f,
               const QColor& colour, Qt::Alignment align, bool shadow)
{
    const QFontMetricsF fm(f);
    // Each line takes fm.height(). The block is centred vertically unless AlignTop or AlignBottom
    // is set; if both are set, AlignBottom wins because it is checked last.
    const qreal lineH = fm.height();
    const qreal total = lineH * lines.size();
    qreal y = box.top() + (box.height() - total) / 2;
    if (align & Qt::AlignTop) y = box.top();
    if (align & Qt::AlignBottom) y = box.bottom() - total;
    // Without a horizontal flag, lines are centred horizontally.
    const Qt::Alignment h = (align & Qt::AlignHorizontal_Mask) ? (align & Qt::AlignHorizontal_Mask)
                                                                : Qt::AlignHCenter;
    p.save();
    p.setFont(f);
    for (const QString& line : lines) {
        const QRectF r(box.left(), y, box.width(), lineH);
        if (shadow) {
            p.setPen(QColor(0, 0, 0, 170));
            // The shadow copy is drawn 1.2 px lower in translucent black before the coloured text.
            p.drawText(r.translated(0, 1.2), int(h | Qt::AlignVCenter), line);
        }
        p.setPen(colour);
        p.drawText(r, int(h | Qt::AlignVCenter), line);
        y += lineH;
    }
    p.restore();
}

bool LinesFit(const QStringList& lines, const QFont& f, const QRectF& box)
{
    const QFontMetricsF fm(f);
    // The height test allows 0.5 px of slack; the width test allows none.
    if (fm.height() * lines.size() > box.height() + 0.5) return false;
    for (const QString& l : lines)
        if (fm.horizontalAdvance(l) > box.width()) return false;
    return true;
}

// The split of `text` at a blank into two lines that keeps the longer line shortest.
QStringList Balanced(const QString& text, const QFont& f)
{
    const QFontMetricsF fm(f);
    // If no blank qualifies, best stays a one-item list, which FitText rejects through its size
    // check.
    QStringList best{text};
    qreal bestW = 1e9;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(' ')) continue;
        const QString a = text.left(i).trimmed(), b = text.mid(i + 1).trimmed();
        if (a.isEmpty() || b.isEmpty()) continue;
        // Keep one-letter words with their neighbours ("'95 C", "Forward /").
        const QString before = a.section(QLatin1Char(' '), -1), after = b.section(QLatin1Char(' '), 0, 0);
        // For "Max 95 C", the first blank gives "Max" / "95 C"; the second blank is skipped
        // because its after-word "C" has one letter.
        if (before.size() == 1 || after.size() == 1) continue;
        // The chosen split is the one whose wider half is narrowest; because the test is strict,
        // ties keep the earlier split.
        const qreal w = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
        if (w < bestW) {
            bestW = w;
            best = {a, b};
        }
    }
    return best;
}

} // namespace

void FitText(QPainter& p, const QRectF& box, const QString& text, qreal maxPx, qreal minPx,
             const QColor& colour, Qt::Alignment align, bool bold, bool shadow, int maxLines)
{
    // Empty text draws nothing.
    if (text.isEmpty()) return;
    const QStringList given = text.split(QLatin1Char('\n'));
    // Wrapping applies only to single-line text with a blank. Text that already contains '\n' is
    // drawn as given, and a maxLines above 2 still wraps to at most two lines.
    const bool mayWrap = maxLines >= 2 && given.size() == 1 && text.contains(QLatin1Char(' '));
    // The largest size wins, whether on one line or wrapped on two; condensed comes last.
    for (bool condensed : {false, true}) {
        // Sizes step down 1 px from maxPx; the 0.01 slack absorbs rounding. With maxPx 14 and
        // minPx 10.5, it tries 14, 13, 12 and 11. At each size one line is tried before two.
        for (qreal px = maxPx; px >= minPx - 0.01; px -= 1) {
            const QFont f = Font(px, bold, condensed);
            if (LinesFit(given, f, box)) return DrawLines(p, box, given, f, colour, align, shadow);
            if (mayWrap) {
                const QStringList two = Balanced(text, f);
                if (two.size() == 2 && LinesFit(two, f, box))
                    return DrawLines(p, box, two, f, colour, align, shadow);
            }
        }
    }
    // If nothing fits even condensed at minPx, each line is elided on the right to the box width;
    // the lines may still be taller than the box.
    const QFont f = Font(minPx, bold, true);
    const QFontMetricsF fm(f);
    QStringList elided;
    for (const QString& l : given) elided << fm.elidedText(l, Qt::ElideRight, box.width());
    DrawLines(p, box, elided, f, colour, align, shadow);
}

void SpacedText(QPainter& p, const QRectF& box, const QString& text, qreal px, qreal spacing,
                const QColor& colour, Qt::Alignment align, bool bold)
{
    // No fitting is done. Spacing adds that many pixels after each character, and a black shadow
    // is drawn 1 px below.
    QFont f = Font(px, bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    p.save();
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(box.translated(0, 1), int(align), text);
    p.setPen(colour);
    p.drawText(box, int(align), text);
    p.restore();
}

QPointF OnCircle(const QPointF& c, qreal r, qreal a)
{
    // a is in degrees from straight down, turning clockwise on screen: 0 gives c + (0, r), 90
    // gives the left point, 180 the top.
    const qreal rad = qDegreesToRadians(a);
    return {c.x() - std::sin(rad) * r, c.y() + std::cos(rad) * r};
}

QPainterPath RingSector(const QPointF& c, qreal inner, qreal outer, qreal a0, qreal a1)
{
    const QRectF ro(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
    const QRectF ri(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
    QPainterPath path;
    // The outer arc is swept by −(a1 − a0) from a0. arcTo's joining line runs in to the inner
    // circle at a1, the inner arc goes back by +(a1 − a0), and closeSubpath closes the band.
    path.arcMoveTo(ro, QtAngle(a0));
    path.arcTo(ro, QtAngle(a0), -(a1 - a0));
    path.arcTo(ri, QtAngle(a1), a1 - a0);
    path.closeSubpath();
    return path;
}

namespace {

void ArrowHead(QPainterPath& path, QPointF tip, QPointF dir, qreal size)
{
    // A zero-length direction adds nothing. The direction is normalised so the head size does not
    // depend on its length; the two wings sit `size` back and 0.8·size to each side, leaving an
    // open V.
    const qreal len = std::hypot(dir.x(), dir.y());
    if (len <= 0) return;
    dir /= len;
    const QPointF n(-dir.y(), dir.x());
    path.moveTo(tip - dir * size + n * size * 0.8);
    path.lineTo(tip);
    path.lineTo(tip - dir * size - n * size * 0.8);
}

} // namespace

// The icon is drawn in a unit square scaled to the box, so the 0.085 pen scales too: a 24 px box
// gives about a 2 px stroke. A non-square box stretches strokes unevenly.
void Icon(QPainter& p, int id, const QRectF& box, const QColor& colour, const QColor& accent)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width(), box.height());
    const QPen pen(colour, 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen accentPen(accent, 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (id) {
    case 1003: { // home
        path.moveTo(0.1, 0.52);
        path.lineTo(0.5, 0.14);
        path.lineTo(0.9, 0.52);
        path.moveTo(0.22, 0.42);
        path.lineTo(0.22, 0.86);
        path.lineTo(0.78, 0.86);
        path.lineTo(0.78, 0.42);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(0.41, 0.58, 0.18, 0.28), 0.03, 0.03);
        break;
    }
    case 1004: { // settings: a gear
        const QPointF c(0.5, 0.5);
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 4; ++i) {
            // The gear has 32 vertices, four per tooth, a quarter tooth-step (π/16) apart and
            // shifted by −π/32. Vertices 1 and 2 of each group lie on the tip radius 0.42;
            // vertices 0 and 3 lie on the root radius 0.31.
            const qreal a = (i / 4) * (2 * M_PI / teeth) + (i % 4) * (2 * M_PI / teeth / 4) - M_PI / teeth / 4;
            const qreal r = (i % 4 == 1 || i % 4 == 2) ? 0.42 : 0.31;
            const QPointF pt(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r);
            // The first vertex starts the subpath; every later one extends it.
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.setPen(QPen(colour, 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(gear);
        p.setPen(accentPen);
        p.drawEllipse(c, 0.12, 0.12);
        break;
    }
    case 1005:   // send: up out of the tray
    case 1006: { // read: down into the tray
        path.moveTo(0.14, 0.6);
        path.lineTo(0.14, 0.86);
        path.lineTo(0.86, 0.86);
        path.lineTo(0.86, 0.6);
        p.drawPath(path);
        QPainterPath arrow;
        if (id == 1005) {
            arrow.moveTo(0.5, 0.7);
            arrow.lineTo(0.5, 0.12);
            ArrowHead(arrow, {0.5, 0.12}, {0, -1}, 0.2);
        } else {
            arrow.moveTo(0.5, 0.1);
            arrow.lineTo(0.5, 0.68);
            ArrowHead(arrow, {0.5, 0.68}, {0, 1}, 0.2);
        }
        p.setPen(accentPen);
        p.drawPath(arrow);
        break;
    }
    case 1007: { // defaults: a counter-clockwise reset arrow round a dot
        const QRectF r(0.16, 0.18, 0.68, 0.68);
        // Qt arc angles run counter-clockwise from 3 o'clock, so a 280° sweep from 120° ends at
        // 40°. The arrowhead sits at the 120° start, on the circle centred (0.5, 0.52) with radius
        // 0.34.
        path.arcMoveTo(r, 120);
        path.arcTo(r, 120, 280);
        p.drawPath(path);
        QPainterPath head;
        const QPointF tip(0.5 + 0.34 * std::cos(qDegreesToRadians(120.0)),
                          0.52 - 0.34 * std::sin(qDegreesToRadians(120.0)));
        head.moveTo(tip + QPointF(-0.02, -0.2));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(0.2, -0.02));
        p.drawPath(head);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(0.5, 0.52), 0.09, 0.09);
        break;
    }
    case 1008: { // rotation: two arrows chasing round a shaft
        const QRectF r(0.14, 0.14, 0.72, 0.72);
        QPainterPath a1, a2;
        a1.arcMoveTo(r, 160);
        // The negative sweep runs clockwise, from 160° to 30°, where t1 lies. a2 likewise runs
        // from −20° to −150°, where t2 lies; ArrowHead normalises the unnormalised directions.
        a1.arcTo(r, 160, -130);
        const QPointF t1(0.5 + 0.36 * std::cos(qDegreesToRadians(30.0)), 0.5 - 0.36 * std::sin(qDegreesToRadians(30.0)));
        ArrowHead(a1, t1, {0.5, 1}, 0.15);
        a2.arcMoveTo(r, -20);
        a2.arcTo(r, -20, -130);
        const QPointF t2(0.5 + 0.36 * std::cos(qDegreesToRadians(-150.0)), 0.5 - 0.36 * std::sin(qDegreesToRadians(-150.0)));
        ArrowHead(a2, t2, {-0.5, -1}, 0.15);
        p.drawPath(a1);
        p.setPen(accentPen);
        p.drawPath(a2);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(0.5, 0.5), 0.08, 0.08);
        break;
    }
    case 1009: { // firmware: a chip with a bolt
        p.setPen(QPen(colour, 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawRoundedRect(QRectF(0.25, 0.25, 0.5, 0.5), 0.06, 0.06);
        // Three pins on each side, at 0.36, 0.50 and 0.64.
        for (int i = 0; i < 3; ++i) {
            const qreal t = 0.36 + i * 0.14;
            p.drawLine(QPointF(t, 0.08), QPointF(t, 0.22));
            p.drawLine(QPointF(t, 0.78), QPointF(t, 0.92));
            p.drawLine(QPointF(0.08, t), QPointF(0.22, t));
            p.drawLine(QPointF(0.78, t), QPointF(0.92, t));
        }
        QPainterPath bolt;
        bolt.moveTo(0.54, 0.3);
        bolt.lineTo(0.39, 0.53);
        bolt.lineTo(0.5, 0.53);
        bolt.lineTo(0.45, 0.71);
        bolt.lineTo(0.62, 0.46);
        bolt.lineTo(0.51, 0.46);
        bolt.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(bolt);
        break;
    }
    case 1010: { // team: two drivers
        p.setBrush(Qt::NoBrush);
        p.setPen(accentPen);
        p.drawEllipse(QPointF(0.68, 0.34), 0.11, 0.11);
        QPainterPath back;
        back.moveTo(0.5, 0.66);
        back.cubicTo(0.54, 0.5, 0.84, 0.5, 0.9, 0.7);
        p.drawPath(back);
        p.setPen(pen);
        p.drawEllipse(QPointF(0.38, 0.36), 0.13, 0.13);
        QPainterPath front;
        front.moveTo(0.1, 0.86);
        front.cubicTo(0.14, 0.56, 0.62, 0.56, 0.66, 0.86);
        p.drawPath(front);
        break;
    }
    case 1011: { // dial or bar
        const QRectF r(0.12, 0.12, 0.76, 0.76);
        path.arcMoveTo(r, 200);
        // The arc sweeps 220° clockwise from 200° to −20°, centred on the top (90°). The four bars
        // below grow from 0.08 to 0.23 high, left to right, all ending at 0.92.
        path.arcTo(r, 200, -220);
        p.drawPath(path);
        p.setPen(accentPen);
        p.drawLine(QPointF(0.5, 0.5), QPointF(0.72, 0.3));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(0.5, 0.5), 0.06, 0.06);
        p.setBrush(accent);
        for (int i = 0; i < 4; ++i) {
            const qreal h = 0.08 + i * 0.05;
            p.drawRect(QRectF(0.3 + i * 0.11, 0.92 - h, 0.07, h));
        }
        break;
    }
    case 1150:   // save setup: a setup sheet, an arrow down into the disk below it
    case 1151: { // load setup: the same sheet, the arrow up out of the disk
        // The sheet: a page with a folded corner and two lines of values.
        path.moveTo(0.22, 0.1);
        path.lineTo(0.56, 0.1);
        path.lineTo(0.7, 0.24);
        path.lineTo(0.7, 0.52);
        path.moveTo(0.22, 0.1);
        path.lineTo(0.22, 0.52);
        path.moveTo(0.56, 0.1);
        path.lineTo(0.56, 0.24);
        path.lineTo(0.7, 0.24);
        p.drawPath(path);
        p.drawLine(QPointF(0.32, 0.3), QPointF(0.46, 0.3));
        p.drawLine(QPointF(0.32, 0.42), QPointF(0.5, 0.42));
        // The disk: a flat drum with its slot.
        p.setPen(pen);
        p.drawRoundedRect(QRectF(0.1, 0.66, 0.8, 0.24), 0.06, 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(0.76, 0.78), 0.045, 0.045);
        p.setBrush(Qt::NoBrush);
        QPainterPath arrow;
        // 1150 points the arrow down into the disk and 1151 points it up, both at x = 0.84, right
        // of the sheet.
        if (id == 1150) {
            arrow.moveTo(0.84, 0.12);
            arrow.lineTo(0.84, 0.56);
            ArrowHead(arrow, {0.84, 0.56}, {0, 1}, 0.14);
        } else {
            arrow.moveTo(0.84, 0.56);
            arrow.lineTo(0.84, 0.12);
            ArrowHead(arrow, {0.84, 0.12}, {0, -1}, 0.14);
        }
        p.setPen(accentPen);
        p.drawPath(arrow);
        break;
    }
    // Any other id, and 1003 to 1011 apart from those cased above, gets the accent-coloured
    // chevron.
    default: { // an unknown button: a simple chevron
        path.moveTo(0.35, 0.2);
        path.lineTo(0.65, 0.5);
        path.lineTo(0.35, 0.8);
        p.setPen(accentPen);
        p.drawPath(path);
        break;
    }
    }
    p.restore();
}

} // namespace valkoran::skin::paint
