// SPDX-License-Identifier: GPL-3.0-or-later
// The summary list beside the pages: twenty rows of labels and values on their
// own scrolling content, clipped to the shape of res/scroll_bg.bmp.
#pragma once

#include "editor/Editor.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace valkoran::app {

class StatusPanel : public QWidget {
public:
    StatusPanel(Editor& editor, QWidget* parent);

    // Lays the rows out again for the layout and model class, loads the clip shape
    // from `maskFile` and resets the scroll range. False when the shape is missing.
    bool Relayout(bool bigScreen, int modelClass, const QString& maskFile, const QPixmap& labelBackdrop);

    // Every text the panel draws, in content coordinates: its box, its font (the
    // largest up to the layout's that fits the box) and, for a label, the backdrop.
    struct Text {
        QRect backdrop;
        QRect box;
        QString text;
        QFont font;
        QColor colour;
    };
    std::vector<Text> Texts() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    Editor& editor_;
    SummaryLayout layout_{};
    QPixmap labelBackdrop_;
};

} // namespace valkoran::app
