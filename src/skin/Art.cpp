// SPDX-License-Identifier: GPL-3.0-or-later
#include "Art.h"

#include "Paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace valkoran::skin::art {

using namespace paint;

namespace {

// How one ESC kind looks.
struct Look {
    QString name;    // big word on the label
    // fw and fh set the size of the front face rectangle F in PaintEsc. Wires, fins, fans, the
    // name plate and the side column are all placed from F, so changing these two moves every one
    // of those parts.
    qreal fw, fh;    // front face
    // PaintEsc spaces the fins by dividing the usable width by fins minus one. The first fin sits
    // 5 in from the left edge of the face and the last 5 in from the right.
    int fins;
    // How far the fins rise above the top plate. The fans are placed finH plus 2 above the top of
    // the face, so they rest on the fin tips.
    qreal finH;
    // PaintEsc treats exactly 2 as a pair pushed to the two ends. Any other count uses the larger
    // single-fan size centred over the fins.
    int fans;
    // Capacitors in the bank left of the box. Each further capacitor steps 22 left and 6 up, and
    // is 4 shorter than the one before.
    int caps;
    bool armour = false;  // bolted plates and a gasket (crawler)
    bool livery = false;  // diagonal stripes and a speaker (drift)
};

// Maps each kind to its proportions. Where an initializer stops early, armour and livery keep
// their false defaults. Any kind not listed falls through to the Stock look.
Look LookOf(EscKind kind)
{
    switch (kind) {
    case EscKind::Modified: return {QStringLiteral("MOD"), 150, 96, 13, 22, 2, 2};
    case EscKind::Drift: return {QStringLiteral("DRIFT"), 152, 74, 11, 16, 1, 1, false, true};
    case EscKind::Crawler: return {QStringLiteral("CRAWLER"), 146, 100, 8, 14, 1, 2, true, false};
    case EscKind::Stock:
    default: return {QStringLiteral("STOCK"), 138, 88, 10, 16, 1, 1};
    }
}

// Offset from a front corner to the matching back corner in this oblique view: 34 right and 28 up
// on screen. Every receding edge adds this vector or a fraction of it: the right face, the top
// plate, the fins and the fans.
const QPointF kDepth(34, -28);

// The corners are joined in the order given, so a, b, c and d must go round the outline or the
// polygon crosses itself.
QPolygonF Quad(QPointF a, QPointF b, QPointF c, QPointF d) { return QPolygonF({a, b, c, d}); }

// The glow behind the picture and the plinth it stands on.
void Showcase(QPainter& p, const QColor& accent, const QPointF& centre, qreal plinthY)
{
    p.save();
    p.setPen(Qt::NoPen);
    // The disc and its gradient share the radius 150. Its last stop is Alpha(accent, 0), placed
    // exactly at the disc's edge.
    QRadialGradient glow(centre, 150);
    glow.setColorAt(0, Alpha(accent, 70));
    glow.setColorAt(0.55, Alpha(accent, 22));
    glow.setColorAt(1, Alpha(accent, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, 150, 150);

    // The plinth is 244 wide starting at x 18, so it is centred on x 140. Vertically it runs from
    // 16 above plinthY to 18 below it.
    const QRectF plinth(18, plinthY - 16, 244, 34);
    QRadialGradient floor(plinth.center(), plinth.width() / 2);
    floor.setColorAt(0, QColor(0, 0, 0, 170));
    floor.setColorAt(0.7, QColor(0, 0, 0, 90));
    floor.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(floor);
    p.drawEllipse(plinth);
    p.setBrush(Qt::NoBrush);
    // The rim gradient runs across the plinth's full width, with Alpha(accent, 0) at both ends and
    // 200 in the middle.
    QLinearGradient rim(plinth.topLeft(), plinth.topRight());
    rim.setColorAt(0, Alpha(accent, 0));
    rim.setColorAt(0.5, Alpha(accent, 200));
    rim.setColorAt(1, Alpha(accent, 0));
    p.setPen(QPen(QBrush(rim), 1.5));
    // The rim is inset 10 across and 4 down so the outline sits inside the dark floor ellipse.
    p.drawEllipse(plinth.adjusted(10, 4, -10, -4));
    p.restore();
}

// One cooling fan drawn in its own unit square (y = 0 front edge, y = 1 back edge).
void Fan(QPainter& p, const QColor& accent, bool guard)
{
    // Everything here is in unit-square coordinates, including pen widths such as 0.02. Those
    // widths only make sense once the caller's transform scales them up along with the shapes.
    p.save();
    // Housing.
    QLinearGradient hg(0, 0, 1, 1);
    hg.setColorAt(0, QColor(0x33, 0x3C, 0x48));
    hg.setColorAt(1, QColor(0x14, 0x19, 0x20));
    p.setPen(QPen(QColor(0x05, 0x07, 0x0A), 0.02));
    p.setBrush(hg);
    p.drawRoundedRect(QRectF(0.02, 0.02, 0.96, 0.96), 0.1, 0.1);
    // Opening.
    QRadialGradient og(QPointF(0.5, 0.5), 0.45);
    og.setColorAt(0, QColor(0x02, 0x03, 0x05));
    og.setColorAt(1, QColor(0x10, 0x14, 0x1A));
    p.setBrush(og);
    p.setPen(QPen(QColor(0x55, 0x60, 0x6E), 0.015));
    p.drawEllipse(QPointF(0.5, 0.5), 0.43, 0.43);
    // Blades.
    const int blades = 7;
    for (int i = 0; i < blades; ++i) {
        // Seven blades, each turned a seventh of a full circle from the last. The at lambda
        // converts a radius and an extra angle into a point around the centre (0.5, 0.5).
        const qreal a = i * 2 * M_PI / blades;
        QPainterPath b;
        auto at = [&](qreal r, qreal da) {
            return QPointF(0.5 + std::cos(a + da) * r, 0.5 + std::sin(a + da) * r);
        };
        // Each blade leaves the hub at radius 0.13 and curves out to 0.41 at 0.42 radians ahead.
        // It then comes back to the hub 0.55 radians ahead, which gives a swept shape.
        b.moveTo(at(0.13, 0));
        b.cubicTo(at(0.25, 0.15), at(0.36, 0.25), at(0.41, 0.42));
        b.cubicTo(at(0.36, 0.62), at(0.22, 0.62), at(0.13, 0.55));
        b.closeSubpath();
        QLinearGradient bg(at(0.13, 0), at(0.41, 0.42));
        bg.setColorAt(0, QColor(0x4A, 0x55, 0x63));
        bg.setColorAt(1, QColor(0x22, 0x29, 0x32));
        p.setBrush(bg);
        p.setPen(QPen(QColor(0x88, 0x95, 0xA5, 140), 0.008));
        p.drawPath(b);
    }
    // Hub with the accent ring.
    QRadialGradient hub(QPointF(0.46, 0.46), 0.16);
    hub.setColorAt(0, QColor(0x3A, 0x43, 0x4F));
    hub.setColorAt(1, QColor(0x12, 0x16, 0x1C));
    p.setBrush(hub);
    p.setPen(QPen(accent, 0.025));
    p.drawEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QPointF(0.5, 0.5), 0.045, 0.045);
    // The guard is drawn after the blades and hub, so its three rings and cross lie over them.
    if (guard) { // crawler: a wire guard over the fan
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xB8, 0xC2, 0xCE), 0.02));
        for (qreal r : {0.2, 0.31, 0.42}) p.drawEllipse(QPointF(0.5, 0.5), r, r);
        p.drawLine(QPointF(0.08, 0.5), QPointF(0.92, 0.5));
        p.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.92));
    }
    // Corner screws (drawn here: the unit square's scale would fatten Screw()'s pens).
    for (QPointF c : {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.9, 0.9), QPointF(0.1, 0.9)}) {
        QRadialGradient sg(c - QPointF(0.015, 0.015), 0.06);
        sg.setColorAt(0, QColor(0xE6, 0xEB, 0xF0));
        sg.setColorAt(1, QColor(0x4A, 0x52, 0x5D));
        p.setPen(QPen(QColor(0, 0, 0, 160), 0.01));
        p.setBrush(sg);
        p.drawEllipse(c, 0.045, 0.045);
    }
    p.restore();
}

