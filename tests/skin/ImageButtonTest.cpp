// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImageButton.h"
#include "Pictures.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

using valkoran::skin::ImageButton;

namespace {

// An opaque picture with a gradient, so a grab of the button compares pixel for pixel.
QPixmap Opaque(QSize size, QColor from, QColor to)
{
    // A new QPixmap's contents are undefined, so the gradient fills every pixel and leaves nothing
    // transparent to blur a comparison.
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(QRect(QPoint(0, 0), size), g);
    return pm;
}

// Converting both sides to RGB32 puts the grab and the source picture in one format, so QImage
// equality compares colours only.
QImage Rgb(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_RGB32); }

void Enter(QWidget& w)
{
    // The local, window and screen positions are all (5, 5), a point inside the button.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(ImageButton, ShowsTheHoverPictureWhileThePointerIsOver)
{
    const QPixmap normal = Opaque({120, 40}, Qt::darkBlue, Qt::black);
    const QPixmap hover = Opaque({120, 40}, QColor(255, 122, 26), Qt::white);
    ImageButton b(normal, hover);
    // The button takes its fixed size from the normal picture, here 120 x 40, so a grab has the
    // same dimensions as either picture.
    ASSERT_EQ(b.size(), QSize(120, 40));

    struct Step {
        const char* what;
        void (*act)(QWidget&);
        bool hovered;
    };
    // The steps act on the same button in order, so each expectation depends on the events before
    // it; "start" sends nothing and checks the state straight after construction.
    const Step steps[] = {
        {"start", [](QWidget&) {}, false},
        {"enter", Enter, true},
        {"leave", Leave, false},
        {"enter again", Enter, true},
    };
    for (const Step& s : steps) {
        s.act(b);
        EXPECT_EQ(b.isHovered(), s.hovered) << s.what;
        // grab() paints the widget as it is now, so the whole image must equal the hover picture
        // while hovered and the normal picture otherwise.
        EXPECT_EQ(Rgb(b.grab()), Rgb(s.hovered ? hover : normal)) << s.what;
    }
}

TEST(ImageButton, SizeFollowsThePictureAndTakesNoFocus)
{
    ImageButton b;
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    const valkoran::skin::Pictures pics;
    // Each pass replaces both pictures; the fixed size, hint, minimum and maximum must all follow
    // the new size rather than keep the earlier one.
    for (QSize s : {QSize(180, 44), QSize(90, 20), QSize(24, 24)}) {
        b.setPictures(Opaque(s, Qt::red, Qt::blue), Opaque(s, Qt::green, Qt::yellow));
        EXPECT_EQ(b.size(), s);
        EXPECT_EQ(b.sizeHint(), s);
        EXPECT_EQ(b.minimumSize(), s);
        EXPECT_EQ(b.maximumSize(), s);
    }
    // A skin pair works the same way.
    b.setPictures(pics.navArrow(true, false), pics.navArrow(true, true));
    // The navigation arrow pair is 90 x 20, the size the Roles table also gives it, so the size
    // changes again after the 24 x 24 pass.
    EXPECT_EQ(b.size(), QSize(90, 20));
}

TEST(ImageButton, ClickStillWorks)
{
    ImageButton b(Opaque({50, 20}, Qt::gray, Qt::black), Opaque({50, 20}, Qt::white, Qt::gray));
    int clicks = 0;
    QObject::connect(&b, &QAbstractButton::clicked, [&] { ++clicks; });
    // click() emits clicked once per call, whatever pictures the button shows.
    b.click();
    b.click();
    EXPECT_EQ(clicks, 2);
}

} // namespace
