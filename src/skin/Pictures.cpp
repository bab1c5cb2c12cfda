// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include "Art.h"
#include "Paint.h"
#include "settings/Catalogue.h"
#include "editor/Editor.h"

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

ImageSet ImageSetFor(int modelClass, int variantLetter)
{
    if (modelClass == kHybridClass) return ImageSet::Hybrid;
    if (variantLetter == 'P') return ImageSet::Pro;
    return ImageSet::Standard;
}

std::string PageButtonLabel(int slot, int modelClass)
{
    std::string s = SummaryRowLabel(slot, modelClass);
    // "Tempix - TPX 3.0" -> "TPX 3.0": the short name after the dash.
    if (const auto dash = s.find(" - "); dash != std::string::npos) s = s.substr(dash + 3);
    auto dropPrefix = [&s](std::string_view prefix, std::string_view with) {
        if (s.rfind(prefix, 0) == 0) s = std::string(with) + s.substr(prefix.size());
    };
    dropPrefix("Threshold V/Cell Lipo ", "");
    dropPrefix("Hybrid Boost ", "Boost ");
    dropPrefix("Percent ", "");
    if (const auto pct = s.find(" Percent "); pct != std::string::npos) s.erase(pct, 8);
    return s;
}

namespace {

constexpr std::array<int, 16> kWindCodes = {7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 27, 35, 43, 51};

QString Q(const std::string& s) { return QString::fromStdString(s); }

int SetKey(ImageSet set) { return static_cast<int>(set); }

// ---------------------------------------------------------------------------------
// The window skin.

void PaintBackground(QPainter& p, int W, int H, bool big, bool premium)
{
    const Theme th = FamilyTheme(premium);
    const int T = big ? 26 : 22;
    const int B = big ? 70 : 54;
    const int Q = W / 4 - 8;
    const QRectF all(0, 0, W, H);

    Carbon(p, all, QColor(0x1A, 0x21, 0x2B), QColor(0x06, 0x08, 0x0B), 0.75);

    // Light on the middle, dark towards the corners.
    const QPointF mid(W / 2.0, H / 2.0 - 20);
    {
        QRadialGradient spot(mid, H * 0.62);
        spot.setColorAt(0, Alpha(th.accent, premium ? 34 : 40));
        spot.setColorAt(0.5, Alpha(th.accent, 10));
        spot.setColorAt(1, Alpha(th.accent, 0));
        p.fillRect(all, spot);
        QRadialGradient vignette(mid, std::hypot(W, H) * 0.6);
        vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 150));
        p.fillRect(all, vignette);
    }

    // An instrument scale watermark behind the page area.
    p.save();
    p.setBrush(Qt::NoBrush);
    const qreal R = H * 0.33;
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 10 + i * 3), 1));
        p.drawEllipse(mid, R + i * 26, R + i * 26);
    }
    for (int a = 0; a < 360; a += 6) {
        const bool major = a % 30 == 0;
        p.setPen(QPen(major ? Alpha(th.accent, 40) : QColor(255, 255, 255, 16), major ? 2 : 1));
        p.drawLine(OnCircle(mid, R + 52, a), OnCircle(mid, R + (major ? 66 : 60), a));
    }
    p.restore();

    // Corner brackets of the page area.
    {
        const QRectF page(Q + 14, T + 12, W - 2 * Q - 28, H - T - B - 12);
        p.save();
        p.setPen(QPen(Alpha(th.accent, 130), 2, Qt::SolidLine, Qt::SquareCap));
        const qreal L = 22;
        auto bracket = [&](QPointF c, qreal sx, qreal sy) {
            p.drawLine(c, c + QPointF(sx * L, 0));
            p.drawLine(c, c + QPointF(0, sy * L));
        };
        bracket(page.topLeft(), 1, 1);
        bracket(page.topRight(), -1, 1);
        bracket(page.bottomLeft(), 1, -1);
        bracket(page.bottomRight(), -1, -1);
        p.restore();
    }

    // Left column: the side buttons' panel and the link indicator's bay.
    {
        const QRectF col(6, T + 8, Q - 14, H - T - 8 - 128);
        const QPainterPath path = Rounded(col, 10);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        p.drawPath(Rounded(col.translated(0, 2), 10));
        p.restore();
        Carbon(p, path, QColor(0x20, 0x28, 0x33), QColor(0x0C, 0x10, 0x15), 0.8);
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 26), 1));
        p.drawPath(Rounded(col.adjusted(0.5, 0.5, -0.5, -0.5), 10));
        QLinearGradient edge(0, col.top(), 0, col.bottom());
        edge.setColorAt(0, Alpha(th.accent, 0));
        edge.setColorAt(0.2, Alpha(th.accent, 220));
        edge.setColorAt(0.8, Alpha(th.second, premium ? 220 : 120));
        edge.setColorAt(1, Alpha(th.second, 0));
        p.setPen(QPen(QBrush(edge), 2));
        p.drawLine(QPointF(col.right() - 1, col.top() + 10), QPointF(col.right() - 1, col.bottom() - 10));
        p.restore();
        if (big) // in the small layout the start page's footer covers this corner
            SpacedText(p, QRectF(col.left(), col.bottom() - 20, col.width(), 14), QStringLiteral("ESC  CONTROL"),
                       8, 2, Alpha(colour::kInkDim, 150));
        Well(p, QRectF(2, H - 114, 186, 110), 10);
    }

    // Right column: the groove the status column sits in.
    {
        const QRectF col(W - Q, T, Q, H - B);
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 200), 4));
        p.drawPath(Rounded(col.adjusted(-3, -1, 3, 3), 10));
        p.setPen(QPen(Alpha(th.accent, 150), 1.2));
        p.drawPath(Rounded(col.adjusted(-5.5, -3, 5.5, 5.5), 12));
        p.restore();
    }

    // Bottom lip.
    {
        p.save();
        QLinearGradient line(0, 0, W, 0);
        line.setColorAt(0, Alpha(th.accent, 0));
        line.setColorAt(0.3, Alpha(th.accent, 180));
        line.setColorAt(0.7, Alpha(th.second, 180));
        line.setColorAt(1, Alpha(th.second, 0));
        p.setPen(QPen(QBrush(line), 2));
        p.drawLine(QPointF(0, H - 2), QPointF(W, H - 2));
        p.restore();
    }

    // Top bar with the product name.
    {
        const QRectF bar(0, 0, W, T);
        QLinearGradient g(bar.topLeft(), bar.bottomLeft());
        g.setColorAt(0, QColor(0x34, 0x3E, 0x4B));
        g.setColorAt(0.5, QColor(0x1E, 0x25, 0x2F));
        g.setColorAt(1, QColor(0x10, 0x14, 0x1A));
        p.fillRect(bar, g);
        p.save();
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(0, 0.5), QPointF(W, 0.5));
        QLinearGradient line(0, 0, W, 0);
        line.setColorAt(0, th.accent);
        line.setColorAt(0.45, Alpha(th.accent, 200));
        line.setColorAt(1, Alpha(th.second, 60));
        p.setPen(QPen(QBrush(line), 2));
        p.drawLine(QPointF(0, T - 1), QPointF(W, T - 1));
        // Logo: a double chevron.
        const qreal h = T * 0.56, x0 = 10, y0 = (T - h) / 2 - 0.5;
        for (int i = 0; i < 2; ++i) {
            QPainterPath v;
            const qreal x = x0 + i * h * 0.55;
            v.moveTo(x, y0);
            v.lineTo(x + h * 0.3, y0);
            v.lineTo(x + h * 0.75, y0 + h / 2);
            v.lineTo(x + h * 0.3, y0 + h);
            v.lineTo(x, y0 + h);
            v.lineTo(x + h * 0.45, y0 + h / 2);
            v.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(i == 0 ? th.accent : th.second);
            p.drawPath(v);
        }
        QFont f = Font(T * 0.55, true);
        f.setItalic(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(f);
        const qreal tx = x0 + h * 1.5 + 8;
        const QString name = QStringLiteral("VALKORAN");
        const qreal nameW = QFontMetricsF(f).horizontalAdvance(name);
        p.setPen(QColor(0, 0, 0, 180));
        p.drawText(QRectF(tx, 1, 400, T), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setPen(colour::kInk);
        p.drawText(QRectF(tx, 0, 400, T), Qt::AlignLeft | Qt::AlignVCenter, name);
        QFont f2 = Font(T * 0.5, false);
        f2.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        p.setFont(f2);
        p.setPen(th.accent);
        p.drawText(QRectF(tx + nameW + 8, 0, 400, T), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ESC LINK"));
        p.restore();
        // The tab that takes the size toggle and the close button.
        const QRectF tab(W - 62, -6, 60, T + 8);
        Well(p, tab, 6);
    }
}

// ---------------------------------------------------------------------------------
// The dial.

void PaintDial(QPainter& p, const Theme& th, int step, ZeroStep zero)
{
    const bool twelve = zero != ZeroStep::None;
    const QPointF c(175, 175);
    const bool custom = step == -1;
    const int lit = (step >= 1 && step <= 10) ? step : 0;

    // Bezel.
    QConicalGradient bezel(c, 60);
    bezel.setColorAt(0, QColor(0xB8, 0xC2, 0xCE));
    bezel.setColorAt(0.18, QColor(0x2A, 0x31, 0x3B));
    bezel.setColorAt(0.4, QColor(0x8E, 0x99, 0xA7));
    bezel.setColorAt(0.62, QColor(0x22, 0x28, 0x31));
    bezel.setColorAt(0.82, QColor(0x9C, 0xA7, 0xB4));
    bezel.setColorAt(1, QColor(0xB8, 0xC2, 0xCE));
    // The ring, its numbers and the area that answers presses share the editor's geometry.
    const qreal inner = kRingInner, outer = kRingOuter;
    const qreal faceRadius = kRingReach + 2;
    p.setPen(QPen(QColor(0, 0, 0, 220), 1.5));
    p.setBrush(bezel);
    p.drawEllipse(c, faceRadius + 7, faceRadius + 7);
    // Face.
    QPainterPath face;
    face.addEllipse(c, faceRadius, faceRadius);
    Carbon(p, face, QColor(0x24, 0x2C, 0x37), QColor(0x08, 0x0B, 0x0F), 0.7);
    {
        QRadialGradient shade(c, faceRadius);
        shade.setColorAt(0.75, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 150));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawPath(face);
    }

    // Ten segments round the dial from the bottom, clockwise, each on the angles that
    // select its step (and the twelve-value dial's step 0 across the bottom).
    for (int i = twelve ? -1 : 0; i < 10; ++i) {
        const Arc arc = RingUnitArc(i + 1, twelve);
        const qreal a0 = qRadiansToDegrees(arc.from), a1 = qRadiansToDegrees(arc.to);
        const QPainterPath seg = RingSector(c, inner, outer, a0, a1);
        const bool on = i < 0 ? zero == ZeroStep::Lit || custom : custom || i < lit;
        const QColor col = custom ? Mix(th.accent, th.light, 0.2)
                                  : i < 6 ? th.accent : Mix(th.accent, th.hot, (i - 5) / 4.0);
        if (on) {
            Glow(p, seg, col, 18);
            QRadialGradient g(c, outer);
            g.setColorAt(inner / outer, Mix(col, Qt::black, 0.35));
            g.setColorAt(0.9, col);
            g.setColorAt(1, Mix(col, Qt::white, 0.55));
            p.setPen(QPen(Mix(col, Qt::white, 0.3), 1));
            p.setBrush(g);
            p.drawPath(seg);
            if (custom) {
                p.save();
                p.setClipPath(seg);
                p.setPen(QPen(QColor(255, 255, 255, 70), 3));
                for (int k = -360; k < 360; k += 10)
                    p.drawLine(QPointF(k, 0), QPointF(k + 350, 350));
                p.restore();
            }
        } else {
            QRadialGradient g(c, outer);
            g.setColorAt(inner / outer, QColor(0x0A, 0x0D, 0x12));
            g.setColorAt(1, QColor(0x1E, 0x25, 0x2F));
            p.setPen(QPen(Alpha(col, 70), 1));
            p.setBrush(g);
            p.drawPath(seg);
        }
        // Step number outside the ring.
        const QPointF at = OnCircle(c, kRingLabel, (a0 + a1) / 2);
        p.setFont(Font(11, true));
        p.setPen(on ? colour::kInk : QColor(0x5E, 0x6A, 0x7A));
        p.drawText(QRectF(at.x() - 12, at.y() - 8, 24, 16), Qt::AlignCenter, QString::number(i + 1));
    }
    // Fine scale inside the ring: a major mark where each step begins.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i <= 10; ++i) {
        const qreal a = qRadiansToDegrees(i < 10 ? RingUnitArc(i + 1, twelve).from : RingUnitArc(10, twelve).to);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.6));
        p.drawLine(OnCircle(c, inner - 4, a), OnCircle(c, inner - 12, a));
    }
    for (int a = 6; a < 360; a += 6) {
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(OnCircle(c, inner - 4, a), OnCircle(c, inner - 8, a));
    }

    // Pointer marker at the end of the lit arc.
    if (lit > 0 || custom) {
        const qreal a = qRadiansToDegrees(RingUnitArc(custom ? 10 : lit, twelve).to);
        QPainterPath tri;
        const QPointF tip = OnCircle(c, outer + 2, a);
        tri.moveTo(tip);
        tri.lineTo(OnCircle(c, outer + 13, a - 4));
        tri.lineTo(OnCircle(c, outer + 13, a + 4));
        tri.closeSubpath();
        Glow(p, tri, th.light, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(colour::kInk);
        p.drawPath(tri);
    }

    // Hub.
    {
        QRadialGradient hub(c - QPointF(0, 30), 100);
        hub.setColorAt(0, QColor(0x2E, 0x37, 0x44));
        hub.setColorAt(1, QColor(0x0B, 0x0E, 0x13));
        p.setPen(QPen(Alpha(th.accent, custom || lit ? 200 : 90), 2));
        p.setBrush(hub);
        p.drawEllipse(c, inner - 22, inner - 22);
        Gloss(p, QRectF(c.x() - inner + 24, c.y() - inner + 24, 2 * (inner - 24), 2 * (inner - 24)), inner - 24, 28);
    }
    if (custom) {
        FitText(p, QRectF(c.x() - 70, c.y() - 26, 140, 36), QStringLiteral("CUSTOM"), 26, 14, th.light);
        SpacedText(p, QRectF(c.x() - 70, c.y() + 12, 140, 16), QStringLiteral("USER VALUE"), 9, 2, colour::kInkDim);
    } else if (lit > 0) {
        QFont f = Font(58, true);
        f.setItalic(true);
        QPainterPath num;
        const QString s = QString::number(lit);
        const qreal w = QFontMetricsF(f).horizontalAdvance(s);
        num.addText(c.x() - w / 2 - 3, c.y() + 14, f, s);
        Glow(p, num, th.accent, 12);
        p.setPen(Qt::NoPen);
        QLinearGradient ng(0, c.y() - 30, 0, c.y() + 14);
        ng.setColorAt(0, Qt::white);
        ng.setColorAt(1, th.light);
        p.setBrush(ng);
        p.drawPath(num);
        SpacedText(p, QRectF(c.x() - 60, c.y() + 22, 120, 16), QStringLiteral("STEP"), 10, 3, colour::kInkDim);
    } else {
        SpacedText(p, QRectF(c.x() - 70, c.y() - 20, 140, 24), QStringLiteral("- -"), 22, 4, QColor(0x5E, 0x6A, 0x7A));
        SpacedText(p, QRectF(c.x() - 70, c.y() + 8, 140, 16), QStringLiteral("DRAG TO SET"), 9, 1.5, colour::kInkDim);
    }
}