// A thick wire along a path: dark outline, coloured core, a highlight.
void Wire(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // The same path is stroked three times: a black outline 2 wider than the core, the coloured
    // core, then a thin pale highlight. All strokes use round caps.
    p.setPen(QPen(QColor(0, 0, 0, 200), width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Alpha(Mix(colour, Qt::white, 0.6), 150), std::max<qreal>(1, width * 0.25),
                  Qt::SolidLine, Qt::RoundCap));
    // The highlight is shifted up and left by 18% of the width. For width 5.5 that is a shift of
    // about 0.99 and a pen of 1.375. Thin wires keep a pen of at least 1. The surrounding
    // save/restore undoes the shift.
    p.translate(-width * 0.18, -width * 0.18);
    p.drawPath(path);
    p.restore();
}

// A gold bullet connector pointing down at `tip`.
void Bullet(QPainter& p, const QPointF& top, qreal w, qreal h, const QColor& sleeve)
{
    p.save();
    // Both gradients run horizontally across the connector for cylinder shading. The sleeve fills
    // the top 55% of h. The gold pin is 64% of w and fills the lower 45%, so it ends at top.y() +
    // h.
    QLinearGradient sg(top.x() - w / 2, 0, top.x() + w / 2, 0);
    sg.setColorAt(0, Mix(sleeve, Qt::black, 0.4));
    sg.setColorAt(0.45, sleeve);
    sg.setColorAt(1, Mix(sleeve, Qt::black, 0.6));
    p.setPen(QPen(QColor(0, 0, 0, 180), 0.8));
    p.setBrush(sg);
    p.drawRoundedRect(QRectF(top.x() - w / 2, top.y(), w, h * 0.55), 2, 2);
    QLinearGradient gold(top.x() - w / 2, 0, top.x() + w / 2, 0);
    gold.setColorAt(0, QColor(0x8A, 0x62, 0x10));
    gold.setColorAt(0.4, QColor(0xFF, 0xE0, 0x7A));
    gold.setColorAt(1, QColor(0x7A, 0x55, 0x0C));
    p.setBrush(gold);
    p.drawRoundedRect(QRectF(top.x() - w * 0.32, top.y() + h * 0.55, w * 0.64, h * 0.45), 2, 2);
    p.restore();
}

