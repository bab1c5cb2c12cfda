// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing helpers shared by the skin's pictures: palette, carbon texture, bevelled
// plates, glow, text that fits its box. Internal to the skin library.
#pragma once

#include "Pictures.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace valkoran::skin::paint {

// Colours of one image set.
struct Theme {
    QColor accent; // the set's colour
    QColor light;  // a paler tint of it, for text and highlights
    QColor deep;   // a darker shade, for gradients' far end
    QColor hot;    // the "high" colour (top segments, warnings)
    QColor second; // a second accent, used as a stripe next to the first
};

Theme ThemeOf(ImageSet set);
// Pictures shared by the Pro and the hybrid sets use the "premium" family theme:
// titanium with a cyan-to-lime stripe; the standard family is orange.
Theme FamilyTheme(bool premium);
bool Premium(ImageSet set);

namespace colour {
inline const QColor kInk(0xF4, 0xF7, 0xFA);       // crisp white text
inline const QColor kInkDim(0x9A, 0xA6, 0xB5);    // secondary text
inline const QColor kGraphite(0x1A, 0x21, 0x2B);  // panel top
inline const QColor kCarbon(0x0A, 0x0D, 0x12);    // panel bottom
inline const QColor kSteel(0x2C, 0x35, 0x42);     // raised surfaces
inline const QColor kEdge(0x4A, 0x57, 0x68);      // bevel edges
inline const QColor kGood(0x3D, 0xF5, 0x6B);      // linked
inline const QColor kBad(0xFF, 0x3B, 0x3B);       // not answering
} // namespace colour

QColor Mix(const QColor& a, const QColor& b, qreal t);
QColor Alpha(QColor c, int alpha);

// A transparent canvas and a painter set up for smooth drawing.
QImage Canvas(QSize size);
void Prepare(QPainter& p);

// Fills a shape with a vertical graphite gradient and a twill carbon weave over it.
void Carbon(QPainter& p, const QPainterPath& shape, const QColor& top, const QColor& bottom,
            qreal weave = 0.55);
void Carbon(QPainter& p, const QRectF& rect, const QColor& top, const QColor& bottom,
            qreal weave = 0.55);

// Soft glow around a path (a few widening strokes of falling alpha).
void Glow(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width, int passes = 6);

// A bevelled, glossy plate: dark body, rim light, gloss on the upper half, an accent
// border (brighter and with an outer glow when `hover`).
void GlossyPlate(QPainter& p, const QRectF& rect, qreal radius, const QColor& accent, bool hover,
                 qreal accentStrength = 0.55);

// The upper-half gloss of a rounded shape.
void Gloss(QPainter& p, const QRectF& rect, qreal radius, int alpha = 46);

// A recessed (inset) well.
void Well(QPainter& p, const QRectF& rect, qreal radius);

// A rectangle with cut (chamfered) corners.
QPainterPath Chamfered(const QRectF& r, qreal cut);
QPainterPath Rounded(const QRectF& r, qreal radius);

// A small metal screw head.
void Screw(QPainter& p, const QPointF& c, qreal r, qreal angleDeg = 30);
// A round LED with its glow.
void Led(QPainter& p, const QPointF& c, qreal r, const QColor& colour, bool lit = true);

QFont Font(qreal pixelSize, bool bold = true, bool condensed = false);

// Draws text inside `box` at the largest size from maxPx down to minPx that fits, on one
// line or (up to maxLines = 2) on two balanced lines; explicit '\n' breaks are kept; then
// the condensed face; last, elided. A dark shadow under the text keeps it crisp on any backdrop.
void FitText(QPainter& p, const QRectF& box, const QString& text, qreal maxPx, qreal minPx,
             const QColor& colour, Qt::Alignment align = Qt::AlignCenter, bool bold = true,
             bool shadow = true, int maxLines = 2);

// Text along a straight line with letter spacing (labels like "CURRENT STATUS").
void SpacedText(QPainter& p, const QRectF& box, const QString& text, qreal px, qreal spacing,
                const QColor& colour, Qt::Alignment align = Qt::AlignCenter, bool bold = true);

// Angle on a dial measured from the bottom, growing clockwise on screen (degrees) ->
// Qt angle (degrees, counter-clockwise from 3 o'clock).
inline qreal QtAngle(qreal fromBottomClockwise) { return -90.0 - fromBottomClockwise; }
QPointF OnCircle(const QPointF& c, qreal r, qreal fromBottomClockwise);
// An annular sector between two dial angles (from-bottom, clockwise, degrees).
QPainterPath RingSector(const QPointF& c, qreal inner, qreal outer, qreal a0, qreal a1);

// Side-button icons, stroked in `colour` inside `box`.
void Icon(QPainter& p, int id, const QRectF& box, const QColor& colour, const QColor& accent);

} // namespace valkoran::skin::paint