// ---------------------------------------------------------------------------------
// Bar segments.

QPainterPath SegmentShape(const QRectF& r)
{
    // A slanted cell: 22 wide, leaning right by 8 over its height.
    QPainterPath path;
    path.moveTo(r.left() + 9, r.top() + 2);
    path.lineTo(r.left() + 31, r.top() + 2);
    path.lineTo(r.left() + 23, r.bottom() - 2);
    path.lineTo(r.left() + 1, r.bottom() - 2);
    path.closeSubpath();
    return path;
}

void PaintSegment(QPainter& p, const QColor& col)
{
    const QRectF r(0, 0, 32, 50);
    const QPainterPath seg = SegmentShape(r);
    Glow(p, seg, col, 5, 3);
    QLinearGradient g(0, 0, 0, 50);
    g.setColorAt(0, Mix(col, Qt::white, 0.55));
    g.setColorAt(0.3, col);
    g.setColorAt(1, Mix(col, Qt::black, 0.45));
    p.setPen(QPen(Mix(col, Qt::black, 0.6), 1));
    p.setBrush(g);
    p.drawPath(seg);
    QPainterPath gloss;
    gloss.moveTo(10, 3.5);
    gloss.lineTo(29.5, 3.5);
    gloss.lineTo(26.5, 20);
    gloss.lineTo(6.5, 20);
    gloss.closeSubpath();
    QLinearGradient gg(0, 3, 0, 20);
    gg.setColorAt(0, QColor(255, 255, 255, 120));
    gg.setColorAt(1, QColor(255, 255, 255, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(gg);
    p.drawPath(gloss);
}

void PaintCustomSegment(QPainter& p, const Theme& th)
{
    // The whole bar in one piece (where the ten cells would be), striped, then a badge.
    QPainterPath bar;
    bar.moveTo(17, 8);
    bar.lineTo(262, 8);
    bar.lineTo(254, 54);
    bar.lineTo(9, 54);
    bar.closeSubpath();
    Glow(p, bar, th.accent, 10);
    QLinearGradient g(0, 8, 0, 54);
    g.setColorAt(0, Mix(th.accent, Qt::white, 0.45));
    g.setColorAt(0.35, th.accent);
    g.setColorAt(1, Mix(th.accent, Qt::black, 0.45));
    p.setPen(QPen(Mix(th.accent, Qt::white, 0.35), 1));
    p.setBrush(g);
    p.drawPath(bar);
    p.save();
    p.setClipPath(bar);
    p.setPen(QPen(QColor(0, 0, 0, 55), 6));
    for (int x = -40; x < 300; x += 16) p.drawLine(QPointF(x + 46, 8), QPointF(x, 56));
    p.restore();
    Gloss(p, QRectF(14, 8, 246, 46), 2, 60);
    FitText(p, QRectF(20, 8, 230, 46), QStringLiteral("CUSTOM"), 30, 14, colour::kInk);

    // Badge at the end.
    const QRectF badge(274, 10, 44, 44);
    QPainterPath circle;
    circle.addEllipse(badge);
    Glow(p, circle, th.accent, 8);
    QRadialGradient bg(badge.center() - QPointF(6, 8), 30);
    bg.setColorAt(0, QColor(0x3A, 0x44, 0x52));
    bg.setColorAt(1, QColor(0x0E, 0x12, 0x18));
    p.setPen(QPen(th.accent, 2));
    p.setBrush(bg);
    p.drawEllipse(badge);
    Icon(p, 1004, badge.adjusted(9, 9, -9, -9), colour::kInk, th.accent);
}

// ---------------------------------------------------------------------------------
// Page backdrops and frames (one per family: standard, or Pro and hybrid together).

void PaintPageBackground(QPainter& p, const Theme& th, bool premium, Style style)
{
    const QRectF r(0, 0, 354, 382);
    const QPainterPath body = Rounded(r.adjusted(1, 1, -1, -1), 16);
    Carbon(p, body, QColor(0x18, 0x1F, 0x29), QColor(0x06, 0x08, 0x0C), 0.75);
    p.save();
    p.setClipPath(body);
    if (style == Style::Ring) {
        const QPointF c(177, 191);
        QRadialGradient glow(c, 200);
        glow.setColorAt(0, Alpha(th.accent, 60));
        glow.setColorAt(0.6, Alpha(th.accent, 18));
        glow.setColorAt(1, Alpha(th.accent, 0));
        p.fillRect(r, glow);
        p.setBrush(Qt::NoBrush);
        for (qreal rad : {120.0, 150.0, 182.0}) {
            p.setPen(QPen(QColor(255, 255, 255, 18), 1));
            p.drawEllipse(c, rad, rad);
        }
        for (int a = 0; a < 360; a += 5) {
            const bool major = a % 30 == 0;
            p.setPen(QPen(major ? Alpha(th.accent, 90) : QColor(255, 255, 255, 30), major ? 2 : 1));
            p.drawLine(OnCircle(c, 178, a), OnCircle(c, major ? 196 : 188, a));
        }
    } else {
        // A glowing lane for the bar and the empty cells it fills.
        QLinearGradient lane(0, 170, 0, 300);
        lane.setColorAt(0, Alpha(th.accent, 0));
        lane.setColorAt(0.5, Alpha(th.accent, 50));
        lane.setColorAt(1, Alpha(th.accent, 0));
        p.fillRect(QRectF(0, 170, 354, 130), lane);
        p.setPen(QPen(QColor(255, 255, 255, 12), 1));
        for (int x = 6; x < 354; x += 24) p.drawLine(QPointF(x, 0), QPointF(x, 382));
        for (int y = 10; y < 382; y += 24) p.drawLine(QPointF(0, y), QPointF(354, y));
        // A rising power curve in the upper part.
        QPainterPath curve;
        curve.moveTo(24, 92);
        curve.cubicTo(130, 90, 220, 70, 330, 18);
        Glow(p, curve, Alpha(th.accent, 160), 8, 4);
        p.setPen(QPen(Alpha(th.light, 90), 1.5));
        p.drawPath(curve);
        for (int i = 0; i < 10; ++i) {
            const QRectF cell(54 + 24 * i, 210, 32, 50);
            QPainterPath s = SegmentShape(cell);
            p.setPen(QPen(Alpha(i < 7 ? th.accent : th.hot, 90), 1));
            p.setBrush(QColor(0x05, 0x07, 0x0A, 200));
            p.drawPath(s);
            p.setFont(Font(10, true));
            p.setPen(QColor(0x7A, 0x86, 0x96));
            p.drawText(QRectF(54 + 24 * i + 2, 262, 24, 14), Qt::AlignCenter, QString::number(i + 1));
        }
        p.setFont(Font(10, true));
        p.setPen(QColor(0x8A, 0x96, 0xA6));
        p.drawText(QRectF(48, 186, 60, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MIN"));
        p.drawText(QRectF(248, 186, 60, 14), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("MAX"));
    }
    // Livery stripes in the lower corners.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        QPainterPath s;
        const qreal x = -30 + i * 14;
        s.moveTo(x, 382);
        s.lineTo(x + 8, 382);
        s.lineTo(x + 70, 320);
        s.lineTo(x + 62, 320);
        s.closeSubpath();
        p.setBrush(Alpha(i == 1 && premium ? th.second : th.accent, 70 - i * 15));
        p.drawPath(s);
        p.drawPath(QTransform(-1, 0, 0, 1, 354, 0).map(s));
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawPath(Rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 16));
}

void PaintFrame(QPainter& p, const Theme& th, bool premium, Style style)
{
    const QRectF r(0, 0, 354, 382);
    // Metal rim.
    QLinearGradient metal(0, 0, 354, 382);
    metal.setColorAt(0, QColor(0xC8, 0xD1, 0xDB));
    metal.setColorAt(0.3, QColor(0x4A, 0x55, 0x63));
    metal.setColorAt(0.55, QColor(0x9A, 0xA5, 0xB2));
    metal.setColorAt(1, QColor(0x2A, 0x31, 0x3B));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 200), 6));
    p.drawPath(Rounded(r.adjusted(3, 3, -3, -3), 16));
    p.setPen(QPen(QBrush(metal), 4));
    p.drawPath(Rounded(r.adjusted(3, 3, -3, -3), 16));
    p.setPen(QPen(Alpha(th.accent, 200), 1.2));
    p.drawPath(Rounded(r.adjusted(7, 7, -7, -7), 12));
    if (premium) {
        p.setPen(QPen(Alpha(th.second, 160), 1));
        p.drawPath(Rounded(r.adjusted(9.5, 9.5, -9.5, -9.5), 10));
    }

    // Corner brackets with a glow.
    const qreal L = 34;
    QPainterPath brackets;
    auto bracket = [&](QPointF c, qreal sx, qreal sy) {
        brackets.moveTo(c + QPointF(sx * L, 0));
        brackets.lineTo(c);
        brackets.lineTo(c + QPointF(0, sy * L));
    };
    bracket({12, 12}, 1, 1);
    bracket({342, 12}, -1, 1);
    bracket({12, 370}, 1, -1);
    bracket({342, 370}, -1, -1);
    Glow(p, brackets, th.accent, 10);
    p.setPen(QPen(th.light, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(brackets);

    // Top and bottom notches (the page arrows sit by them).
    for (bool topSide : {true, false}) {
        const qreal y = topSide ? 0 : 368;
        const QRectF notch(117, y, 120, 14);
        QPainterPath n = Chamfered(notch, 6);
        QLinearGradient g(notch.topLeft(), notch.bottomLeft());
        g.setColorAt(0, QColor(0x3C, 0x46, 0x54));
        g.setColorAt(1, QColor(0x12, 0x17, 0x1E));
        p.setPen(QPen(Alpha(th.accent, 180), 1));
        p.setBrush(g);
        p.drawPath(n);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            p.setBrush(i == 2 ? th.accent : QColor(255, 255, 255, 60));
            p.drawEllipse(QPointF(161 + i * 8, y + 7), 1.8, 1.8);
        }
    }

    if (style == Style::Ring) {
        // A broken bezel round the dial.
        const QPointF c(177, 191);
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 4; ++k) {
            const qreal a = 45 + 90 * k;
            QPainterPath arc = RingSector(c, 170, 174, a - 16, a + 16);
            p.setPen(Qt::NoPen);
            p.setBrush(Alpha(k % 2 && premium ? th.second : th.accent, 200));
            p.drawPath(arc);
        }
        // Side rails.
        p.setPen(QPen(QColor(255, 255, 255, 80), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(14, 176 + i * 10), QPointF(22, 176 + i * 10));
            p.drawLine(QPointF(332, 176 + i * 10), QPointF(340, 176 + i * 10));
        }
    } else {
        // The housing round the bar.
        const QRectF housing(40, 200, 276, 84);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 200), 5));
        p.drawPath(Chamfered(housing, 12));
        p.setPen(QPen(QBrush(metal), 3));
        p.drawPath(Chamfered(housing, 12));
        p.setPen(QPen(Alpha(th.accent, 170), 1));
        p.drawPath(Chamfered(housing.adjusted(4, 4, -4, -4), 9));
        // Rivets.
        for (QPointF c : {QPointF(50, 210), QPointF(306, 210), QPointF(50, 274), QPointF(306, 274)})
            Screw(p, c, 3.2);
        // Side rails.
        p.setPen(QPen(QColor(255, 255, 255, 80), 2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(14, 232 + i * 10), QPointF(30, 232 + i * 10));
            p.drawLine(QPointF(326, 232 + i * 10), QPointF(340, 232 + i * 10));
        }
    }
}

