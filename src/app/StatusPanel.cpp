// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusPanel.h"

#include <QBitmap>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

#include <algorithm>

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

namespace {

constexpr int kTextFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap;

// The largest size up to `points` at which the text fits its box (wrapped at words).
QFont FittingFont(const QString& text, const QRect& box, int points, bool bold)
{
    QFont font("Arial");
    font.setBold(bold);
    for (qreal size = points; size >= 5; size -= 0.5) {
        font.setPointSizeF(size);
        const QRect need = QFontMetrics(font).boundingRect(box, kTextFlags, text);
        if (need.width() <= box.width() && need.height() <= box.height()) break;
    }
    return font;
}

} // namespace

std::vector<StatusPanel::Text> StatusPanel::Texts() const
{
    std::vector<Text> texts;
    const auto rows = editor_.SummaryRows();
    // Visible rows stand one under the other: identity rows first, then the slots right
    // below the last identity row this ESC has (no gap where hidden rows would be).
    int identityCount = 0;
    for (const SummaryRow& row : rows)
        if (row.visible && row.kind != SummaryRowKind::Slot) ++identityCount;
    const int slotTop = layout_.identityTop + identityCount * layout_.identityPitch + 8;
    int identity = 0, slotRows = 0;
    for (const SummaryRow& row : rows) {
        if (!row.visible) continue;
        const bool isSlot = row.kind == SummaryRowKind::Slot;
        const int y = isSlot ? slotTop + slotRows++ * layout_.slotPitch
                             : layout_.identityTop + identity++ * layout_.identityPitch;
        const int pitch = isSlot ? layout_.slotPitch : layout_.identityPitch;
        // Each row keeps to its own pitch, label and value alike.
        const QRect label(layout_.labelX, y, layout_.labelWidth, std::min(layout_.labelHeight, pitch - 2));
        const QString labelText = QString::fromStdString(row.label);
        const QRect labelBox = label.adjusted(4, 0, -2, 0);
        texts.push_back({label, labelBox, labelText, FittingFont(labelText, labelBox, layout_.labelPoints, false),
                         QColor(28, 36, 48)});
        // The value keeps to its own row: at most the row's pitch high. The rotation's
        // leading line break only spaced it in the old list; here it would push the
        // text onto the next row.
        const QRect value(layout_.labelX + layout_.labelWidth + 4, y - 2,
                          width() - layout_.labelWidth - layout_.labelX - 8, std::min(layout_.valueHeight, pitch - 2));
        const QString valueText = QString::fromStdString(row.value).trimmed();
        texts.push_back({QRect(), value, valueText, FittingFont(valueText, value, layout_.valuePoints, true),
                         QColor(row.colour.r, row.colour.g, row.colour.b)});
    }
    return texts;
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    // The rows are computed from the record as it is now, every time they are drawn;
    // drawing them changes nothing.
    QPainter p(this);
    const Rgb bg = kSummaryBackground;
    p.fillRect(rect(), QColor(bg.r, bg.g, bg.b));
    p.translate(0, -editor_.scroll.position());
    for (const Text& t : Texts()) {
        if (!t.backdrop.isNull() && !labelBackdrop_.isNull()) p.drawPixmap(t.backdrop, labelBackdrop_);
        p.setFont(t.font);
        p.setPen(t.colour);
        p.drawText(t.box, kTextFlags, t.text);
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
