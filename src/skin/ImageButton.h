// A flat button that is just a picture: the normal one, or the hover one while the
// pointer is over it. No frame, no focus rectangle; its size is the picture's.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace valkoran::skin {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    ImageButton(const QPixmap& normal, const QPixmap& hover, QWidget* parent = nullptr);

    // Sets both pictures and resizes the button to the normal picture.
    void setPictures(const QPixmap& normal, const QPixmap& hover);
    // The caption the pictures show, for screen readers: the button's text, accessible
    // name and description.
    void setCaption(const QString& caption, const QString& description = {});
    const QPixmap& normalPicture() const { return normal_; }
    const QPixmap& hoverPicture() const { return hover_; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPixmap normal_;
    QPixmap hover_;
    bool hovered_ = false;
};

} // namespace valkoran::skin