// ---------------------------------------------------------------------------------
// Plates with text.

void PaintTitle(QPainter& p, const Theme& th, int slot, const QString& text, int width)
{
    const QRectF r(2, 5, width - 4, 50);
    const QPainterPath body = Chamfered(r, 14);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 130));
    p.drawPath(Chamfered(r.translated(0, 2), 14));
    p.restore();
    Carbon(p, body, QColor(0x2E, 0x37, 0x44), QColor(0x0C, 0x10, 0x15), 0.7);
    Gloss(p, r, 4, 40);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Alpha(th.accent, 200), 1.2));
    p.drawPath(body);
    p.restore();

    // Slot badge: a slanted accent block.
    QPainterPath badge;
    badge.moveTo(10, 12);
    badge.lineTo(78, 12);
    badge.lineTo(68, 48);
    badge.lineTo(10, 48);
    badge.closeSubpath();
    QLinearGradient bg(0, 12, 0, 48);
    bg.setColorAt(0, Mix(th.accent, Qt::white, 0.35));
    bg.setColorAt(0.5, th.accent);
    bg.setColorAt(1, th.deep);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(badge);
    const QString num = slot >= 1 && slot <= 14 ? QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'))
                                                : QStringLiteral("--");
    QFont f = Font(24, true);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(QColor(0x0A, 0x0D, 0x12));
    p.drawText(QRectF(10, 12, 62, 36), Qt::AlignCenter, num);

    // Chevrons at the right end.
    for (int i = 0; i < 3; ++i) {
        QPainterPath v;
        const qreal x = width - 44 + i * 10;
        v.moveTo(x, 19);
        v.lineTo(x + 7, 30);
        v.lineTo(x, 41);
        p.setPen(QPen(Alpha(th.accent, 110 + i * 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
    }
    FitText(p, QRectF(86, 8, width - 136, 44), text.isEmpty() ? QStringLiteral("-") : text, 24, 12, colour::kInk,
            Qt::AlignLeft | Qt::AlignVCenter, true, true, 1);
    QLinearGradient ul(86, 0, width - 68, 0);
    ul.setColorAt(0, th.accent);
    ul.setColorAt(1, Alpha(th.accent, 0));
    p.setPen(QPen(QBrush(ul), 2));
    p.drawLine(QPointF(86, 49), QPointF(width - 68, 49));
}

void PaintValue(QPainter& p, const Theme& th, const QString& text)
{
    const QRectF r(2, 2, 212, 72);
    GlossyPlate(p, r, 12, th.accent, false, 0.85);
    const QRectF lcd(10, 10, 196, 56);
    Well(p, lcd, 8);
    p.save();
    p.setClipPath(Rounded(lcd, 8));
    QRadialGradient glow(lcd.center(), lcd.width() * 0.6);
    glow.setColorAt(0, Alpha(th.accent, 60));
    glow.setColorAt(1, Alpha(th.accent, 0));
    p.fillRect(lcd, glow);
    p.setPen(QPen(QColor(255, 255, 255, 10), 1));
    for (qreal y = lcd.top() + 1.5; y < lcd.bottom(); y += 3) p.drawLine(QPointF(lcd.left(), y), QPointF(lcd.right(), y));
    p.restore();
    p.setPen(QPen(Alpha(th.accent, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(lcd.adjusted(0.5, 0.5, -0.5, -0.5), 8));
    if (text.isEmpty()) {
        SpacedText(p, lcd, QStringLiteral("- - -"), 20, 4, QColor(0x5E, 0x6A, 0x7A));
        return;
    }
    FitText(p, lcd.adjusted(6, 3, -6, -3), text, 28, 11, th.light);
}

// A side or page button: `drawIcon` paints into the icon box.
template <class IconFn>
void PaintButton(QPainter& p, QSize size, const Theme& th, bool hover, const QString& text, bool stripe,
                 qreal textScale, IconFn&& drawIcon)
{
    const qreal w = size.width(), h = size.height();
    const qreal margin = hover ? std::min<qreal>(3, h * 0.08) : 1.5;
    const QRectF r(margin, margin, w - 2 * margin, h - 2 * margin);
    const qreal radius = std::min<qreal>(9, h / 4);
    GlossyPlate(p, r, radius, th.accent, hover, 0.45);
    if (stripe && w >= 1.7 * h) { // accent stripe along the left edge
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? Mix(th.accent, Qt::white, 0.3) : th.accent);
        p.drawRoundedRect(QRectF(r.left() + 4, r.top() + h * 0.2, 3, r.height() - h * 0.4), 1.5, 1.5);
        p.restore();
    }
    const QColor ink = hover ? QColor(Qt::white) : colour::kInk;
    if (w >= 1.7 * h) {
        const qreal s = std::min(h * 0.56, w * 0.3);
        const QRectF iconBox(r.left() + (stripe ? 14 : 8), (h - s) / 2, s, s);
        drawIcon(iconBox, ink);
        FitText(p, QRectF(iconBox.right() + 10, r.top() + 2, r.right() - iconBox.right() - 16, r.height() - 4), text,
                std::max<qreal>(9, h * textScale), 7, ink, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        const qreal s = std::min(h * 0.46, w * 0.5);
        const QRectF iconBox((w - s) / 2, r.top() + h * 0.1, s, s);
        drawIcon(iconBox, ink);
        FitText(p, QRectF(r.left() + 8, iconBox.bottom() + 2, r.width() - 12, r.bottom() - iconBox.bottom() - 4), text,
                std::max<qreal>(9, h * 0.2), 7, ink);
    }
}

QString SideLabel(int id) { return SideButtonCaption(id); }

} // namespace

QString SideButtonCaption(int id)
{
    switch (id) {
    case 1003: return QStringLiteral("Home");
    case 1004: return QStringLiteral("Settings");
    case 1005: return QStringLiteral("Send");
    case 1006: return QStringLiteral("Read");
    case 1007: return QStringLiteral("Defaults");
    case 1008: return QStringLiteral("Rotation");
    case 1009: return QStringLiteral("Firmware");
    case 1010: return QStringLiteral("Team");
    case 1011: return QStringLiteral("Dial / Bar");
    case 1150: return QStringLiteral("Save Setup");
    case 1151: return QStringLiteral("Load Setup");
    default: return {};
    }
}

namespace {

struct CaptionText {
    QString main, sub;
};

bool CaptionOf(int modelClass, CaptionText& out)
{
    switch (modelClass) {
    case 1: out = {QStringLiteral("MODIFIED"), QStringLiteral("MOD1")}; return true;
    case 2: out = {QStringLiteral("DRIFT"), QStringLiteral("DRIFT EDITION")}; return true;
    case 3: out = {QStringLiteral("STOCK CLASS"), QStringLiteral("CLUB RACING")}; return true;
    case 4: out = {QStringLiteral("MODIFIED"), QStringLiteral("MOD2")}; return true;
    case 5: out = {QStringLiteral("MODIFIED"), QStringLiteral("MOD3")}; return true;
    case 6: out = {QStringLiteral("HYBRID BOOST"), QStringLiteral("STOCK HYBRID")}; return true;
    case 7: out = {QStringLiteral("ROCK CRAWLER"), QStringLiteral("CRAWL")}; return true;
    case 10: out = {QStringLiteral("MODIFIED"), QStringLiteral("MOD X")}; return true;
    default: return false;
    }
}

void PaintCaption(QPainter& p, const Theme& th, const CaptionText& t)
{
    const QRectF r(2, 10, 368, 90);
    const QPainterPath body = Chamfered(r, 18);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawPath(Chamfered(r.translated(0, 3), 18));
    p.restore();
    Glow(p, body, th.accent, 10, 4);
    Carbon(p, body, QColor(0x2A, 0x33, 0x40), QColor(0x0A, 0x0D, 0x12), 0.8);
    Gloss(p, r, 6, 36);
    p.save();
    p.setClipPath(body);
    // Speed stripes at the right.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QPainterPath s;
        const qreal x = 292 + i * 16;
        s.moveTo(x + 30, 10);
        s.lineTo(x + 40, 10);
        s.lineTo(x + 10, 100);
        s.lineTo(x, 100);
        s.closeSubpath();
        p.setBrush(Alpha(i % 2 ? th.second : th.accent, 150 - i * 25));
        p.drawPath(s);
    }
    // Accent wedge at the left.
    QPainterPath wedge;
    wedge.moveTo(2, 10);
    wedge.lineTo(24, 10);
    wedge.lineTo(10, 100);
    wedge.lineTo(2, 100);
    wedge.closeSubpath();
    QLinearGradient wg(0, 10, 0, 100);
    wg.setColorAt(0, Mix(th.accent, Qt::white, 0.3));
    wg.setColorAt(1, th.deep);
    p.setBrush(wg);
    p.drawPath(wedge);
    p.restore();
    p.setPen(QPen(Alpha(th.accent, 220), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);

    QFont f = Font(40, true);
    f.setItalic(true);
    const QRectF mainBox(34, 16, 262, 50);
    for (int px = 40; px >= 14; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(t.main) <= mainBox.width()) break;
    }
    QPainterPath word;
    const QFontMetricsF fm(f);
    word.addText(mainBox.left(), mainBox.center().y() + fm.capHeight() / 2, f, t.main);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 180));
    p.drawPath(word.translated(1.5, 2));
    QLinearGradient tg(0, mainBox.top() + 8, 0, mainBox.bottom() - 8);
    tg.setColorAt(0, Qt::white);
    tg.setColorAt(1, QColor(0xC8, 0xD2, 0xDE));
    p.setBrush(tg);
    p.drawPath(word);
    SpacedText(p, QRectF(36, 66, 260, 24), t.sub, 15, 3, th.accent, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

// ---------------------------------------------------------------------------------

template <class Paint>
QPixmap Pictures::cached(const QString& key, QSize size, Paint&& paint) const
{
    if (const auto it = cache_.constFind(key); it != cache_.cend()) return *it;
    QImage img = Canvas(size.expandedTo(QSize(1, 1)));
    {
        QPainter p(&img);
        Prepare(p);
        paint(p);
    }
    QPixmap pm = QPixmap::fromImage(img);
    cache_.insert(key, pm);
    return pm;
}

QPixmap Pictures::background(Layout layout, bool hybridOrPro) const
{
    const bool big = layout == Layout::Big;
    const QSize size = big ? QSize(1024, 768) : QSize(800, 600);
    return cached(QStringLiteral("bg/%1/%2").arg(big).arg(hybridOrPro), size, [&](QPainter& p) {
        PaintBackground(p, size.width(), size.height(), big, hybridOrPro);
    });
}

QPixmap Pictures::connect() const
{
    return cached(QStringLiteral("connect"), {280, 312}, [](QPainter& p) { art::PaintConnect(p); });
}

QImage Pictures::appIcon(int size) const
{
    QImage img = Canvas({size, size});
    QPainter p(&img);
    Prepare(p);
    p.scale(size / 256.0, size / 256.0);
    art::PaintAppIcon(p);
    return img;
}

QPixmap Pictures::model(int modelClass) const
{
    art::EscKind kind;
    switch (modelClass) {
    case 2: kind = art::EscKind::Drift; break;
    case 3:
    case 6: kind = art::EscKind::Stock; break;
    case 1:
    case 4:
    case 5:
    case 10: kind = art::EscKind::Modified; break;
    case 7: kind = art::EscKind::Crawler; break;
    default: return connect();
    }
    return cached(QStringLiteral("model/%1").arg(static_cast<int>(kind)), {280, 312},
                  [&](QPainter& p) { art::PaintModel(p, kind); });
}

QPixmap Pictures::caption(int modelClass) const
{
    CaptionText t;
    if (!CaptionOf(modelClass, t)) return {};
    const Theme th = ThemeOf(modelClass == kHybridClass ? ImageSet::Hybrid : ImageSet::Standard);
    return cached(QStringLiteral("caption/%1").arg(modelClass), {372, 110},
                  [&](QPainter& p) { PaintCaption(p, th, t); });
}

QPixmap Pictures::bottomFrame() const
{
    return cached(QStringLiteral("bottomFrame"), {417, 38}, [](QPainter& p) {
        const Theme th = ThemeOf(ImageSet::Standard);
        const QRectF r(1, 2, 415, 34);
        const QPainterPath body = Chamfered(r, 10);
        Carbon(p, body, QColor(0x2A, 0x33, 0x40), QColor(0x0C, 0x10, 0x15), 0.8);
        Gloss(p, r, 4, 34);
        p.setPen(QPen(QColor(0x5A, 0x66, 0x76), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(body);
        const QRectF well(24, 10, 369, 18);
        Well(p, well, 9);
        p.setPen(QPen(QColor(255, 255, 255, 26), 1));
        for (qreal x = well.left() + 12; x < well.right() - 8; x += 12)
            p.drawLine(QPointF(x, well.top() + 5), QPointF(x, well.bottom() - 5));
        for (bool left : {true, false}) {
            QPainterPath v;
            const qreal x = left ? 8 : 409;
            const qreal s = left ? 1 : -1;
            v.moveTo(x, 12);
            v.lineTo(x + s * 9, 19);
            v.lineTo(x, 26);
            v.closeSubpath();
            Glow(p, v, th.accent, 6, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(th.accent);
            p.drawPath(v);
        }
        QLinearGradient line(40, 0, 377, 0);
        line.setColorAt(0, Alpha(th.accent, 0));
        line.setColorAt(0.5, th.accent);
        line.setColorAt(1, Alpha(th.accent, 0));
        p.setPen(QPen(QBrush(line), 2));
        p.drawLine(QPointF(40, 35), QPointF(377, 35));
    });
}

QPixmap Pictures::footer() const
{
    return cached(QStringLiteral("footer"), {542, 68}, [](QPainter& p) {
        const Theme th = ThemeOf(ImageSet::Standard);
        const QRectF r(2, 4, 538, 60);
        const QPainterPath body = Chamfered(r, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawPath(Chamfered(r.translated(0, 2), 14));
        Carbon(p, body, QColor(0x26, 0x2F, 0x3B), QColor(0x0A, 0x0D, 0x12), 0.8);
        Gloss(p, r, 4, 30);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Alpha(th.accent, 170), 1.2));
        p.drawPath(body);
        const QString steps[3] = {QStringLiteral("Plug the USB bridge into the computer"),
                                  QStringLiteral("Connect the ESC lead to the bridge"),
                                  QStringLiteral("Switch the ESC on")};
        for (int i = 0; i < 3; ++i) {
            const qreal x = 14 + i * 176;
            const QPointF c(x + 16, 34);
            QPainterPath disc;
            disc.addEllipse(c, 13, 13);
            Glow(p, disc, th.accent, 6, 3);
            QRadialGradient g(c - QPointF(4, 5), 18);
            g.setColorAt(0, Mix(th.accent, Qt::white, 0.4));
            g.setColorAt(1, th.deep);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawPath(disc);
            p.setFont(Font(15, true));
            p.setPen(QColor(0x0A, 0x0D, 0x12));
            p.drawText(QRectF(c.x() - 13, c.y() - 13, 26, 26), Qt::AlignCenter, QString::number(i + 1));
            FitText(p, QRectF(x + 36, 12, 130, 44), steps[i], 13, 9, colour::kInk, Qt::AlignLeft | Qt::AlignVCenter);
            if (i < 2) {
                p.setPen(QPen(QColor(255, 255, 255, 40), 1));
                p.drawLine(QPointF(x + 170, 16), QPointF(x + 170, 52));
            }
        }
    });
}

QPixmap Pictures::linkIndicator(bool present) const
{
    return cached(QStringLiteral("link/%1").arg(present), {182, 106}, [&](QPainter& p) {
        const QColor col = present ? colour::kGood : colour::kBad;
        const QRectF r(2, 2, 178, 102);
        GlossyPlate(p, r, 10, col, false, 0.8);
        Led(p, QPointF(24, 30), 8, col);
        FitText(p, QRectF(42, 10, 132, 26), present ? QStringLiteral("ESC LINKED") : QStringLiteral("NO ANSWER"),
                17, 10, colour::kInk, Qt::AlignLeft | Qt::AlignVCenter);
        FitText(p, QRectF(42, 34, 132, 16),
                present ? QStringLiteral("Settings ready") : QStringLiteral("ESC not answering"), 11, 8,
                present ? Mix(col, Qt::white, 0.4) : Mix(col, Qt::white, 0.3), Qt::AlignLeft | Qt::AlignVCenter,
                false);
        // Bridge, cable, ESC.
        const QRectF usb(14, 62, 38, 28), esc(130, 60, 38, 32);
        for (const QRectF& box : {usb, esc}) {
            QLinearGradient g(box.topLeft(), box.bottomLeft());
            g.setColorAt(0, QColor(0x3A, 0x44, 0x52));
            g.setColorAt(1, QColor(0x12, 0x16, 0x1C));
            p.setPen(QPen(QColor(0x6A, 0x76, 0x86), 1));
            p.setBrush(g);
            p.drawRoundedRect(box, 4, 4);
        }
        SpacedText(p, usb, QStringLiteral("USB"), 9, 0.5, colour::kInk);
        SpacedText(p, esc, QStringLiteral("ESC"), 9, 0.5, colour::kInk);
        const qreal y = 76;
        if (present) {
            QPainterPath cable;
            cable.moveTo(usb.right(), y);
            cable.lineTo(esc.left(), y);
            Glow(p, cable, col, 10);
            p.setPen(QPen(col, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(cable);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(usb.right() + 14 + i * 18, y), 2, 2);
        } else {
            p.setPen(QPen(QColor(0x6A, 0x76, 0x86), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(usb.right(), y), QPointF(80, y));
            p.drawLine(QPointF(102, y), QPointF(esc.left(), y));
            QPainterPath x;
            x.moveTo(85, y - 6);
            x.lineTo(97, y + 6);
            x.moveTo(97, y - 6);
            x.lineTo(85, y + 6);
            Glow(p, x, col, 8);
            p.setPen(QPen(col, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(x);
        }
    });
}

QPixmap Pictures::statusColumn(QSize size) const
{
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
        QLinearGradient foot(0, 0, r.width(), 0);
        foot.setColorAt(0, Alpha(ThemeOf(ImageSet::Standard).accent, 160));
        foot.setColorAt(0.5, Alpha(ThemeOf(ImageSet::Pro).accent, 160));
        foot.setColorAt(1, Alpha(ThemeOf(ImageSet::Hybrid).accent, 160));
        p.setPen(QPen(QBrush(foot), 1));
        p.drawLine(QPointF(8, r.height() - 1.5), QPointF(r.width() - 8, r.height() - 1.5));
    });
}

QPixmap Pictures::dial(ImageSet set, int step, ZeroStep zero) const
{
    const int normal = step == -1 ? -1 : (step >= 1 && step <= 10 ? step : 0);
    return cached(QStringLiteral("dial/%1/%2/%3").arg(SetKey(set)).arg(normal).arg(static_cast<int>(zero)), {350, 350},
                  [&](QPainter& p) { PaintDial(p, ThemeOf(set), normal, zero); });
}

QPixmap Pictures::zeroCell(ImageSet set, bool lit) const
{
    return cached(QStringLiteral("zerocell/%1/%2").arg(SetKey(set)).arg(lit), {32, 66}, [&](QPainter& p) {
        const Theme th = ThemeOf(set);
        if (lit) {
            PaintSegment(p, th.accent);
        } else {
            p.setPen(QPen(Alpha(th.accent, 90), 1));
            p.setBrush(QColor(0x05, 0x07, 0x0A, 200));
            p.drawPath(SegmentShape(QRectF(0, 0, 32, 50)));
        }
        p.setFont(Font(10, true));
        p.setPen(QColor(0x7A, 0x86, 0x96));
        p.drawText(QRectF(2, 52, 24, 14), Qt::AlignCenter, QStringLiteral("0"));
    });
}

QPixmap Pictures::segment(ImageSet set, Segment kind) const
{
    const Theme th = ThemeOf(set);
    const QSize size = kind == Segment::Custom ? QSize(328, 80) : QSize(32, 50);
    return cached(QStringLiteral("segment/%1/%2").arg(SetKey(set)).arg(static_cast<int>(kind)), size,
                  [&](QPainter& p) {
                      if (kind == Segment::Custom)
                          PaintCustomSegment(p, th);
                      else
                          PaintSegment(p, kind == Segment::High ? th.hot : th.accent);
                  });
}

QPixmap Pictures::pageBackground(ImageSet set, Style style) const
{
    const bool premium = Premium(set);
    return cached(QStringLiteral("pagebg/%1/%2").arg(premium).arg(static_cast<int>(style)), {354, 382},
                  [&](QPainter& p) { PaintPageBackground(p, FamilyTheme(premium), premium, style); });
}

QPixmap Pictures::frame(ImageSet set, Style style) const
{
    const bool premium = Premium(set);
    return cached(QStringLiteral("frame/%1/%2").arg(premium).arg(static_cast<int>(style)), {354, 382},
                  [&](QPainter& p) { PaintFrame(p, FamilyTheme(premium), premium, style); });
}

QPixmap Pictures::title(ImageSet set, int slot, int modelClass, int width) const
{
    const QString text = Q(SummaryRowLabel(slot, modelClass));
    return cached(QStringLiteral("title/%1/%2/%3/%4").arg(SetKey(set)).arg(slot).arg(text).arg(width), {width, 60},
                  [&](QPainter& p) { PaintTitle(p, ThemeOf(set), slot, text, width); });
}

QPixmap Pictures::value(ImageSet set, int slot, int index, int modelClass) const
{
    const QString text = Q(ValueLabel(slot, index, modelClass));
    return cached(QStringLiteral("value/%1/%2").arg(SetKey(set)).arg(text), {216, 78},
                  [&](QPainter& p) { PaintValue(p, ThemeOf(set), text); });
}

QPixmap Pictures::navArrow(bool next, bool hover) const
{
    return cached(QStringLiteral("nav/%1/%2").arg(next).arg(hover), {90, 20}, [&](QPainter& p) {
        const QColor glow(0x8F, 0xE8, 0xFF);
        const QRectF r(2, 2, 86, 16);
        const QPainterPath body = Rounded(r, 8);
        if (hover) Glow(p, body, glow, 6, 3);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, hover ? QColor(0x46, 0x54, 0x66) : QColor(0x30, 0x3A, 0x47));
        g.setColorAt(1, hover ? QColor(0x1A, 0x21, 0x2B) : QColor(0x0E, 0x12, 0x18));
        p.setPen(QPen(hover ? glow : QColor(0x6A, 0x78, 0x8A), 1));
        p.setBrush(g);
        p.drawPath(body);
        Gloss(p, r, 8, 50);
        const QColor ink = hover ? QColor(Qt::white) : QColor(0xC9, 0xD6, 0xE3);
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
        p.drawText(QRectF(6, 2, 26, 16), Qt::AlignCenter, next ? QStringLiteral("NEXT") : QStringLiteral("PREV"));
    });
}

QPixmap Pictures::sideButton(ImageSet set, int id, bool hover, QSize size) const
{
    size = size.expandedTo(QSize(8, 8));
    return cached(QStringLiteral("side/%1/%2/%3/%4x%5")
                      .arg(SetKey(set)).arg(id).arg(hover).arg(size.width()).arg(size.height()),
                  size, [&](QPainter& p) {
                      const Theme th = ThemeOf(set);
                      PaintButton(p, size, th, hover, SideLabel(id), true, 0.36,
                                  [&](const QRectF& box, const QColor& ink) {
                          Icon(p, id, box, ink, hover ? Mix(th.accent, Qt::white, 0.25) : th.accent);
                      });
                  });
}

QPixmap Pictures::pageButton(ImageSet set, int slot, int modelClass, bool hover, QSize size) const
{
    size = size.expandedTo(QSize(8, 8));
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
                          Q_UNUSED(ink);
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
    return cached(QStringLiteral("custom/%1x%2").arg(size.width()).arg(size.height()), size, [size](QPainter& p) {
        const QColor steel(0xC9, 0xD6, 0xE3);
        const qreal w = size.width(), h = size.height();
        const QRectF r(2, 2, w - 4, h - 4);
        GlossyPlate(p, r, std::min(10.0, h / 4), steel, false, 0.7);
        // The three set colours as a small stack: custom works in every set.
        const ImageSet sets[3] = {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid};
        const qreal bar = h * 0.45;
        for (int i = 0; i < 3; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeOf(sets[i]).accent);
            p.drawRoundedRect(QRectF(h * 0.27 + i * 5, (h - bar) / 2, 3.5, bar), 1.5, 1.5);
        }
        const qreal icon = h * 0.5;
        const qreal iconX = h * 0.27 + 18;
        Icon(p, 1004, QRectF(iconX, (h - icon) / 2, icon, icon), colour::kInk, steel);
        const QRectF text(iconX + icon + 4, 2, w - iconX - icon - 10, h - 4);
        FitText(p, text, QStringLiteral("CUSTOM"), 15, 8, colour::kInk, Qt::AlignLeft | Qt::AlignVCenter);
    });
}

QPixmap Pictures::windowButton(bool close, bool hover) const
{
    return cached(QStringLiteral("win/%1/%2").arg(close).arg(hover), {24, 24}, [&](QPainter& p) {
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
                const qreal rr = 6 + i * 5;
                p.setPen(QPen(tone, 2, Qt::SolidLine, Qt::RoundCap));
                p.drawArc(QRectF(22 - rr, 20 - rr, 2 * rr, 2 * rr), -45 * 16, 90 * 16);
            }
        } else {
            p.setPen(QPen(tone, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(26, 15), QPointF(34, 25));
            p.drawLine(QPointF(34, 15), QPointF(26, 25));
        }
        SpacedText(p, QRectF(36, 2, 30, 36), playing ? QStringLiteral("ON") : QStringLiteral("OFF"), 11, 0.5,
                   playing ? colour::kInk : colour::kInkDim);
    });
}

QPixmap Pictures::statusBar() const
{
    return cached(QStringLiteral("statusBar"), {106, 26}, [](QPainter& p) {
        // Light, so the black row labels read well on it; a steel notch suits every set.
        const QRectF r(0.5, 1.5, 105, 23);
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
        p.drawRect(QRectF(0, 1.5, 3, 23));
        p.setBrush(QColor(255, 255, 255, 120));
        p.drawRect(QRectF(4, 2.5, 96, 9));
    });
}

QImage Pictures::scrollBackground(QSize size) const
{
    size = size.expandedTo(QSize(4, 4));
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // No antialiasing: the mask is pixel-exact, black is cut away.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(243, 243, 243));
    const qreal radius = std::min<qreal>(12, std::min(size.width(), size.height()) / 4.0);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return img;
}

std::string WindLabel(int index)
{
    if (index < 1 || index > static_cast<int>(kWindCodes.size())) return {};
    const int code = kWindCodes[index - 1];
    return std::to_string(code / 2) + (code % 2 ? ".5T" : ".0T");
}

QPixmap Pictures::recommendation(int index) const
{
    if (index < 0 || index > 33) index = 0;
    return cached(QStringLiteral("rec/%1").arg(index), {130, 19}, [&](QPainter& p) {
        const QColor active(0x9B, 0xE2, 0x2D), maximum(0xFF, 0xB3, 0x1A);
        const QColor tone = index >= 25 ? maximum : index >= 17 ? active : QColor(0xC9, 0xD6, 0xE3);
        const QRectF r(0.5, 0.5, 129, 18);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x2E, 0x37, 0x44));
        g.setColorAt(1, QColor(0x0E, 0x12, 0x18));
        p.setPen(QPen(Alpha(tone, index == 0 ? 60 : 140), 1));
        p.setBrush(g);
        p.drawRoundedRect(r, 4, 4);
        Gloss(p, r, 4, 34);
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
        const int value = isMax ? index - 24 : index - 16;
        const int cells = isMax ? 9 : 8;
        p.setFont(Font(13, true));
        p.setPen(QColor(0, 0, 0, 160));
        p.drawText(QRectF(4, 1, 24, 19), Qt::AlignCenter, QString::number(value));
        p.setPen(colour::kInk);
        p.drawText(QRectF(4, 0, 24, 19), Qt::AlignCenter, QString::number(value));
        const qreal x0 = 32, span = 92, cw = span / cells;
        for (int i = 0; i < cells; ++i) {
            const QRectF cell(x0 + i * cw + 1, 5 + (cells - i) * 0.5, cw - 2, 9 - (cells - i) * 0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(i < value ? tone : QColor(0x3A, 0x44, 0x52));
            p.drawRect(cell);
        }
    });
}

QPixmap Pictures::progressBar(int percent, QSize size) const
{
    percent = std::clamp(percent, 0, 100);
    size = size.expandedTo(QSize(8, 8));
    return cached(QStringLiteral("progress/%1/%2x%3").arg(percent).arg(size.width()).arg(size.height()), size,
                  [&](QPainter& p) {
                      const Theme th = ThemeOf(ImageSet::Standard);
                      const QRectF r(0, 0, size.width(), size.height());
                      const qreal radius = std::min<qreal>(r.height() / 2, 8);
                      Well(p, r.adjusted(0.5, 0.5, -0.5, -0.5), radius);
                      const QRectF inner = r.adjusted(2, 2, -2, -2);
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
                          for (qreal x = -inner.height(); x < fw + inner.height(); x += inner.height())
                              p.drawLine(QPointF(inner.left() + x, inner.bottom()),
                                         QPointF(inner.left() + x + inner.height(), inner.top()));
                          p.restore();
                          Gloss(p, fill, std::max<qreal>(0, radius - 2), 70);
                      }
                      FitText(p, inner, QStringLiteral("%1%").arg(percent), std::max<qreal>(8, r.height() * 0.62), 7,
                              colour::kInk);
                  });
}

} // namespace valkoran::skin
