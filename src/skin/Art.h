// SPDX-License-Identifier: GPL-3.0-or-later
// The illustrated pictures: the ESC models and the "connect" picture.
#pragma once

#include <QPainter>
#include <QString>

namespace valkoran::skin::art {

enum class EscKind { Stock, Modified, Drift, Crawler };

// The model picture of one ESC kind on a 280x312 canvas.
void PaintModel(QPainter& p, EscKind kind);
// The start page's picture on a 280x312 canvas: USB bridge, lead, ESC, "Connect your ESC".
void PaintConnect(QPainter& p);
// The program's icon on a 256 x 256 canvas.
void PaintAppIcon(QPainter& p);

} // namespace valkoran::skin::art