// One electrolytic capacitor standing upright: bottom centre `base`.
void Capacitor(QPainter& p, const QPointF& base, qreal r, qreal h, const QColor& band)
{
    p.save();
    // The body rises h above base, so base is the bottom centre and the lid sits at base.y() - h.
    const QRectF body(base.x() - r, base.y() - h, 2 * r, h);
    QLinearGradient g(body.left(), 0, body.right(), 0);
    g.setColorAt(0, QColor(0x10, 0x16, 0x22));
    g.setColorAt(0.35, QColor(0x3C, 0x4A, 0x62));
    g.setColorAt(0.6, QColor(0x1E, 0x28, 0x3A));
    g.setColorAt(1, QColor(0x0A, 0x0E, 0x16));
    p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
    p.setBrush(g);
    // The base ellipse is drawn first and the body rectangle over it. Only the lower half of the
    // ellipse shows, as the rounded foot.
    p.drawEllipse(QRectF(body.left(), body.bottom() - r * 0.5, 2 * r, r));
    p.drawRect(body.adjusted(0, 0, 0, -0.01));
    // Polarity stripe and the accent band.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDD, 0xE4, 0xEC, 190));
    // The polarity stripe is inset 2 at the top and bottom. The accent band below it starts 62% of
    // the way down and is 10% of h tall.
    p.drawRect(QRectF(body.left() + r * 0.25, body.top() + 2, r * 0.35, h - 4));
    p.setBrush(band);
    p.drawRect(QRectF(body.left(), body.top() + h * 0.62, 2 * r, h * 0.1));
    // Top with the vent cross.
    QRadialGradient top(QPointF(base.x() - r * 0.3, body.top() - r * 0.15), r * 1.2);
    top.setColorAt(0, QColor(0xF0, 0xF4, 0xF8));
    top.setColorAt(1, QColor(0x7C, 0x87, 0x94));
    p.setBrush(top);
    p.setPen(QPen(QColor(0, 0, 0, 160), 0.8));
    p.drawEllipse(QRectF(body.left(), body.top() - r * 0.5, 2 * r, r));
    p.setPen(QPen(QColor(0x50, 0x5A, 0x66), 1));
    // The vent cross reaches 0.55r sideways but only 0.28r up and down. This matches the lid
    // ellipse, which is r tall against 2r wide.
    p.drawLine(QPointF(base.x() - r * 0.55, body.top()), QPointF(base.x() + r * 0.55, body.top()));
    p.drawLine(QPointF(base.x(), body.top() - r * 0.28), QPointF(base.x(), body.top() + r * 0.28));
    p.restore();
}

// A three-pin receiver plug (black body, pins showing at `pinsDown` side).
void ServoPlug(QPainter& p, const QRectF& r, bool pinsDown)
{
    p.save();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(0x2A, 0x2F, 0x36));
    g.setColorAt(0.5, QColor(0x4A, 0x52, 0x5C));
    g.setColorAt(1, QColor(0x1A, 0x1E, 0x24));
    p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
    p.setBrush(g);
    p.drawRoundedRect(r, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD2, 0x6A));
    for (int i = 0; i < 3; ++i) {
        // Pins sit at 22%, 50% and 78% of the width. For the 15-wide plug at x 250 that is about
        // 253.3, 257.5 and 261.7.
        const qreal x = r.left() + r.width() * (0.22 + 0.28 * i);
        // Pins are 2 tall. Facing down, they end 1 above the bottom edge; otherwise they start 1
        // below the top edge.
        const qreal y = pinsDown ? r.bottom() - 3 : r.top() + 1;
        p.drawRect(QRectF(x - 1, y, 2, 2));
    }
    p.restore();
}

// The two flags are read independently. receiverLead adds the right-hand lead and plug, and socket
// swaps the SET button for the socket. With the defaults you get the lead and the button.
struct EscOptions {
    bool receiverLead = true; // the lead coming out of the right face to a plug
    bool socket = false;      // an empty receiver socket on the front instead
};

