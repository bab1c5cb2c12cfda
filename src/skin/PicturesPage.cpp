// SPDX-License-Identifier: GPL-3.0-or-later
// The setting pages: the dial, the bar segments, the page backdrops and frames, the title and value plates.
#include "Pictures.h"

#include "Art.h"
#include "Paint.h"
#include "PicturesKit.h"
#include "editor/Editor.h"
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

// ---------------------------------------------------------------------------------
// The dial.

void PaintDial(QPainter& p, const Theme& th, int step, ZeroStep zero)
{
    // The twelve-value form adds a step 0 segment across the bottom. Any ZeroStep other than None
    // selects it, and the same flag goes to every RingUnitArc call, so the segments, scale marks
    // and pointer all agree on the layout.
    const bool twelve = zero != ZeroStep::None;
    // The centre of the 350 by 350 canvas that Pictures::dial allocates. Every ring radius below
    // is measured from it.
    const QPointF c(175, 175);
    const bool custom = step == -1;
    // Steps outside 1 to 10 count as nothing lit, so step 0 or 11 draws an empty ring with the "-
    // -" placeholder. A step of -1 is handled by custom instead and also leaves lit at 0.
    const int lit = (step >= 1 && step <= 10) ? step : 0;

    // Bezel.
    QConicalGradient bezel(c, 60);
    // The conical sweep starts at 60 degrees and alternates light and dark stops. The last stop
    // repeats the first colour, so no seam shows where the sweep closes.
    bezel.setColorAt(0, QColor(0xB8, 0xC2, 0xCE));
    bezel.setColorAt(0.18, QColor(0x2A, 0x31, 0x3B));
    bezel.setColorAt(0.4, QColor(0x8E, 0x99, 0xA7));
    bezel.setColorAt(0.62, QColor(0x22, 0x28, 0x31));
    bezel.setColorAt(0.82, QColor(0x9C, 0xA7, 0xB4));
    bezel.setColorAt(1, QColor(0xB8, 0xC2, 0xCE));
    // The ring, its numbers and the area that answers presses share the editor's geometry.
    const qreal inner = kRingInner, outer = kRingOuter;
    // The face reaches 2 past the ring's outer reach. The bezel ellipse below is drawn 7 further
    // out, so it shows as a metal band round the face.
    const qreal faceRadius = kRingReach + 2;
    p.setPen(QPen(QColor(0, 0, 0, 220), 1.5));
    p.setBrush(bezel);
    p.drawEllipse(c, faceRadius + 7, faceRadius + 7);
    // Face.
    QPainterPath face;
    face.addEllipse(c, faceRadius, faceRadius);
    Carbon(p, face, QColor(0x24, 0x2C, 0x37), QColor(0x08, 0x0B, 0x0F), 0.7);
    {
        // Transparent up to 75% of the radius, then darkening to the edge, which sinks the rim of
        // the face.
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
        // Segment i covers step i + 1, so the extra pass at i = -1 on the twelve-value dial
        // fetches step 0's arc and labels it "0".
        const Arc arc = RingUnitArc(i + 1, twelve);
        // RingUnitArc returns radians, while RingSector and OnCircle are called with degrees
        // throughout this file, so both ends are converted once here.
        const qreal a0 = qRadiansToDegrees(arc.from), a1 = qRadiansToDegrees(arc.to);
        const QPainterPath seg = RingSector(c, inner, outer, a0, a1);
        // Step 0 lights only when zero is Lit or the value is custom. The other segments are all
        // lit when custom; otherwise only the first lit ones are, so with lit = 3, i = 0, 1 and 2
        // light steps 1 to 3.
        const bool on = i < 0 ? zero == ZeroStep::Lit || custom : custom || i < lit;
        // Custom tints every segment towards the light colour. Otherwise segments up to i = 5 use
        // the accent, and the rest blend towards hot by (i - 5) / 4, so step 7 is 25% hot and step
        // 10 fully hot. Step 0 (i = -1) takes the plain accent.
        const QColor col = custom ? Mix(th.accent, th.light, 0.2)
                                  : i < 6 ? th.accent : Mix(th.accent, th.hot, (i - 5) / 4.0);
        if (on) {
            Glow(p, seg, col, 18);
            // The stop at inner / outer puts the dark shade exactly on the ring's inner edge. The
            // colour brightens to full at 90% of the radius and to a whitish rim at the outer
            // edge.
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
                // Parallel diagonals 10 apart, swept from k = -360 so they cross the whole 350
                // canvas. The clip keeps only the part inside this segment, so the stripes line up
                // across neighbouring segments.
                for (int k = -360; k < 360; k += 10)
                    p.drawLine(QPointF(k, 0), QPointF(k + 350, 350));
                p.restore();
            }
        } else {
            // An unlit segment keeps a faint outline in the colour it would light with, so the hot
            // end of the scale still shows when dark.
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
    // Eleven major marks: the start of each of steps 1 to 10, plus the end of step 10 to close the
    // scale.
    for (int i = 0; i <= 10; ++i) {
        const qreal a = qRadiansToDegrees(i < 10 ? RingUnitArc(i + 1, twelve).from : RingUnitArc(10, twelve).to);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.6));
        p.drawLine(OnCircle(c, inner - 4, a), OnCircle(c, inner - 12, a));
    }
    // Fifty-nine minor ticks every 6 degrees from 6 to 354, each 4 long, half the length of the
    // major marks.
    for (int a = 6; a < 360; a += 6) {
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(OnCircle(c, inner - 4, a), OnCircle(c, inner - 8, a));
    }

    // Pointer marker at the end of the lit arc.
    if (lit > 0 || custom) {
        // The pointer stands at the far end of the last lit step, or of step 10 when custom. Its
        // tip is at outer + 2 and its base at outer + 13, spread 4 degrees either side, so it
        // points inwards at the ring.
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
        // The hub gradient is centred 30 above the dial centre, which lights its upper part. The
        // outline is stronger (alpha 200 against 90) whenever anything is lit.
        QRadialGradient hub(c - QPointF(0, 30), 100);
        hub.setColorAt(0, QColor(0x2E, 0x37, 0x44));
        hub.setColorAt(1, QColor(0x0B, 0x0E, 0x13));
        p.setPen(QPen(Alpha(th.accent, custom || lit ? 200 : 90), 2));
        p.setBrush(hub);
        p.drawEllipse(c, inner - 22, inner - 22);
        // The gloss covers a square 2 inside the hub, whose radius is inner - 22.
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
        // The number is centred by its measured advance, then moved a further 3 to the left. The
        // path's baseline sits 14 below the centre, and the gradient below runs from 30 above the
        // centre down to that baseline.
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
        // Reached when the value is neither custom nor a step from 1 to 10: a placeholder and a
        // hint.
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
    // The shape is inset 2 from the top and bottom. A 32 by 50 box gives a top edge from x 9 to 31
    // and a bottom edge from x 1 to 23.
    path.moveTo(r.left() + 9, r.top() + 2);
    path.lineTo(r.left() + 31, r.top() + 2);
    path.lineTo(r.left() + 23, r.bottom() - 2);
    path.lineTo(r.left() + 1, r.bottom() - 2);
    path.closeSubpath();
    return path;
}

