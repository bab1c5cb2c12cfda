// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageButton.h"

#include <QEnterEvent>
#include <QPainter>

namespace valkoran::skin {

// Sets only widget attributes; until setPictures or setPictureSource supplies pictures, paintEvent
// finds a null pixmap and draws nothing.
ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

ImageButton::ImageButton(const QPixmap& normal, const QPixmap& hover, QWidget* parent)
    : ImageButton(parent)
{
    setPictures(normal, hover);
}

void ImageButton::setCaption(const QString& caption, const QString& description)
{
    setText(caption);
    setAccessibleName(caption);
    setAccessibleDescription(description.isEmpty() ? caption : description);
}

void ImageButton::setPictureSource(QSize size, PictureSource paint)
{
    // Both cached pixmaps are cleared so the next normalPicture or hoverPicture call paints them
    // again from the new source.
    normal_ = QPixmap();
    hover_ = QPixmap();
    source_ = std::move(paint);
    setFixedSize(size);
    update();
}

const QPixmap& ImageButton::normalPicture() const
{
    // The source runs on first request and the result is kept; if it returns a null pixmap, it
    // runs again on the next request.
    if (normal_.isNull() && source_) normal_ = source_(false);
    return normal_;
}

const QPixmap& ImageButton::hoverPicture() const
{
    if (hover_.isNull() && source_) hover_ = source_(true);
    // When the source gives no hover picture, the normal picture stands in for it.
    return hover_.isNull() ? normalPicture() : hover_;
}

void ImageButton::setPictures(const QPixmap& normal, const QPixmap& hover)
{
    // Dropping the source stops the getters from replacing these given pictures later.
    source_ = nullptr;
    normal_ = normal;
    hover_ = hover.isNull() ? normal : hover;
    // deviceIndependentSize divides by the pixmap's device pixel ratio, so a 200x80 picture at
    // ratio 2 gives a 100x40 button.
    setFixedSize(normal_.deviceIndependentSize().toSize());
    update();
}

QSize ImageButton::sizeHint() const
{
    // With a source, the size fixed by setPictureSource is the hint, so no picture has to be
    // painted just to size the button.
    if (source_) return minimumSize();
    return normal_.isNull() ? QSize(0, 0) : normal_.deviceIndependentSize().toSize();
}

void ImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Either the tracked enter state or Qt's own underMouse counts as hovered; a disabled button
    // always shows its normal picture.
    const bool hot = isEnabled() && (hovered_ || underMouse());
    const QPixmap& pic = hot ? hoverPicture() : normalPicture();
    if (pic.isNull()) return;
    // Pressed: the picture sinks by one pixel.
    p.drawPixmap(isDown() ? rect().translated(1, 1) : rect(), pic);
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::hideEvent(QHideEvent* event)
{
    hovered_ = false; // a hidden button shows its normal picture when it comes back
    QAbstractButton::hideEvent(event);
}

} // namespace valkoran::skin
