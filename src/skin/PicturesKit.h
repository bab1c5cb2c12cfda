// SPDX-License-Identifier: GPL-3.0-or-later
// What the picture files share: the cache every picture goes through and two small
// conversions. Internal to the skin.
#pragma once

#include "Paint.h"
#include "Pictures.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <string>

namespace valkoran::skin {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

inline int SetKey(ImageSet set) { return static_cast<int>(set); }

template <class Paint>
QPixmap Pictures::cached(const QString& key, QSize size, Paint&& paint) const
{
    if (const auto it = cache_.constFind(key); it != cache_.cend()) return *it;
    QImage img = paint::Canvas(size.expandedTo(QSize(1, 1)));
    {
        QPainter p(&img);
        paint::Prepare(p);
        paint(p);
    }
    QPixmap pm = QPixmap::fromImage(img);
    cache_.insert(key, pm);
    return pm;
}

} // namespace valkoran::skin
