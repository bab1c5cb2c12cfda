// SPDX-License-Identifier: GPL-3.0-or-later
// The window skin: backgrounds, the model picture and its caption, the bottom frame, the footer and the link indicator.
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

// ---------------------------------------------------------------------------------
// The window skin.

void PaintBackground(QPainter& p, int W, int H, bool big, bool premium)
{
    const Theme th = FamilyTheme(premium);
    // T is the top bar's height and B the height of the band kept free at the bottom. Q is the
    // width of each side column: the small layout gives 800/4 - 8 = 192 and the big one gives
    // 1024/4 - 8 = 248. These numbers match the status column sizes the sheet asks for, 192x546
    // and 248x698, which are Q by H - B.
    const int T = big ? 26 : 22;
    const int B = big ? 70 : 54;
    const int Q = W / 4 - 8;
    const QRectF all(0, 0, W, H);

    // The carbon fill covers the whole canvas and is painted first, so every later layer in this
    // function sits on top of it; moving it later would hide all of them.
    Carbon(p, all, QColor(0x1A, 0x21, 0x2B), QColor(0x06, 0x08, 0x0B), 0.75);

    // Light on the middle, dark towards the corners.
    const QPointF mid(W / 2.0, H / 2.0 - 20);
    {
        // The accent glow reaches 0.62 of the height from a centre raised 20 px. The premium theme
        // starts it at alpha 34 instead of 40, and it fades to nothing at the edge.
        QRadialGradient spot(mid, H * 0.62);
        spot.setColorAt(0, Alpha(th.accent, premium ? 34 : 40));
        spot.setColorAt(0.5, Alpha(th.accent, 10));
        spot.setColorAt(1, Alpha(th.accent, 0));
        p.fillRect(all, spot);
        // The vignette's radius is 0.6 of the diagonal, which is 768 px for 1024x768. It stays
        // clear out to 55% of that radius, so only the outer ring and the corners darken.
        QRadialGradient vignette(mid, std::hypot(W, H) * 0.6);
        vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
        vignette.setColorAt(1, QColor(0, 0, 0, 150));
        p.fillRect(all, vignette);
    }

    // An instrument scale watermark behind the page area.
    p.save();
    // The brush is cleared so the rings stay outlines. The surrounding save/restore keeps this pen
    // and brush from leaking into the brackets drawn next.
    p.setBrush(Qt::NoBrush);
    // The rings sit at R, R+26 and R+52, and each one is a little brighter than the one inside it.
    // With H = 600 that gives radii 198, 224 and 250.
    const qreal R = H * 0.33;
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 10 + i * 3), 1));
        p.drawEllipse(mid, R + i * 26, R + i * 26);
    }
    // One tick every 6 degrees gives 60 ticks, and every fifth one (each 30 degrees) is a wider
    // accent major tick. Ticks start on the outermost ring at R+52 and run outward 8 px, or 14 px
    // for a major tick.
    for (int a = 0; a < 360; a += 6) {
        const bool major = a % 30 == 0;
        p.setPen(QPen(major ? Alpha(th.accent, 40) : QColor(255, 255, 255, 16), major ? 2 : 1));
        p.drawLine(OnCircle(mid, R + 52, a), OnCircle(mid, R + (major ? 66 : 60), a));
    }
    p.restore();

    // Corner brackets of the page area.
    {
        // The page area is inset 14 px from each side column, so it stays centred. Its bottom edge
        // lands exactly on H - B. In the small layout it is the box from (206, 34), 388 wide and
        // 512 tall, ending at 546.
        const QRectF page(Q + 14, T + 12, W - 2 * Q - 28, H - T - B - 12);
        p.save();
        p.setPen(QPen(Alpha(th.accent, 130), 2, Qt::SolidLine, Qt::SquareCap));
        const qreal L = 22;
        // Each bracket is two 22 px legs drawn from a corner. The signs sx and sy point both legs
        // into the page area, which is why each corner passes its own pair of signs.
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
        // The left column stops 128 px above the bottom edge. That leaves space for the link
        // indicator's well, which starts at H - 114.
        const QRectF col(6, T + 8, Q - 14, H - T - 8 - 128);
        const QPainterPath path = Rounded(col, 10);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 110));
        // The shadow is the same rounded shape moved 2 px down. The carbon body painted over it
        // hides everything except a 2 px dark lip along the bottom.
        p.drawPath(Rounded(col.translated(0, 2), 10));
        p.restore();
        Carbon(p, path, QColor(0x20, 0x28, 0x33), QColor(0x0C, 0x10, 0x15), 0.8);
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 26), 1));
        // The outline is inset half a pixel so that its 1 px pen falls on whole pixels instead of
        // straddling two.
        p.drawPath(Rounded(col.adjusted(0.5, 0.5, -0.5, -0.5), 10));
        // The edge gradient is transparent at both ends and changes from accent to second colour
        // along the way. In the non-premium theme the second colour is dimmer, at alpha 120.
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
        // This is the bay for the link indicator. The sheet's mock-up places the 182x106 indicator
        // at (4, H - 112), which is 2 px inside this 186x110 well on every side.
        Well(p, QRectF(2, H - 114, 186, 110), 10);
    }

    // Right column: the groove the status column sits in.
    {
        // This rectangle is the same one the status column pixmap fills, which is placed at (W -
        // Q, T) with size Q by H - B. The two outlines around it are drawn slightly outside it so
        // they frame the column without being covered.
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
        // The line gradient runs the full width and fades out at both ends. It is drawn with a 2
        // px pen at y = H - 2, so it sits on the bottom pixel rows.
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
        // The top bar is filled last among the large areas, so it covers the tops of the watermark
        // and of the glow. It gets a 1 px highlight at its top and a 2 px accent line on its
        // bottom row.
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
            // The second chevron starts 0.55h to the right of the first, so the two overlap
            // slightly. Each outline traces the arrow's back, its tip at 0.75h and its notch at
            // 0.45h.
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
        // The product name is painted twice: first in translucent black 1 px lower as a shadow,
        // then in ink on top of it.
        QFont f = Font(T * 0.55, true);
        f.setItalic(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        p.setFont(f);
        // The first chevron ends at x0 + 0.75h and the second at x0 + 1.3h. Starting the text at
        // 1.5h + 8 leaves a gap after the logo.
        const qreal tx = x0 + h * 1.5 + 8;
        const QString name = QStringLiteral("VALKORAN");
        // The width is measured with the same font, including its letter spacing. That keeps the
        // "ESC LINK" tag exactly 8 px after the name at any bar height.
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
// A caption's large first line and its smaller, spaced-out second line.
struct CaptionText {
    QString main, sub;
};

// CaptionOf returns false for any class not listed, such as 0, 8 or 9, and leaves out unchanged in
// that case. caption() then returns an empty pixmap for that class.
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
    // Every shape here is built for a fixed 372x110 canvas. The chamfered body is offset by (2,
    // 10) to leave room for its shadow and glow.
    const QPainterPath body = Chamfered(r, 18);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 140));
    // The shadow is the body shape moved 3 px down, painted before the body so that only its lower
    // edge shows.
    p.drawPath(Chamfered(r.translated(0, 3), 18));
    p.restore();
    // The layers are painted in order: glow, then carbon fill, then gloss. Each one lies over the
    // one before it.
    Glow(p, body, th.accent, 10, 4);
    Carbon(p, body, QColor(0x2A, 0x33, 0x40), QColor(0x0A, 0x0D, 0x12), 0.8);
    Gloss(p, r, 6, 36);
    p.save();
    // Clipping to the body trims the stripes and the wedge along the chamfered edge. The restore
    // further down removes the clip before the outline is drawn.
    p.setClipPath(body);
    // Speed stripes at the right.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QPainterPath s;
        // There are four slanted stripes starting at x = 292 and spaced 16 px apart, leaning 30 px
        // across the body's height. They alternate between accent and second colour, fading from
        // alpha 150 to 75.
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
    // The wedge fills the left end of the body. Its gradient runs from the accent lightened 30%
    // toward white at the top down to the theme's deep colour.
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
    // The loop tries pixel sizes from 40 down to 14 and stops at the first one whose width fits in
    // 262 px. If no size fits, the text stays at 14 px.
    for (int px = 40; px >= 14; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(t.main) <= mainBox.width()) break;
    }
    QPainterPath word;
    const QFontMetricsF fm(f);
    // The baseline is set to the box centre plus half the cap height, so capital letters sit
    // centred on the box's vertical middle.
    word.addText(mainBox.left(), mainBox.center().y() + fm.capHeight() / 2, f, t.main);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 180));
    // The text is drawn as a path so it can be filled with a gradient. A black copy moved (1.5, 2)
    // goes underneath it as a drop shadow.
    p.drawPath(word.translated(1.5, 2));
    QLinearGradient tg(0, mainBox.top() + 8, 0, mainBox.bottom() - 8);
    tg.setColorAt(0, Qt::white);
    tg.setColorAt(1, QColor(0xC8, 0xD2, 0xDE));
    p.setBrush(tg);
    p.drawPath(word);
    SpacedText(p, QRectF(36, 66, 260, 24), t.sub, 15, 3, th.accent, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

QPixmap Pictures::background(Layout layout, bool hybridOrPro) const
{
    // Only the layout and the flag choose the result. The key string is built from both, so each
    // of the four combinations gets its own cache entry.
    const bool big = layout == Layout::Big;
    const QSize size = big ? QSize(1024, 768) : QSize(800, 600);
    return cached(QStringLiteral("bg/%1/%2").arg(big).arg(hybridOrPro), size, [&](QPainter& p) {
        PaintBackground(p, size.width(), size.height(), big, hybridOrPro);
    });
}

QPixmap Pictures::connect() const
{
    // The connect picture uses the same 280x312 size as the model pictures. This lets model()
    // return it in their place and still fit the same spot.
    return cached(QStringLiteral("connect"), {280, 312}, [](QPainter& p) { art::PaintConnect(p); });
}

QImage Pictures::appIcon(int size) const
{
    // The icon is not cached. Its art is drawn in a 256-unit square scaled to the requested size,
    // so for size 64 the painter scales by 0.25.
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
    // Several classes share one artwork: 3 and 6 share Stock, and 1, 4, 5 and 10 share Modified.
    // The key is built from the kind rather than the class, so classes that share a kind share one
    // cached picture.
    switch (modelClass) {
    case 2: kind = art::EscKind::Drift; break;
    case 3:
    case 6: kind = art::EscKind::Stock; break;
    case 1:
    case 4:
    case 5:
    case 10: kind = art::EscKind::Modified; break;
    case 7: kind = art::EscKind::Crawler; break;
    // Any class without a kind, class 0 for example, gets the connect picture instead of a model.
    default: return connect();
    }
    return cached(QStringLiteral("model/%1").arg(static_cast<int>(kind)), {280, 312},
                  [&](QPainter& p) { art::PaintModel(p, kind); });
}

QPixmap Pictures::caption(int modelClass) const
{
    CaptionText t;
    // Classes without caption text return an empty pixmap before any painting happens.
    if (!CaptionOf(modelClass, t)) return {};
    // Only kHybridClass gets the Hybrid theme. Every other captioned class uses the Standard
    // theme, so the key only needs the class.
    const Theme th = ThemeOf(modelClass == kHybridClass ? ImageSet::Hybrid : ImageSet::Standard);
    return cached(QStringLiteral("caption/%1").arg(modelClass), {372, 110},
                  [&](QPainter& p) { PaintCaption(p, th, t); });
}

QPixmap Pictures::bottomFrame() const
{
    // The canvas is 417x38 and the body is inset to (1, 2, 415, 34), leaving room for the
    // underline at y = 35.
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
        // A tick is drawn every 12 px inside the well, starting 12 px in and stopping before the
        // last 8 px. On the well from 24 to 393 that gives 30 ticks, at x = 36 through 384.
        for (qreal x = well.left() + 12; x < well.right() - 8; x += 12)
            p.drawLine(QPointF(x, well.top() + 5), QPointF(x, well.bottom() - 5));
        for (bool left : {true, false}) {
            QPainterPath v;
            // The left triangle has its base at x = 8 and its tip 9 px to the right. The right one
            // mirrors it from x = 409, so both arrows point toward the well.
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
    // The canvas is 542x68 and holds a chamfered 538x60 panel. A 2 px-lower copy of the panel
    // drawn underneath serves as its shadow.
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
            // The three steps sit in 176 px slots starting at x = 14, 190 and 366. Each slot holds
            // a numbered disc at x + 16 and a text box 130 px wide starting at x + 36.
            const qreal x = 14 + i * 176;
            const QPointF c(x + 16, 34);
            QPainterPath disc;
            disc.addEllipse(c, 13, 13);
            Glow(p, disc, th.accent, 6, 3);
            // The highlight's centre is moved 4 px left and 5 px up from the disc centre, so the
            // disc looks lit from its upper left.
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
            // Dividers are drawn at x + 170 only after the first two slots, so the last step has
            // no line after it.
            if (i < 2) {
                p.setPen(QPen(QColor(255, 255, 255, 40), 1));
                p.drawLine(QPointF(x + 170, 16), QPointF(x + 170, 52));
            }
        }
    });
}

QPixmap Pictures::linkIndicator(bool present) const
{
    // The key includes the present flag, so the linked and unlinked indicators are cached
    // separately. Both pick their colours from kGood or kBad.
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
        // The bridge box and the ESC box share one gradient and outline. They differ only in their
        // rectangles and labels.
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
        // When linked, the cable is one glowing line from the bridge box to the ESC box. Four
        // white dots sit 18 px apart along it, at x = 66, 84, 102 and 120, short of the ESC box at
        // 130.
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
            // When there is no answer, the cable is drawn in two pieces with a gap from 80 to 102.
            // A red-glowing cross sits in that gap, spanning x from 85 to 97.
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

} // namespace valkoran::skin