// The ESC itself, its front face bottom-left corner at (70, 232) in a 280x312 frame.
void PaintEsc(QPainter& p, const Look& look, const QColor& accent, const EscOptions& opt)
{
    // For the Stock look, which is 138 by 88, F spans x 70 to 208 and y 144 to 232.
    const QRectF F(70, 232 - look.fh, look.fw, look.fh);
    const QPointF d = kDepth;

    // Battery wires first: they leave the underside of the front and run to the plug.
    {
        QPainterPath red, black;
        // Both wires start 4 inside the face's bottom edge. The front face is drawn later and
        // hides their starting ends.
        red.moveTo(F.left() + 22, F.bottom() - 4);
        red.cubicTo(F.left() + 18, F.bottom() + 22, F.left() - 30, F.bottom() + 6, F.left() - 38, F.bottom() + 34);
        black.moveTo(F.left() + 38, F.bottom() - 4);
        black.cubicTo(F.left() + 34, F.bottom() + 30, F.left() - 18, F.bottom() + 16, F.left() - 24, F.bottom() + 38);
        Wire(p, red, QColor(0xD8, 0x1E, 0x1E), 5.5);
        Wire(p, black, QColor(0x22, 0x24, 0x28), 5.5);
        // The battery plug: a yellow block.
        const QRectF plug(F.left() - 50, F.bottom() + 32, 34, 18);
        QLinearGradient pg(plug.topLeft(), plug.bottomLeft());
        pg.setColorAt(0, QColor(0xFF, 0xD9, 0x3D));
        pg.setColorAt(1, QColor(0xC2, 0x8E, 0x00));
        p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
        p.setBrush(pg);
        p.drawRoundedRect(plug, 3, 3);
        p.setPen(QPen(QColor(0x6A, 0x4C, 0x00), 1));
        p.drawLine(QPointF(plug.center().x(), plug.top() + 3), QPointF(plug.center().x(), plug.bottom() - 3));
    }

    // Capacitor bank to the left, wired to the box.
    auto capBase = [&](int i) { return QPointF(F.left() - 16 - i * 22, F.bottom() - 10 - i * 6); };
    // Every lead is drawn before any capacitor, so the capacitor bodies cover the lead ends 20
    // above each base.
    for (int i = 0; i < look.caps; ++i) {
        const QPointF base = capBase(i);
        QPainterPath lead;
        lead.moveTo(base + QPointF(0, -20));
        lead.cubicTo(base + QPointF(14, -24), F.bottomLeft() + QPointF(-6, -34), F.bottomLeft() + QPointF(2, -34));
        Wire(p, lead, QColor(0x22, 0x24, 0x28), 2.5);
    }
    // Drawn from the farthest capacitor back to the first, so nearer ones overlap the ones behind.
    // Heights are 46, 42 and so on.
    for (int i = look.caps - 1; i >= 0; --i) Capacitor(p, capBase(i), 10, 46 - i * 4, accent);

    // Right face.
    const QPolygonF right = Quad(F.topRight(), F.bottomRight(), F.bottomRight() + d, F.topRight() + d);
    {
        // The gradient runs from the top front corner to the bottom back corner, darkening the
        // face as it recedes.
        QLinearGradient g(F.topRight(), F.bottomRight() + d);
        g.setColorAt(0, QColor(0x1E, 0x25, 0x2F));
        g.setColorAt(1, QColor(0x08, 0x0A, 0x0E));
        p.setPen(QPen(QColor(0, 0, 0, 220), 1));
        p.setBrush(g);
        p.drawPolygon(right);
        if (look.livery) { // speaker grille for the drift sound
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x05, 0x06, 0x08));
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Three columns 8 apart and four rows 9 apart. Each column is also pushed 0.18
                    // of kDepth back per step so the dots follow the slant of the face.
                    const QPointF at = F.topRight() + QPointF(8 + c * 8, 16 + r * 9) + d * (c * 0.18);
                    p.drawEllipse(at, 2, 2);
                }
        }
        if (look.armour) { // waterproof mark
            QPainterPath drop;
            // The drop is centred 17 across and halfway down the face, and pushed 0.2 of kDepth
            // back.
            const QPointF c = F.topRight() + QPointF(17, F.height() * 0.5) + d * 0.2;
            drop.moveTo(c + QPointF(0, -10));
            drop.cubicTo(c + QPointF(7, -2), c + QPointF(7, 6), c + QPointF(0, 6));
            drop.cubicTo(c + QPointF(-7, 6), c + QPointF(-7, -2), c + QPointF(0, -10));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x19, 0xD3, 0xFF));
            p.drawPath(drop);
        }
    }

    // Motor wires out of the right face, down to the bullets.
    const QColor tags[3] = {QColor(0x2F, 0x7B, 0xFF), QColor(0xFF, 0xD2, 0x1F), accent};
    for (int i = 0; i < 3; ++i) {
        // Wire starts step 9 right and 9 up from near the right face's bottom edge. The ends are
        // fixed at (228, 262), (244, 265) and (260, 268) whatever the face width, so the bullets
        // never move.
        const QPointF start = F.bottomRight() + QPointF(8 + i * 9, -14 - i * 9) + d * 0.05;
        const QPointF end(228 + i * 16, 262 + i * 3);
        QPainterPath w;
        w.moveTo(start);
        w.cubicTo(start + QPointF(26, 0), end + QPointF(0, -40), end);
        Wire(p, w, QColor(0x1C, 0x1F, 0x24), 6);
        // The bullet's top is 2 above the wire end, so the sleeve covers the end of the wire.
        Bullet(p, end + QPointF(0, -2), 9, 20, tags[i]);
    }

    // Receiver lead out of the right face, up to its plug.
    if (opt.receiverLead) {
        // The lead starts 55% of the way back along the top edge and 12 lower, which is on the
        // right face. The three strands are 2.4 apart.
        const QPointF start = F.topRight() + d * 0.55 + QPointF(0, 12);
        const QColor cols[3] = {QColor(0x20, 0x22, 0x26), QColor(0xD8, 0x1E, 0x1E), QColor(0xEE, 0xEE, 0xEE)};
        for (int i = 0; i < 3; ++i) {
            QPainterPath w;
            const QPointF s = start + QPointF(0, i * 2.4);
            w.moveTo(s);
            // The strands end at y 70, inside the plug rectangle (y 50 to 72). The plug is drawn
            // after them, so it covers their ends. Its pins show at the top, away from where the
            // lead enters.
            w.cubicTo(s + QPointF(30, 6), QPointF(262 + i * 2.4, 120), QPointF(256 + i * 2.4, 70));
            Wire(p, w, cols[i], 1.8);
        }
        ServoPlug(p, QRectF(250, 50, 15, 22), false);
    }

    // Top plate of the heat sink.
    const QPolygonF top = Quad(F.topLeft(), F.topRight(), F.topRight() + d, F.topLeft() + d);
    {
        // The gradient runs along the depth direction, so the plate darkens towards the back edge.
        QLinearGradient g(F.topLeft(), F.topLeft() + d);
        g.setColorAt(0, QColor(0x6A, 0x76, 0x85));
        g.setColorAt(1, QColor(0x30, 0x38, 0x42));
        p.setPen(QPen(QColor(0, 0, 0, 200), 1));
        p.setBrush(g);
        p.drawPolygon(top);
    }
    // Fins: plates running front to back, drawn from the far (left) one.
    for (int i = 0; i < look.fins; ++i) {
        // For Stock, x = 75 + i * 128 / 9, which puts fins about 14.2 apart, from 75 to 203.
        // Drawing left to right lets each fin cover the one before.
        const qreal x = F.left() + 5 + i * (F.width() - 10) / (look.fins - 1);
        const QPointF b0(x, F.top()), b1 = b0 + d;
        const QPointF up(0, -look.finH);
        const QPolygonF fin = Quad(b0, b1, b1 + up, b0 + up);
        // The gradient runs from the fin tip down to its base, so the top is lightest.
        QLinearGradient g(b0 + up, b0);
        g.setColorAt(0, QColor(0xC6, 0xCF, 0xD9));
        g.setColorAt(0.35, QColor(0x8A, 0x96, 0xA5));
        g.setColorAt(1, QColor(0x3C, 0x45, 0x51));
        p.setPen(QPen(QColor(0x10, 0x14, 0x1A), 0.7));
        p.setBrush(g);
        p.drawPolygon(fin);
        p.setPen(QPen(QColor(255, 255, 255, 150), 0.9));
        // A light line along each fin's top edge.
        p.drawLine(b0 + up, b1 + up);
        // With 10 fins this picks fins 1, 4 and 7.
        if (i % 3 == 1) { // a hint of accent anodising on some fin tips
            p.setPen(QPen(Alpha(accent, 170), 1.1));
            p.drawLine(b0 + up + QPointF(0, 1), b0 + up + d * 0.3 + QPointF(0, 1));
        }
    }

    // Fans sit on the fins.
    const qreal fanSide = look.fans == 2 ? 56 : 70;
    const qreal spanX = F.width() - 12;
    for (int i = 0; i < look.fans; ++i) {
        // For two fans, as on Modified, spanX is 138: fx is 76 and 158, and the second fan ends at
        // 214, 6 inside the right edge. For one fan, as on Stock, spanX is 126: fx is 76 + 28 =
        // 104, leaving 34 clear on each side.
        const qreal fx = F.left() + 6 + (look.fans == 2 ? i * (spanX - fanSide) : (spanX - fanSide) / 2);
        const QPointF a(fx, F.top() - look.finH - 2);
        const QPointF b = a + QPointF(fanSide, 0);
        // The fan takes 0.98 of the depth, so it stops just short of the back edge.
        const QPointF k = d * 0.98;
        // Housing thickness.
        p.setPen(QPen(QColor(0, 0, 0, 220), 0.8));
        p.setBrush(QColor(0x0E, 0x12, 0x17));
        // Two dark strips, 6 tall, hang below the front and right edges of the fan. They are drawn
        // in screen units before the fan top and show the housing's thickness.
        p.drawPolygon(Quad(a, b, b + QPointF(0, 6), a + QPointF(0, 6)));
        p.drawPolygon(Quad(b, b + k, b + k + QPointF(0, 6), b + QPointF(0, 6)));
        QTransform t;
        // quadToQuad maps the unit square onto the fan: (0, 0) to a, (1, 0) to b, (1, 1) to b + k
        // and (0, 1) to a + k. This makes Fan's y = 0 the front edge. setTransform with true
        // combines with the outer transform, such as PaintConnect's scaling.
        QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)}),
                               QPolygonF({a, b, b + k, a + k}), t);
        p.save();
        p.setTransform(t, true);
        // Only the armoured look gets the wire guard.
        Fan(p, accent, look.armour);
        p.restore();
    }

    // Front face: anodised graphite with a weave and the accent stripe.
    const QPainterPath front = Rounded(F, 2);
    // The front face is painted after every receding part, so it covers the starts of all wires
    // and leads.
    Carbon(p, front, QColor(0x2C, 0x34, 0x40), QColor(0x0F, 0x13, 0x19), 0.7);
    p.save();
    // The clip trims the livery and accent stripes to the face's rounded outline.
    p.setClipPath(front);
    if (look.livery) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QPainterPath s;
            // Each stripe is a parallelogram 10 wide at its foot. Its top is shifted right by the
            // face height, so it leans at 45 degrees. The stripes start 40, 56 and 72 from the
            // left edge; the middle one is pale.
            const qreal x = F.left() + 40 + i * 16;
            s.moveTo(x, F.bottom());
            s.lineTo(x + 10, F.bottom());
            s.lineTo(x + 10 + F.height(), F.top());
            s.lineTo(x + F.height(), F.top());
            s.closeSubpath();
            p.setBrush(Alpha(i == 1 ? QColor(0xF4, 0xF7, 0xFA) : accent, 200));
            p.drawPath(s);
        }
    }
    QLinearGradient stripe(F.left(), 0, F.right(), 0);
    stripe.setColorAt(0, accent);
    stripe.setColorAt(1, Mix(accent, Qt::white, 0.3));
    p.setBrush(stripe);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(F.left(), F.bottom() - 7, F.width(), 3));
    // The clip ends here, so the top highlight and the outline drawn next are not trimmed.
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    // Set half a unit down so the light line sits just inside the top edge.
    p.drawLine(F.topLeft() + QPointF(1, 0.5), F.topRight() + QPointF(-1, 0.5));
    p.setPen(QPen(QColor(0, 0, 0, 230), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(front);
    if (look.armour) { // bolted face plate and gasket
        p.setPen(QPen(QColor(0x05, 0x06, 0x08), 2.2));
        // The dark seam and the pale line below it run 5 and 6.5 under the top edge.
        p.drawLine(F.topLeft() + QPointF(0, 5), F.topRight() + QPointF(0, 5));
        p.setPen(QPen(QColor(0x19, 0xD3, 0xFF, 90), 0.8));
        p.drawLine(F.topLeft() + QPointF(0, 6.5), F.topRight() + QPointF(0, 6.5));
        for (QPointF c : {F.topLeft() + QPointF(7, 13), F.topRight() + QPointF(-7, 13),
                          F.bottomLeft() + QPointF(7, -13), F.bottomRight() + QPointF(-7, -13)})
            Screw(p, c, 3.6);
    }

    // The name plate.
    const qreal inset = look.armour ? 16 : 9;
    const QRectF plate(F.left() + inset, F.top() + (look.armour ? 14 : 10),
                       F.width() - inset - 36, F.height() - (look.armour ? 30 : 24));
    Well(p, plate, 5);
    p.save();
    p.setPen(QPen(Alpha(accent, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Rounded(plate.adjusted(0.5, 0.5, -0.5, -0.5), 5));
    p.restore();
    // The brand strip is at most 14 tall. Plates shorter than about 46.7 give it 30% of their
    // height instead.
    const qreal brandH = std::min<qreal>(14, plate.height() * 0.3);
    SpacedText(p, QRectF(plate.left(), plate.top() + 3, plate.width(), brandH), QStringLiteral("VALKORAN"),
               8.5, 1.6, colour::kInkDim);
    {
        QFont f = Font(26, true);
        f.setItalic(true);
        // Shrink the name until it fits the plate.
        QRectF nameBox(plate.left() + 4, plate.top() + brandH + 2, plate.width() - 8, plate.height() - brandH - 4);
        // Tries sizes from 26 px down and keeps the first whose advance fits. If none fits, the
        // loop ends right after setting 10, so 10 px is used even if the name overflows.
        for (int px = 26; px >= 10; --px) {
            f.setPixelSize(px);
            if (QFontMetricsF(f).horizontalAdvance(look.name) <= nameBox.width()) break;
        }
        p.setFont(f);
        // A dark copy of the name is drawn 1.5 lower first, then the accent copy on top, giving a
        // drop shadow.
        p.setPen(QColor(0, 0, 0, 200));
        p.drawText(nameBox.translated(0, 1.5), Qt::AlignCenter, look.name);
        p.setPen(accent);
        p.drawText(nameBox, Qt::AlignCenter, look.name);
    }

    // The side column of the front: status LED and the set button (or the empty socket).
    const qreal cx = F.right() - 17;
    Led(p, QPointF(cx, F.top() + 16), 4, QColor(0x3D, 0xF5, 0x6B));
    if (opt.socket) {
        // The socket is 18 by 12, with its top 32 above the face bottom. PaintConnect rebuilds the
        // socket centre from these numbers, so keep the two in step.
        const QRectF sock(cx - 9, F.bottom() - 32, 18, 12);
        p.setPen(QPen(QColor(0x60, 0x6A, 0x76), 1));
        p.setBrush(QColor(0x04, 0x05, 0x07));
        p.drawRoundedRect(sock, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xD2, 0x6A));
        // Three pins, 4.5 apart, placed 5 below the socket's top.
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(sock.left() + 3.5 + i * 4.5, sock.top() + 5, 2, 2));
    } else {
        // The button's gradient centre is offset 2 left and 2 up from the button's centre.
        QRadialGradient btn(QPointF(cx - 2, F.bottom() - 26), 9);
        btn.setColorAt(0, QColor(0x5A, 0x64, 0x70));
        btn.setColorAt(1, QColor(0x14, 0x18, 0x1E));
        p.setPen(QPen(QColor(0, 0, 0, 220), 1));
        p.setBrush(btn);
        p.drawEllipse(QPointF(cx, F.bottom() - 24), 7, 7);
        // The label box sits below the button, which ends 17 above the bottom edge.
        SpacedText(p, QRectF(cx - 14, F.bottom() - 16, 28, 9), QStringLiteral("SET"), 6.5, 0.6, colour::kInkDim);
    }
}

} // namespace

