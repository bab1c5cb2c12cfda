// SPDX-License-Identifier: GPL-3.0-or-later
// A flat button that is just a picture: the normal one, or the hover one while the
// pointer is over it. No frame, no focus rectangle; its size is the picture's.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

namespace valkoran::skin {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ImageButton(const QPixmap& normal, const QPixmap& hover, QWidget* parent = nullptr);

    // Sets both pictures and resizes the button to the normal picture.
    void setPictures(const QPixmap& normal, const QPixmap& hover);
    // Sizes the button now and paints its pictures only when they are first shown:
    // `paint(false)` the normal picture, `paint(true)` the hover one.
    using PictureSource = std::function<QPixmap(bool hover)>;
    void setPictureSource(QSize size, PictureSource paint);
    // The caption the pictures show, for screen readers: the button's text, accessible
    // name and description.
    void setCaption(const QString& caption, const QString& description = {});
    const QPixmap& normalPicture() const;
    const QPixmap& hoverPicture() const;
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    mutable QPixmap normal_;
    mutable QPixmap hover_;
    PictureSource source_;
    bool hovered_ = false;
};

} // namespace valkoran::skin
