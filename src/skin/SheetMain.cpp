// SPDX-License-Identifier: GPL-3.0-or-later
// skin-sheet OUT.png [--split]: paints every skin picture of all three image sets onto
// one contact sheet (with a few window mock-ups at the top) for people to look at.
// --split also writes each section alone as OUT-<n>.png.

#include "Pictures.h"
#include "settings/Catalogue.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <vector>

using namespace valkoran::skin;

namespace {

// One picture on the sheet together with the label printed under it.
struct Item {
    QString label;
    QPixmap pixmap;
};

// A titled band of the sheet whose items are laid out in rows by Arrange.
struct Section {
    QString title;
    std::vector<Item> items;
};

// The sheet has a fixed width and rows wrap at that width. kLabel is the height of the label strip
// under each row, and kHeader is the height of a section's title band.
constexpr int kSheetWidth = 2240;
constexpr int kGap = 14;
constexpr int kLabel = 16;
constexpr int kHeader = 34;

QFont SheetFont(int px, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A 16x16 checkerboard, so transparency shows.
QBrush Checker()
{
    // The colour flips each time x/8 + y/8 changes parity, so the 16 px tile holds four 8 px
    // squares. As a brush this repeats across any rectangle it fills.
    QImage img(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(0x50, 0x50, 0x58) : qRgb(0x62, 0x62, 0x6C));
    return QBrush(img);
}

// Arrange places items left to right and starts a new row when the next item would pass the right
// margin. It returns the section's total height. With at set to null it only measures, which is
// how main sizes the sheet, so Draw and main must both rely on this one function.
int Arrange(const Section& s, std::vector<QPoint>* at)
{
    int x = kGap, y = kHeader + kGap, rowH = 0;
    for (const Item& it : s.items) {
        const QSize sz = it.pixmap.size();
        // The x > kGap check keeps an item wider than the sheet on a row of its own instead of
        // wrapping forever. For the mock-ups (800, 1024, 1024, 800) the first two fit together;
        // the third 1024 would reach 2890, past 2226, so it wraps and the last 800 joins it.
        if (x > kGap && x + sz.width() > kSheetWidth - kGap) {
            x = kGap;
            y += rowH + kLabel + kGap;
            rowH = 0;
        }
        if (at) at->push_back({x, y});
        // Each slot is at least 60 px wide, so a tiny pixmap still leaves room for its label. The
        // next row's offset uses the tallest pixmap seen so far in the current row.
        x += std::max(sz.width(), 60) + kGap;
        rowH = std::max(rowH, sz.height());
    }
    // The height is the top of the last row plus its tallest picture, one label strip and one gap.
    return y + rowH + kLabel + kGap;
}

void Draw(QPainter& p, const Section& s, int top)
{
    std::vector<QPoint> at;
    // The positions come from the same Arrange call that sized the sheet, so this section fills
    // exactly the band from top to top + h.
    const int h = Arrange(s, &at);
    p.fillRect(QRect(0, top, kSheetWidth, h), QColor(0x2A, 0x2A, 0x30));
    p.fillRect(QRect(0, top, kSheetWidth, kHeader), QColor(0x14, 0x14, 0x18));
    p.setFont(SheetFont(18, true));
    p.setPen(Qt::white);
    p.drawText(QRect(kGap, top, kSheetWidth, kHeader), Qt::AlignVCenter | Qt::AlignLeft, s.title);
    const QBrush checker = Checker();
    p.setFont(SheetFont(11, false));
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Item& it = s.items[i];
        const QRect r(at[i] + QPoint(0, top), it.pixmap.size());
        // The checkerboard is painted under each picture, so transparent areas show as a pattern
        // instead of blending into the grey background.
        p.fillRect(r, checker);
        p.drawPixmap(r.topLeft(), it.pixmap);
        p.setPen(QColor(0xD0, 0xD0, 0xD8));
        // QRect::bottom() is the last row inside the rectangle, so the label starts on the first
        // row below the picture. The label's width matches the slot width Arrange reserved.
        p.drawText(QRect(r.left(), r.bottom() + 1, std::max(r.width(), 60) + kGap, kLabel),
                   Qt::AlignLeft | Qt::AlignVCenter, it.label);
    }
}

QString SetName(ImageSet s)
{
    // Any set other than Pro or Hybrid is named Standard.
    switch (s) {
    case ImageSet::Pro: return QStringLiteral("Pro");
    case ImageSet::Hybrid: return QStringLiteral("Hybrid");
    default: return QStringLiteral("Standard");
    }
}

// The window as the main window composes it, for judging the whole look.
QPixmap MockUp(const Pictures& pics, Layout layout, ImageSet set, int modelClass, int page, Style style)
{
    // These dimensions repeat the numbers in PaintBackground, so the pictures line up with the
    // columns, wells and tab painted into the background.
    const bool big = layout == Layout::Big;
    const int W = big ? 1024 : 800, H = big ? 768 : 600;
    const int T = big ? 26 : 22, B = big ? 70 : 54, Q = W / 4 - 8;
    QPixmap out(W, H);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Every non-Standard set uses the second background variant.
    p.drawPixmap(0, 0, pics.background(layout, set != ImageSet::Standard));
    p.drawPixmap(W - 54, 1, pics.windowButton(false, false));
    p.drawPixmap(W - 28, 1, pics.windowButton(true, true));
    // Class 0 is treated as the start page: the connect picture, the bottom frame and the footer
    // are drawn, and the function returns before any side buttons or the status column.
    if (modelClass == 0) {
        p.drawPixmap(W / 2 - 140, H / 2 - 184, pics.connect());
        p.drawPixmap(W / 2 - 207, H - 88, pics.bottomFrame());
        p.drawPixmap(W / 2 - 271, H - 168, pics.footer());
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(14);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(W / 2 - 100, H - 68), QPoint(W / 2 + 150, H + 12)), Qt::AlignVCenter,
                   QStringLiteral("\nSoftware version V1.1.0.23"));
        return out;
    }
    // Nine side buttons with ids 1003 to 1011 are stacked down the left column, with the second
    // one shown hovered. Rows are 46 px tall with 10 px gaps in the big layout, or 40 px tall with
    // 4 px gaps in the small one.
    const QSize side(Q - 30, big ? 46 : 40);
    for (int i = 0; i < 9; ++i)
        p.drawPixmap(16, T + 18 + i * (side.height() + (big ? 10 : 4)),
                     pics.sideButton(set, 1003 + i, i == 1, side));
    // This spot puts the indicator inside the well PaintBackground draws at (2, H - 114).
    p.drawPixmap(4, H - 112, pics.linkIndicator(true));
    p.drawPixmap(W - Q, T, pics.statusColumn(QSize(Q, H - B)));
    {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(7);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPoint(W - Q + 4, T + 10), QStringLiteral("Current Status"));
        // The summary list: the mask's visible pixels in the list colour, label plates on it.
        const int lx = W - W / 4 + 10, ly = big ? 38 : 32;
        const QImage mask = pics.scrollBackground(QSize(W / 4 - 12, H - (big ? 92 : 72)));
        p.drawImage(lx, ly, mask);
        f.setPointSize(big ? 7 : 8);
        p.setFont(f);
        const char* rows[] = {"PC Software Version", "ESC Temperature", "ESC Firmware Version", "ESC Model",
                              "Motor Rotation"};
        // Five status plates are placed on a 34 px pitch, each with its label drawn in black over
        // it.
        for (int i = 0; i < 5; ++i) {
            p.drawPixmap(lx + 4, ly + 8 + i * 34, pics.statusBar());
            p.setPen(Qt::black);
            p.drawText(QRect(lx + 8, ly + 8 + i * 34, 100, 26), Qt::AlignVCenter, QString::fromLatin1(rows[i]));
        }
    }
    // Page 0 is the home page, showing the model picture and its caption. Any other page number
    // draws a settings page.
    if (page == 0) {
        p.drawPixmap(W / 2 - 140, H / 2 - 184, pics.model(modelClass));
        p.drawPixmap(W / 2 - 176, H / 2 + 125, pics.caption(modelClass));
        return out;
    }
    const bool ring = style == Style::Ring;
    // The title offset a, the value offset b and the page offset c, all measured from the window's
    // centre, depend on the style. For example, the ring style puts the title 132 px below centre
    // and the bar style 92 px below.
    const int a = ring ? 132 : 92, b = ring ? -56 : -142, c = ring ? -216 : -248;
    p.drawPixmap(W / 2 - 182, H / 2 + c, pics.pageBackground(set, style));
    p.drawPixmap(W / 2 - 182, H / 2 + c, pics.frame(set, style));
    // The ring style shows a dial at step 6. The bar style instead lays out seven segments 24 px
    // apart.
    if (ring) {
        p.drawPixmap(W / 2 - 180, H / 2 - 200, pics.dial(set, 6));
    } else {
        for (int i = 0; i < 7; ++i)
            p.drawPixmap(W / 2 + 24 * i - 128, H / 2 - 38, pics.segment(set, i < 7 ? Segment::Low : Segment::High));
    }
    p.drawPixmap(W / 2 - 226, H / 2 + a, pics.title(set, page, modelClass));
    p.drawPixmap(W / 2 - 110, H / 2 + b, pics.value(set, page, 6, modelClass));
    p.drawPixmap(W / 2 - 45, H / 2 - 226, pics.navArrow(false, false));
    p.drawPixmap(W / 2 - 45, H / 2 + (ring ? 220 : 228), pics.navArrow(true, true));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Forces the offscreen platform when none is set, so the tool can run without a display. An
    // existing setting is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A missing output path exits with code 2 after printing the usage.
    if (argc < 2) {
        std::fprintf(stderr, "usage: skin-sheet OUT.png [--split]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // --split is recognised only as the exact second argument; anything else is ignored.
    const bool split = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("--split");
    const Pictures pics;
    const ImageSet sets[3] = {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid};
    std::vector<Section> sections;

    // Four mock-ups cover the start page, the home page, a ring page and a bar page, across both
    // layouts and all three sets.
    sections.push_back({QStringLiteral("Mock-ups (pictures placed as the window places them)"),
                        {{QStringLiteral("start page 800x600"), MockUp(pics, Layout::Small, ImageSet::Standard, 0, 0, Style::Ring)},
                         {QStringLiteral("home, modified 1024x768"), MockUp(pics, Layout::Big, ImageSet::Standard, 1, 0, Style::Ring)},
                         {QStringLiteral("Pro, ring page 1024x768"), MockUp(pics, Layout::Big, ImageSet::Pro, 4, 3, Style::Ring)},
                         {QStringLiteral("Hybrid, bar page 800x600"), MockUp(pics, Layout::Small, ImageSet::Hybrid, 6, 5, Style::Bar)}}});

    sections.push_back({QStringLiteral("Window backgrounds"),
                        {{QStringLiteral("Big, standard"), pics.background(Layout::Big, false)},
                         {QStringLiteral("Small, standard"), pics.background(Layout::Small, false)},
                         {QStringLiteral("Big, Pro/Hybrid"), pics.background(Layout::Big, true)},
                         {QStringLiteral("Small, Pro/Hybrid"), pics.background(Layout::Small, true)}}});

    Section home{QStringLiteral("Start and home pages"), {}};
    home.items.push_back({QStringLiteral("connect"), pics.connect()});
    // Class 0 is included to show model()'s fallback to the connect picture.
    for (int cls : {1, 2, 3, 7, 0}) home.items.push_back({QStringLiteral("model(%1)").arg(cls), pics.model(cls)});
    // These are the classes CaptionOf knows about, so every caption here is non-empty.
    for (int cls : {1, 2, 3, 4, 5, 6, 7, 10})
        home.items.push_back({QStringLiteral("caption(%1)").arg(cls), pics.caption(cls)});
    home.items.push_back({QStringLiteral("footer"), pics.footer()});
    home.items.push_back({QStringLiteral("bottomFrame"), pics.bottomFrame()});
    home.items.push_back({QStringLiteral("link present"), pics.linkIndicator(true)});
    home.items.push_back({QStringLiteral("link absent"), pics.linkIndicator(false)});
    home.items.push_back({QStringLiteral("statusColumn 248x698"), pics.statusColumn(QSize(248, 698))});
    home.items.push_back({QStringLiteral("statusColumn 192x546"), pics.statusColumn(QSize(192, 546))});
    home.items.push_back({QStringLiteral("scroll_bg 240x540"), QPixmap::fromImage(pics.scrollBackground(QSize(240, 540)))});
    sections.push_back(std::move(home));

    Section small{QStringLiteral("Small controls"), {}};
    small.items.push_back({QStringLiteral("statusBar"), pics.statusBar()});
    for (bool close : {false, true})
        for (bool hover : {false, true})
            small.items.push_back({QStringLiteral("win %1%2").arg(close ? "close" : "size").arg(hover ? " hover" : ""),
                                   pics.windowButton(close, hover)});
    for (bool playing : {true, false})
        small.items.push_back({QStringLiteral("sound %1").arg(playing ? "on" : "off"), pics.soundIcon(playing)});
    for (bool next : {false, true})
        for (bool hover : {false, true})
            small.items.push_back({QStringLiteral("%1%2").arg(next ? "next" : "prev").arg(hover ? " hover" : ""),
                                   pics.navArrow(next, hover)});
    small.items.push_back({QStringLiteral("customButton"), pics.customButton()});
    for (int pct : {0, 7, 57, 100})
        small.items.push_back({QStringLiteral("progress %1").arg(pct), pics.progressBar(pct, QSize(184, 22))});
    small.items.push_back({QStringLiteral("progress 300x30"), pics.progressBar(42, QSize(300, 30))});
    for (int i = 0; i <= 33; ++i) small.items.push_back({QStringLiteral("rec %1").arg(i), pics.recommendation(i)});
    sections.push_back(std::move(small));

    // Each image set adds three sections. The Hybrid set uses class 6 and the others use class 1
    // for titles, page buttons and values.
    for (ImageSet set : sets) {
        const QString name = SetName(set);
        const int cls = set == ImageSet::Hybrid ? 6 : 1;
        Section s{name + QStringLiteral(" set: dial, bar, page"), {}};
        // Dial steps -1 through 11 are painted, 13 pictures in all.
        for (int step = -1; step <= 11; ++step)
            s.items.push_back({QStringLiteral("dial %1").arg(step), pics.dial(set, step)});
        s.items.push_back({QStringLiteral("low"), pics.segment(set, Segment::Low)});
        s.items.push_back({QStringLiteral("high"), pics.segment(set, Segment::High)});
        s.items.push_back({QStringLiteral("custom segment"), pics.segment(set, Segment::Custom)});
        for (Style st : {Style::Ring, Style::Bar}) {
            const QString sn = st == Style::Ring ? QStringLiteral("ring") : QStringLiteral("bar");
            s.items.push_back({QStringLiteral("pageBackground ") + sn, pics.pageBackground(set, st)});
            s.items.push_back({QStringLiteral("frame ") + sn, pics.frame(set, st)});
        }
        for (int slot = 1; slot <= 14; ++slot)
            s.items.push_back({QStringLiteral("title %1").arg(slot), pics.title(set, slot, cls)});
        sections.push_back(std::move(s));

        Section b{name + QStringLiteral(" set: buttons"), {}};
        const QSize sideSize(210, 46), pageSize(170, 44);
        for (bool hover : {false, true})
            for (int id = 1003; id <= 1011; ++id)
                b.items.push_back({QStringLiteral("side %1%2").arg(id).arg(hover ? " hover" : ""),
                                   pics.sideButton(set, id, hover, sideSize)});
        b.items.push_back({QStringLiteral("side 1004 small"), pics.sideButton(set, 1004, false, QSize(160, 38))});
        b.items.push_back({QStringLiteral("side 1009 tile"), pics.sideButton(set, 1009, true, QSize(70, 70))});
        for (bool hover : {false, true})
            for (int slot = 1; slot <= 14; ++slot)
                b.items.push_back({QStringLiteral("page %1%2").arg(slot).arg(hover ? " hover" : ""),
                                   pics.pageButton(set, slot, cls, hover, pageSize)});
        sections.push_back(std::move(b));

        Section v{name + QStringLiteral(" set: values"), {}};
        // Each slot gets one picture per entry in its list, as counted by ListSize. Value index 0
        // is shown separately as the empty case.
        for (int slot = 1; slot <= 14; ++slot)
            for (int i = 1; i <= valkoran::ListSize(slot); ++i)
                v.items.push_back({QStringLiteral("%1/%2").arg(slot).arg(i), pics.value(set, slot, i, cls)});
        v.items.push_back({QStringLiteral("no value"), pics.value(set, 1, 0, cls)});
        sections.push_back(std::move(v));
    }

    // The image must be sized before painting, so the heights are summed with the same Arrange
    // calls that Draw uses. This keeps every section band lined up.
    int total = 0;
    for (const Section& s : sections) total += Arrange(s, nullptr);
    QImage sheet(kSheetWidth, total, QImage::Format_RGB32);
    sheet.fill(QColor(0x2A, 0x2A, 0x30));
    {
        QPainter p(&sheet);
        int top = 0;
        for (const Section& s : sections) {
            Draw(p, s, top);
            top += Arrange(s, nullptr);
        }
    }
    // Exits with 1 if the sheet cannot be written, and no split files are attempted in that case.
    if (!sheet.save(out)) {
        std::fprintf(stderr, "skin-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    // Each section is painted again at top 0 into its own image. The file is named after the
    // output, so "dir/sheet.png" gives "dir/sheet-0.png", "dir/sheet-1.png" and so on.
    if (split) {
        const QFileInfo fi(out);
        for (size_t i = 0; i < sections.size(); ++i) {
            const int h = Arrange(sections[i], nullptr);
            QImage part(kSheetWidth, h, QImage::Format_RGB32);
            QPainter p(&part);
            Draw(p, sections[i], 0);
            p.end();
            part.save(fi.path() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral("-%1.png").arg(i));
        }
    }
    // The summary reports the sheet's width, the total height and the number of sections.
    std::printf("%s: %d x %d, %zu sections\n", argv[1], kSheetWidth, total, sections.size());
    return 0;
}