void PaintModel(QPainter& p, EscKind kind)
{
    const QColor accent = ThemeOf(ImageSet::Standard).accent;
    Showcase(p, accent, QPointF(140, 170), 262);
    // {} keeps the EscOptions defaults: the receiver lead is drawn, and the SET button shows
    // instead of the socket.
    PaintEsc(p, LookOf(kind), accent, {});
}

void PaintConnect(QPainter& p)
{
    const Theme th = ThemeOf(ImageSet::Standard);
    Showcase(p, th.accent, QPointF(150, 150), 228);

    // The ESC, a little smaller, bottom right, with an empty receiver socket.
    const qreal scale = 0.8;
    const QPointF shift(54, 17.6);
    p.save();
    p.translate(shift);
    p.scale(scale, scale);
    // Stock look, with no receiver lead and with the socket in place of the button.
    PaintEsc(p, LookOf(EscKind::Stock), th.accent, {false, true});
    p.restore();
    // Socket position in the picture (front column of the scaled ESC).
    const QPointF socket = shift + QPointF(70 + 138 - 17, 232 - 32 + 6) * scale;

    // USB plug to the computer, cable down into the bridge.
    const QRectF bridge(10, 62, 124, 54);
    {
        // The cable runs from y 50 to just below the bridge's top. It is drawn before the plug
        // body and the bridge, so both cover its ends.
        QPainterPath cable;
        cable.moveTo(44, 50);
        cable.lineTo(44, bridge.top() + 2);
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 200), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(cable);
        p.setPen(QPen(QColor(0x3A, 0x42, 0x4D), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(cable);
        p.restore();
        // USB-A plug: body and metal shell, pointing up; drawn at 1.3 times.
        p.save();
        // This translate, scale, translate sequence scales by 1.3 about the line x = 44. The plug
        // stays centred on the cable and grows downward from y 0. Its body then ends at 54.6 and
        // covers the cable's top end at 50.
        p.translate(44, 0);
        p.scale(1.3, 1.3);
        p.translate(-44, 0);
        const QRectF body(33, 20, 22, 22);
        QLinearGradient bg(body.topLeft(), body.topRight());
        bg.setColorAt(0, QColor(0x20, 0x25, 0x2C));
        bg.setColorAt(0.5, QColor(0x4A, 0x52, 0x5E));
        bg.setColorAt(1, QColor(0x16, 0x1A, 0x20));
        p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
        p.setBrush(bg);
        p.drawRoundedRect(body, 3, 3);
        const QRectF shell(35, 4, 18, 17);
        QLinearGradient sg(shell.topLeft(), shell.topRight());
        sg.setColorAt(0, QColor(0x8A, 0x94, 0xA0));
        sg.setColorAt(0.45, QColor(0xF2, 0xF5, 0xF8));
        sg.setColorAt(1, QColor(0x6A, 0x74, 0x80));
        p.setBrush(sg);
        p.drawRect(shell);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x24, 0x2A));
        p.drawRect(QRectF(39, 8, 3, 3));
        p.drawRect(QRectF(46, 8, 3, 3));
        // The trident mark on the body.
        p.setPen(QPen(th.light, 1.2, Qt::SolidLine, Qt::RoundCap));
        // The trident: a stem from y 39 to 26 with two side branches.
        p.drawLine(QPointF(44, 39), QPointF(44, 26));
        p.drawLine(QPointF(44, 33), QPointF(39, 30));
        p.drawLine(QPointF(44, 31), QPointF(49, 28));
        p.restore();
    }

    // The bridge module.
    GlossyPlate(p, bridge, 9, th.accent, false, 0.9);
    Led(p, QPointF(bridge.left() + 14, bridge.top() + 14), 3.5, colour::kGood);
    SpacedText(p, QRectF(bridge.left() + 24, bridge.top() + 5, bridge.width() - 28, 18), QStringLiteral("USB LINK"),
               13, 1.2, colour::kInk, Qt::AlignLeft | Qt::AlignVCenter);
    SpacedText(p, QRectF(bridge.left() + 10, bridge.top() + 28, bridge.width() - 20, 16),
               QStringLiteral("SERIAL BRIDGE"), 9, 1.2, th.light, Qt::AlignLeft | Qt::AlignVCenter);
    SpacedText(p, QRectF(66, 14, 80, 14), QStringLiteral("TO PC"), 9, 1.5, colour::kInkDim,
               Qt::AlignLeft | Qt::AlignVCenter);

    // The lead from the bridge to a plug just above the ESC's socket.
    const QRectF plug(socket.x() - 7, socket.y() - 44, 14, 18);
    {
        // socket comes from the Stock numbers in PaintEsc: (191, 206) is the socket's centre.
        // After scaling and shifting it becomes (54 + 152.8, 17.6 + 164.8) = (206.8, 182.4). The
        // plug above it is therefore at (199.8, 138.4), 14 by 18.
        const QColor cols[3] = {QColor(0x20, 0x22, 0x26), QColor(0xD8, 0x1E, 0x1E), QColor(0xEE, 0xEE, 0xEE)};
        for (int i = 0; i < 3; ++i) {
            QPainterPath w;
            // The strands leave the bridge's right edge 2.6 apart around its middle. They end 1
            // inside the plug's top, one per pin column.
            const QPointF s(bridge.right() - 2, bridge.center().y() - 3 + i * 2.6);
            const QPointF e(plug.center().x() - 2.6 + i * 2.6, plug.top() + 1);
            w.moveTo(s);
            w.cubicTo(s + QPointF(60, 0), e + QPointF(0, -60), e);
            Wire(p, w, cols[i], 1.8);
        }
        // Pins face down, towards the socket.
        ServoPlug(p, plug, true);
        // The "plug it in" arrow.
        QPainterPath arrow;
        const QPointF tip(socket.x(), socket.y() - 8);
        // moveTo starts a new subpath, so the shaft and the head are stroked separately. The tip
        // is at y 174.4, 3.2 above the scaled socket top at 177.6.
        arrow.moveTo(socket.x(), plug.bottom() + 3);
        arrow.lineTo(tip);
        arrow.moveTo(tip + QPointF(-5, -6));
        arrow.lineTo(tip);
        arrow.lineTo(tip + QPointF(5, -6));
        // Glow is called before the stroke, so the light arrow is drawn over whatever Glow paints.
        Glow(p, arrow, th.accent, 8);
        p.setPen(QPen(th.light, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }

    // The words.
    const QRectF words(8, 262, 264, 34);
    FitText(p, words, QStringLiteral("Connect your ESC"), 24, 14, colour::kInk);
    QLinearGradient ul(words.left() + 40, 0, words.right() - 40, 0);
    ul.setColorAt(0, Alpha(th.accent, 0));
    ul.setColorAt(0.5, th.accent);
    ul.setColorAt(1, Alpha(th.accent, 0));
    p.setPen(QPen(QBrush(ul), 2));
    // The underline starts and ends 40 in from the text box and runs 4 below it. Its gradient is
    // Alpha(th.accent, 0) at both ends.
    p.drawLine(QPointF(words.left() + 40, words.bottom() + 4), QPointF(words.right() - 40, words.bottom() + 4));
    SpacedText(p, QRectF(8, 302, 264, 10), QStringLiteral("USB BRIDGE  \u2022  RECEIVER PORT"), 7.5, 1.0,
               colour::kInkDim);
}

// The program's icon: a carbon tile with a dial ring and a lightning bolt in the
// standard orange, drawn on a 256-unit square.
void PaintAppIcon(QPainter& p)
{
    const Theme t = FamilyTheme(false);
    const QRectF tile(8, 8, 240, 240);
    // The tile leaves a margin of 8 on every side of the 256 square.
    Carbon(p, Rounded(tile, 44), colour::kGraphite, colour::kCarbon);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour::kEdge, 3));
    // The 3-wide pen is inset 1.5 with radius 43, so the stroke's outer edge meets the tile edge.
    p.drawPath(Rounded(tile.adjusted(1.5, 1.5, -1.5, -1.5), 43));

    // The dial: a ring of ten steps, seven lit.
    const QPointF c(128, 132);
    // Ten sectors, each 24 degrees wide and starting 30 degrees apart, leaving 6-degree gaps.
    // Together they run from 30 to 324 degrees, leaving 66 degrees open.
    for (int step = 0; step < 10; ++step) {
        const qreal a0 = 30 + step * 30.0, a1 = a0 + 24;
        p.setPen(Qt::NoPen);
        // step / 6.0 runs from 0 to 1 over steps 0 to 6, so step 6, the last lit one, passes 1 to
        // Mix. Steps 7 to 9 use kSteel.
        p.setBrush(step < 7 ? Mix(t.deep, t.accent, step / 6.0) : colour::kSteel);
        p.drawPath(RingSector(c, 78, 100, a0, a1));
    }

    QPainterPath bolt;
    // The bolt is one closed outline of six points, from its top at y 52 to its foot at y 212.
    bolt.moveTo(142, 52);
    bolt.lineTo(92, 142);
    bolt.lineTo(126, 142);
    bolt.lineTo(110, 212);
    bolt.lineTo(168, 112);
    bolt.lineTo(133, 112);
    bolt.closeSubpath();
    // Glow comes first, so the bolt's fill and outline are drawn over it.
    Glow(p, bolt, t.accent, 14);
    // The gradient spans y 52 to 212, the bolt's top and bottom points. The light colour is at the
    // top and the accent at the foot.
    QLinearGradient fill(0, 52, 0, 212);
    fill.setColorAt(0, t.light);
    fill.setColorAt(1, t.accent);
    p.setPen(QPen(t.deep, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(bolt);
}

} // namespace valkoran::skin::art
