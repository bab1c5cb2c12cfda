// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusPanel.h"

#include <QBitmap>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

namespace valkoran::app {

StatusPanel::StatusPanel(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setFocusPolicy(Qt::ClickFocus);
}

bool StatusPanel::Relayout(bool bigScreen, int modelClass, const QString& maskFile, const QPixmap& labelBackdrop)
{
    layout_ = SummaryLayoutFor(bigScreen, modelClass);
    labelBackdrop_ = labelBackdrop;
    editor_.scroll.Reset(layout_.contentHeight, height());

    // The panel's shape: every pixel of the bitmap that is not black.
    QImage shape(maskFile);
    if (shape.isNull()) {
        clearMask();
        update();
        return false;
    }
    shape = shape.scaled(size()).convertToFormat(QImage::Format_RGB32);
    // In a bitmap mask black (color1) is what stays: so the black of the picture maps to white.
    setMask(QBitmap::fromImage(shape.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskInColor)));
    update();
    return true;
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    // The rows are written from the record as it is now, every time they are drawn.
    editor_.RefreshSummary();
    QPainter p(this);
    const Rgb bg = kSummaryBackground;
    p.fillRect(rect(), QColor(bg.r, bg.g, bg.b));
    p.translate(0, -editor_.scroll.position());

    QFont labelFont("Arial");
    labelFont.setPointSize(layout_.labelPoints);
    QFont valueFont("Arial");
    valueFont.setPointSize(layout_.valuePoints);
    valueFont.setBold(true);

    // Visible rows stand one under the other: identity rows first, then the slots.
    int identity = 0, slotRows = 0;
    for (const SummaryRow& row : editor_.summary) {
        if (!row.visible) continue;
        const bool isSlot = row.kind == SummaryRowKind::Slot;
        const int y = isSlot ? layout_.slotTop + slotRows++ * layout_.slotPitch
                             : layout_.identityTop + identity++ * layout_.identityPitch;
        const QRect label(layout_.labelX, y, layout_.labelWidth, layout_.labelHeight);
        if (!labelBackdrop_.isNull()) p.drawPixmap(label, labelBackdrop_);
        p.setFont(labelFont);
        p.setPen(QColor(28, 36, 48));
        p.drawText(label.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                   QString::fromStdString(row.label));
        const QRect value(layout_.labelX + layout_.labelWidth + 4, y - 4,
                          width() - layout_.labelWidth - layout_.labelX - 8, layout_.valueHeight);
        p.setFont(valueFont);
        p.setPen(QColor(row.colour.r, row.colour.g, row.colour.b));
        p.drawText(value, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, QString::fromStdString(row.value));
    }
}

void StatusPanel::wheelEvent(QWheelEvent* e)
{
    editor_.scroll.Wheel(e->angleDelta().y() / 120);
    update();
}

void StatusPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    editor_.scroll.BeginDrag(static_cast<int>(e->position().y()));
}

void StatusPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (!editor_.scroll.dragging()) return;
    editor_.scroll.DragTo(static_cast<int>(e->position().y()));
    update();
}

void StatusPanel::mouseReleaseEvent(QMouseEvent*) { editor_.scroll.EndDrag(); }

void StatusPanel::focusOutEvent(QFocusEvent*) { editor_.scroll.EndDrag(); }

} // namespace valkoran::app