void PaintSegment(QPainter& p, const QColor& col)
{
    // Always drawn at the origin of its own 32 by 50 picture, the size Pictures::segment and
    // zeroCell allocate for a single cell.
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
    // The highlight covers the top third, from y 3.5 to 20, with its sides leaning with the cell
    // so it stays inside the outline.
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
    // The bar spans x 9 to 262 and leans 8 over its 46 height, the same slant as a single cell.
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
    // Stripes 16 apart, each dropping 48 while moving 46 left, clipped to the bar. They start left
    // of the bar so no gap opens at its left end.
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
    // The icon is drawn 9 inside the badge circle on every side.
    Icon(p, 1004, badge.adjusted(9, 9, -9, -9), colour::kInk, th.accent);
}

// ---------------------------------------------------------------------------------
// Page backdrops and frames (one per family: standard, or Pro and hybrid together).

void PaintPageBackground(QPainter& p, const Theme& th, bool premium, Style style)
{
    // Fixed at 354 by 382, the size pageBackground and frame allocate.
    const QRectF r(0, 0, 354, 382);
    // Everything up to restore is clipped to this rounded body, so the glow, grid and corner
    // stripes never spill past the corners.
    const QPainterPath body = Rounded(r.adjusted(1, 1, -1, -1), 16);
    Carbon(p, body, QColor(0x18, 0x1F, 0x29), QColor(0x06, 0x08, 0x0C), 0.75);
    p.save();
    p.setClipPath(body);
    if (style == Style::Ring) {
        // The ring decoration is centred at (177, 191), the middle of the canvas, the same centre
        // the frame's bezel arcs use.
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
        // Seventy-two ticks every 5 degrees. Every multiple of 30 is longer, thicker and in the
        // accent colour, which gives 12 major marks.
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
        // A vertical fade peaking at y 235, behind the row of cells drawn from y 210 to 260.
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
        // Ten empty cells 24 apart while each box is 32 wide, so the slanted shapes sit close
        // together like one bar. Cells 8 to 10 are outlined in the hot colour.
        for (int i = 0; i < 10; ++i) {
            const QRectF cell(54 + 24 * i, 210, 32, 50);
            QPainterPath s = SegmentShape(cell);
            p.setPen(QPen(Alpha(i < 7 ? th.accent : th.hot, 90), 1));
            p.setBrush(QColor(0x05, 0x07, 0x0A, 200));
            p.drawPath(s);
            p.setFont(Font(10, true));
            p.setPen(QColor(0x7A, 0x86, 0x96));
            // Each number is centred under its cell, 262 from the top.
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
        // Three stripes at x -30, -16 and -2, each 8 wide and rising 62 from the bottom edge,
        // fading from alpha 70 to 40. The middle one takes the second colour on premium pages.
        const qreal x = -30 + i * 14;
        s.moveTo(x, 382);
        s.lineTo(x + 8, 382);
        s.lineTo(x + 70, 320);
        s.lineTo(x + 62, 320);
        s.closeSubpath();
        p.setBrush(Alpha(i == 1 && premium ? th.second : th.accent, 70 - i * 15));
        p.drawPath(s);
        // The transform maps x to 354 - x, mirroring each stripe into the bottom-right corner.
        p.drawPath(QTransform(-1, 0, 0, 1, 354, 0).map(s));
    }
    // The outline is drawn after restore so it is not clipped by the body it traces.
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
    // A 6 wide dark stroke under a 4 wide metal one on the same path leaves a 1 wide dark edge on
    // each side of the rim.
    p.setPen(QPen(QColor(0, 0, 0, 200), 6));
    p.drawPath(Rounded(r.adjusted(3, 3, -3, -3), 16));
    p.setPen(QPen(QBrush(metal), 4));
    p.drawPath(Rounded(r.adjusted(3, 3, -3, -3), 16));
    p.setPen(QPen(Alpha(th.accent, 200), 1.2));
    p.drawPath(Rounded(r.adjusted(7, 7, -7, -7), 12));
    // Premium frames add a second inner line in the second colour, 2.5 inside the accent line.
    if (premium) {
        p.setPen(QPen(Alpha(th.second, 160), 1));
        p.drawPath(Rounded(r.adjusted(9.5, 9.5, -9.5, -9.5), 10));
    }

    // Corner brackets with a glow.
    const qreal L = 34;
    QPainterPath brackets;
    // Each call adds an L with arms of length 34 at corner c. sx and sy are +1 or -1 and point the
    // two arms along the edges into the page.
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
        // Each notch is 120 wide from x 117, centred on the 354 width. It sits flush with the top
        // edge, or ends exactly at the bottom edge (368 + 14 = 382).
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
            // Five dots 8 apart from x 161, so the middle one, in accent, falls on the centre x
            // 177.
            p.drawEllipse(QPointF(161 + i * 8, y + 7), 1.8, 1.8);
        }
    }

    if (style == Style::Ring) {
        // A broken bezel round the dial.
        const QPointF c(177, 191);
        p.setBrush(Qt::NoBrush);
        // Four arcs of 32 degrees centred on 45, 135, 225 and 315, between radii 170 and 174. On
        // premium frames the odd ones (135 and 315) take the second colour.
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
    // The plate fills the given width less 2 on each side of a 60 high picture. The same shape is
    // first drawn 2 lower in translucent black as a drop shadow.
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
    // Slots 1 to 14 show as two digits, so 7 shows as "07". Any other slot shows "--".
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
        // Three chevrons 10 apart from width - 44, growing more opaque (110, 170, 230) towards the
        // right.
        const qreal x = width - 44 + i * 10;
        v.moveTo(x, 19);
        v.lineTo(x + 7, 30);
        v.lineTo(x, 41);
        p.setPen(QPen(Alpha(th.accent, 110 + i * 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
    }
    // The text starts right of the badge at 86 and stops 50 short of the right edge, before the
    // chevrons. An empty label is shown as "-".
    FitText(p, QRectF(86, 8, width - 136, 44), text.isEmpty() ? QStringLiteral("-") : text, 24, 12, colour::kInk,
            Qt::AlignLeft | Qt::AlignVCenter, true, true, 1);
    // The underline runs to width - 68 and fades from the accent to transparent.
    QLinearGradient ul(86, 0, width - 68, 0);
    ul.setColorAt(0, th.accent);
    ul.setColorAt(1, Alpha(th.accent, 0));
    p.setPen(QPen(QBrush(ul), 2));
    p.drawLine(QPointF(86, 49), QPointF(width - 68, 49));
}

void PaintValue(QPainter& p, const Theme& th, const QString& text)
{
    // Fills the 216 by 78 picture that value() allocates, less 2 on each side.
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
    // Faint horizontal lines every 3, clipped to the well, give a scanline look.
    for (qreal y = lcd.top() + 1.5; y < lcd.bottom(); y += 3) p.drawLine(QPointF(lcd.left(), y), QPointF(lcd.right(), y));
    p.restore();
    p.setPen(QPen(Alpha(th.accent, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(lcd.adjusted(0.5, 0.5, -0.5, -0.5), 8));
    // An empty label gets a placeholder instead of fitted text.
    if (text.isEmpty()) {
        SpacedText(p, lcd, QStringLiteral("- - -"), 20, 4, QColor(0x5E, 0x6A, 0x7A));
        return;
    }
    FitText(p, lcd.adjusted(6, 3, -6, -3), text, 28, 11, th.light);
}

} // namespace

QPixmap Pictures::dial(ImageSet set, int step, ZeroStep zero) const
{
    // Every step the painter treats alike is folded to one value before the key is built. For
    // example, 0, 11 and -5 all become 0 and share one cached picture per set and zero mode.
    const int normal = step == -1 ? -1 : (step >= 1 && step <= 10 ? step : 0);
    // The key carries every input the painter reads. The 350 by 350 size matches the dial's centre
    // at (175, 175).
    return cached(QStringLiteral("dial/%1/%2/%3").arg(SetKey(set)).arg(normal).arg(static_cast<int>(zero)), {350, 350},
                  [&](QPainter& p) { PaintDial(p, ThemeOf(set), normal, zero); });
}

QPixmap Pictures::zeroCell(ImageSet set, bool lit) const
{
    // 66 high: the 50 high cell plus a row below it for the "0" label at y 52.
    return cached(QStringLiteral("zerocell/%1/%2").arg(SetKey(set)).arg(lit), {32, 66}, [&](QPainter& p) {
        const Theme th = ThemeOf(set);
        if (lit) {
            // A lit zero cell is an ordinary accent segment. An unlit one is only the dark shape
            // with an accent outline, drawn the same way as the empty cells on the bar page.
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
    // The theme is read once outside the painter. The lambda captures it by reference, which is
    // fine because cached runs the painter before it returns.
    const Theme th = ThemeOf(set);
    // Custom is the whole striped bar with its badge and needs the larger canvas. High paints in
    // the hot colour and any other kind in the accent.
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
    // The key holds only the premium flag and the style, not the set. So every set with the same
    // Premium result shares one picture, painted with FamilyTheme.
    return cached(QStringLiteral("pagebg/%1/%2").arg(premium).arg(static_cast<int>(style)), {354, 382},
                  [&](QPainter& p) { PaintPageBackground(p, FamilyTheme(premium), premium, style); });
}

QPixmap Pictures::frame(ImageSet set, Style style) const
{
    const bool premium = Premium(set);
    // Keyed like pageBackground, by premium flag and style only, so sets of one family share the
    // frame.
    return cached(QStringLiteral("frame/%1/%2").arg(premium).arg(static_cast<int>(style)), {354, 382},
                  [&](QPainter& p) { PaintFrame(p, FamilyTheme(premium), premium, style); });
}

QPixmap Pictures::title(ImageSet set, int slot, int modelClass, int width) const
{
    // The label is looked up before the key is built, so the key holds the text itself along with
    // set, slot and width. A different label for the same slot gets its own entry.
    const QString text = Q(SummaryRowLabel(slot, modelClass));
    return cached(QStringLiteral("title/%1/%2/%3/%4").arg(SetKey(set)).arg(slot).arg(text).arg(width), {width, 60},
                  [&](QPainter& p) { PaintTitle(p, ThemeOf(set), slot, text, width); });
}

QPixmap Pictures::value(ImageSet set, int slot, int index, int modelClass) const
{
    const QString text = Q(ValueLabel(slot, index, modelClass));
    // Slot, index and model class enter only through the label, so any two values with the same
    // text in the same set share one cached plate.
    return cached(QStringLiteral("value/%1/%2").arg(SetKey(set)).arg(text), {216, 78},
                  [&](QPainter& p) { PaintValue(p, ThemeOf(set), text); });
}

} // namespace valkoran::skin
