// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ContactSheet.h"

#include "app/MainWindow.h"
#include "settings/Catalogue.h"

#include <QFont>
#include <QPainter>

#include <utility>
#include <vector>

namespace valkoran::app {

QImage ContactSheet(MainWindow& w, const QString& title, const QImage& startPage)
{
    std::vector<std::pair<QString, QImage>> views;
    const auto layoutName = [&w] { return QString(w.bigScreen() ? "1024x768" : "800x600"); };
    if (!startPage.isNull()) views.emplace_back("start page " + layoutName(), startPage);
    auto take = [&](const QString& name) { views.emplace_back(name + " " + layoutName(), w.grab().toImage()); };

    for (int layout = 0; layout < 2; ++layout) {
        w.OnCommand(IdHome);
        take("home");
        w.OnCommand(IdParamMode);
        take("page buttons");
        const EscSettings& s = w.esc().settings;
        for (int style = 0; style < 2; ++style) {
            for (int slot = 1; slot <= kSlotCount; ++slot) {
                if (s.options(slot) == 0) continue;
                w.OnCommand(PageButtonId(slot));
                take(QString("%1 page %2").arg(style == 0 ? "ring" : "bar").arg(slot));
            }
            w.OnCommand(IdStyle);
        }
        if (s.ModelClass == 6) {
            w.OnCommand(IdParamMode);
            w.OnCommand(IdBoostList);
            take("Boost Guide");
        }
        w.OnCommand(IdHome);
        w.ToggleWindowSize();
    }

    // Thumbnails at half size in rows of six, each with its name under it.
    constexpr int columns = 6, thumbW = 512, thumbH = 384, label = 22, gap = 12, header = 44;
    const int rows = (static_cast<int>(views.size()) + columns - 1) / columns;
    QImage sheet(columns * (thumbW + gap) + gap, header + rows * (thumbH + label + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(0x20, 0x24, 0x2a));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont big("DejaVu Sans");
    big.setPixelSize(24);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::white);
    p.drawText(QRect(gap, 0, sheet.width(), header), Qt::AlignVCenter | Qt::AlignLeft, title);
    QFont small("DejaVu Sans");
    small.setPixelSize(14);
    p.setFont(small);
    for (size_t i = 0; i < views.size(); ++i) {
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const QRect cell(gap + col * (thumbW + gap), header + row * (thumbH + label + gap), thumbW, thumbH);
        const QImage& shot = views[i].second;
        const QImage scaled = shot.scaled(cell.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(cell.topLeft(), scaled);
        p.setPen(QColor(0xc8, 0xd0, 0xda));
        p.drawText(QRect(cell.left(), cell.top() + scaled.height() + 2, thumbW, label), Qt::AlignLeft | Qt::AlignVCenter,
                   views[i].first);
    }
    return sheet;
}

} // namespace valkoran::app
