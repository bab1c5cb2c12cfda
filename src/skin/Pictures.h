// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pictures: every skin element painted in code on first use and kept.
// One look throughout: dark carbon/graphite with an accent colour per image set
// (standard = racing orange, Pro = electric cyan, hybrid class 6 = lime).
#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <string>

namespace valkoran::skin {

enum class ImageSet { Standard, Pro, Hybrid }; // Hybrid = model class 6
enum class Layout { Small, Big };               // 800x600, 1024x768
enum class Style { Ring = 1, Bar = 2 };
enum class Segment { Low, High, Custom };
// The twelve-value dial's step 0: none on other dials, dark while unset, lit once set.
enum class ZeroStep { None, Dark, Lit };

// Class 6 -> Hybrid; variant letter 'P' -> Pro; anything else -> Standard.
ImageSet ImageSetFor(int modelClass, int variantLetter);

// The short text of a parameter page button ("Running Mode", "Cut Off", "TPX 3.0", ...),
// derived from the slot's summary-row label; empty outside slots 1..14.
std::string PageButtonLabel(int slot, int modelClass);

// The caption of side button 1003..1011 or of the home page's 1150 and 1151.
QString SideButtonCaption(int id);

// The turns shown for a recommendation motor-wind picture (1..16), e.g. "3.5T"; empty otherwise.
std::string WindLabel(int recommendationIndex);

class Pictures {
public:
    // Whole window skin, 1024x768 (Big) or 800x600 (Small): top bar with the product
    // name, left side-button column, middle page area, right status-column frame.
    QPixmap background(Layout layout, bool hybridOrPro) const;
    QPixmap connect() const;                       // 280x312
    QImage appIcon(int size) const;                // the program's icon, size x size
    QPixmap model(int modelClass) const;           // 280x312; unknown classes -> connect()
    QPixmap caption(int modelClass) const;         // 372x110 for 1..7 and 10; null otherwise
    QPixmap bottomFrame() const;                   // 417x38
    QPixmap footer() const;                        // 542x68
    QPixmap linkIndicator(bool present) const;     // 182x106
    QPixmap statusColumn(QSize size) const;        // any size
    // 350x350; 1..10 ring lit up to the step, 0 and 11 empty, -1 custom.
    QPixmap dial(ImageSet set, int step, ZeroStep zero = ZeroStep::None) const;
    // The bar's step-0 cell of the twelve-value slot with its "0" under it: 32x66.
    QPixmap zeroCell(ImageSet set, bool lit) const;
    QPixmap segment(ImageSet set, Segment kind) const;    // Low/High 32x50, Custom 328x80
    QPixmap pageBackground(ImageSet set, Style style) const; // 354x382
    QPixmap frame(ImageSet set, Style style) const;          // 354x382, transparent middle
    QPixmap title(ImageSet set, int slot, int modelClass, int width = 448) const; // width x 60
    QPixmap value(ImageSet set, int slot, int index, int modelClass) const;  // 216x78
    QPixmap navArrow(bool next, bool hover) const;                           // 90x20
    // Side column buttons 1003..1011 (Home, Settings, Send, Read, Defaults, Rotation,
    // Firmware, Team, Dial/Bar), and the home page's 1150 and 1151 (Save Setup, Load Setup).
    QPixmap sideButton(ImageSet set, int id, bool hover, QSize size) const;
    QPixmap pageButton(ImageSet set, int slot, int modelClass, bool hover, QSize size) const;
    QPixmap customButton(QSize size = {180, 44}) const;
    QPixmap windowButton(bool close, bool hover) const;    // 24x24
    QPixmap soundIcon(bool playing) const;                 // 70x40
    QPixmap statusBar() const;                             // 106x26
    // Clip mask of the summary list: black = transparent, anything else = visible.
    QImage scrollBackground(QSize size) const;
    // 130x19 recommendation list cell: 0 blank, 1..16 motor winds, 17..24 boost
    // active 1..8, 25..33 boost maximum 1..9.
    QPixmap recommendation(int index) const;
    QPixmap progressBar(int percent, QSize size) const;

private:
    template <class Paint>
    QPixmap cached(const QString& key, QSize size, Paint&& paint) const;

    mutable QHash<QString, QPixmap> cache_;
};

} // namespace valkoran::skin
