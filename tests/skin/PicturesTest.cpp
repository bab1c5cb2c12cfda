// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"
#include "settings/Catalogue.h"
#include "editor/Editor.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace valkoran::skin;

namespace valkoran::skin {
// Readable test parameters.
void PrintTo(ImageSet set, std::ostream* os)
{
    *os << (set == ImageSet::Pro ? "Pro" : set == ImageSet::Hybrid ? "Hybrid" : "Standard");
}
} // namespace valkoran::skin

namespace {

const Pictures& Pics()
{
    // A function-local static builds the Pictures once, on first use, and every test in this
    // binary then draws from that one instance.
    static const Pictures pictures;
    return pictures;
}

// ARGB32 keeps the alpha channel, so transparency checks and image equality always compare one
// format.
QImage Img(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32); }

// Integer luma with weights 299, 587 and 114 per thousand, giving 0..255; for example pure red
// gives 255 * 299 / 1000 = 76, and white gives 255.
int Luma(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// Brightness spread over the picture's visible pixels (alpha above half).
struct Content {
    bool anyVisible = false;
    int minLuma = 255, maxLuma = 0;
    // Starts flat and only becomes false once a pixel differs from the top-left one.
    bool flat = true;
};

// Flatness is judged over every pixel, transparent ones included, while only pixels with alpha of
// 128 or more count toward visibility and luma; a fully transparent picture thus keeps anyVisible
// false and the inverted range 255..0.
Content Inspect(const QImage& img)
{
    Content c;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (px != first) c.flat = false;
            if (qAlpha(px) < 128) continue;
            c.anyVisible = true;
            const int l = Luma(px);
            c.minLuma = std::min(c.minLuma, l);
            c.maxLuma = std::max(c.maxLuma, l);
        }
    return c;
}

std::string SetName(ImageSet s)
{
    switch (s) {
    case ImageSet::Pro: return "Pro";
    case ImageSet::Hybrid: return "Hybrid";
    // Any value other than Pro or Hybrid reads as Standard, the same as PrintTo above.
    default: return "Standard";
    }
}

// ---------------------------------------------------------------------------------
// Every role: documented size, visible, not one flat colour, with real contrast.

struct Role {
    // Becomes part of the generated test name, so it must be unique and hold only letters, digits
    // or underscores.
    std::string name;
    QSize size;
    // Builds the picture from the shared Pictures and the set under test; entries whose lambda
    // ignores the set produce the same picture for all three sets.
    std::function<QPixmap(const Pictures&, ImageSet)> make;
};

// Each role here is combined with each of the three sets below, so every entry is checked three
// times for size, visibility, flatness and contrast.
std::vector<Role> Roles()
{
    std::vector<Role> r;
    r.push_back({"BackgroundBig", {1024, 768}, [](auto& p, auto) { return p.background(Layout::Big, false); }});
    r.push_back({"BackgroundSmall", {800, 600}, [](auto& p, auto) { return p.background(Layout::Small, false); }});
    r.push_back({"BackgroundBigPremium", {1024, 768}, [](auto& p, auto) { return p.background(Layout::Big, true); }});
    r.push_back({"BackgroundSmallPremium", {800, 600}, [](auto& p, auto) { return p.background(Layout::Small, true); }});
    r.push_back({"Connect", {280, 312}, [](auto& p, auto) { return p.connect(); }});
    // Classes 0 and 11 are included even though the Model test shows they fall back to the connect
    // picture; that picture must pass the same checks.
    for (int cls : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11})
        r.push_back({"Model" + std::to_string(cls), {280, 312}, [cls](auto& p, auto) { return p.model(cls); }});
    // Exactly the classes the Caption test expects to have a caption; others give a null pixmap
    // and would fail here.
    for (int cls : {1, 2, 3, 4, 5, 6, 7, 10})
        r.push_back({"Caption" + std::to_string(cls), {372, 110}, [cls](auto& p, auto) { return p.caption(cls); }});
    r.push_back({"BottomFrame", {417, 38}, [](auto& p, auto) { return p.bottomFrame(); }});
    r.push_back({"Footer", {542, 68}, [](auto& p, auto) { return p.footer(); }});
    r.push_back({"LinkPresent", {182, 106}, [](auto& p, auto) { return p.linkIndicator(true); }});
    r.push_back({"LinkAbsent", {182, 106}, [](auto& p, auto) { return p.linkIndicator(false); }});
    // The status column is drawn to whatever size is asked, from tall down to 60 x 40.
    for (QSize s : {QSize(248, 698), QSize(192, 546), QSize(60, 40)})
        r.push_back({"StatusColumn" + std::to_string(s.width()) + "x" + std::to_string(s.height()), s,
                     [s](auto& p, auto) { return p.statusColumn(s); }});
    // Step -1 is named Custom; step 11 is kept although the Dial test shows it draws the same as
    // step 0.
    for (int step : {-1, 0, 1, 5, 10, 11})
        r.push_back({"Dial" + (step < 0 ? std::string("Custom") : std::to_string(step)), {350, 350},
                     [step](auto& p, ImageSet set) { return p.dial(set, step); }});
    r.push_back({"SegmentLow", {32, 50}, [](auto& p, ImageSet set) { return p.segment(set, Segment::Low); }});
    r.push_back({"SegmentHigh", {32, 50}, [](auto& p, ImageSet set) { return p.segment(set, Segment::High); }});
    r.push_back({"SegmentCustom", {328, 80}, [](auto& p, ImageSet set) { return p.segment(set, Segment::Custom); }});
    for (Style st : {Style::Ring, Style::Bar}) {
        const std::string sn = st == Style::Ring ? "Ring" : "Bar";
        r.push_back({"PageBackground" + sn, {354, 382}, [st](auto& p, ImageSet set) { return p.pageBackground(set, st); }});
        r.push_back({"Frame" + sn, {354, 382}, [st](auto& p, ImageSet set) { return p.frame(set, st); }});
    }
    for (int slot : {1, 2, 3, 14})
        r.push_back({"Title" + std::to_string(slot), {448, 60},
                     [slot](auto& p, ImageSet set) { return p.title(set, slot, set == ImageSet::Hybrid ? 6 : 1); }});
    r.push_back({"ValueShort", {216, 78}, [](auto& p, ImageSet set) { return p.value(set, 2, 1, 1); }});
    r.push_back({"ValueLong", {216, 78}, [](auto& p, ImageSet set) { return p.value(set, 1, 4, 1); }});
    // Index 0 is the plate with no value, the same picture the Values test compares every entry
    // against.
    r.push_back({"ValueNone", {216, 78}, [](auto& p, ImageSet set) { return p.value(set, 1, 0, 1); }});
    for (bool next : {false, true})
        for (bool hover : {false, true})
            r.push_back({std::string(next ? "NavNext" : "NavPrev") + (hover ? "Hover" : ""), {90, 20},
                         [next, hover](auto& p, auto) { return p.navArrow(next, hover); }});
    // Ids 1003 to 1011 in both states; 1150 and 1151 are covered only by the Buttons test.
    for (int id = 1003; id <= 1011; ++id)
        for (bool hover : {false, true})
            r.push_back({"Side" + std::to_string(id) + (hover ? "Hover" : ""), {200, 44},
                         [id, hover](auto& p, ImageSet set) { return p.sideButton(set, id, hover, {200, 44}); }});
    // The same side button asked for a square size must come back at 72 x 72.
    r.push_back({"SideTile", {72, 72}, [](auto& p, ImageSet set) { return p.sideButton(set, 1008, false, {72, 72}); }});
    for (int slot = 1; slot <= 14; ++slot)
        r.push_back({"Page" + std::to_string(slot), {160, 40},
                     [slot](auto& p, ImageSet set) { return p.pageButton(set, slot, 1, false, {160, 40}); }});
    r.push_back({"PageHover", {160, 40}, [](auto& p, ImageSet set) { return p.pageButton(set, 5, 1, true, {160, 40}); }});
    r.push_back({"CustomButton", {180, 44}, [](auto& p, auto) { return p.customButton(); }});
    for (bool close : {false, true})
        for (bool hover : {false, true})
            r.push_back({std::string(close ? "Close" : "SizeToggle") + (hover ? "Hover" : ""), {24, 24},
                         [close, hover](auto& p, auto) { return p.windowButton(close, hover); }});
    r.push_back({"SoundOn", {70, 40}, [](auto& p, auto) { return p.soundIcon(true); }});
    r.push_back({"SoundOff", {70, 40}, [](auto& p, auto) { return p.soundIcon(false); }});
    r.push_back({"StatusBar", {106, 26}, [](auto& p, auto) { return p.statusBar(); }});
    for (int i : {0, 1, 16, 17, 24, 25, 33})
        r.push_back({"Recommendation" + std::to_string(i), {130, 19}, [i](auto& p, auto) { return p.recommendation(i); }});
    // 0 percent must still carry enough contrast and detail without any fill.
    for (int pct : {0, 57, 100})
        r.push_back({"Progress" + std::to_string(pct), {180, 22},
                     [pct](auto& p, auto) { return p.progressBar(pct, {180, 22}); }});
    return r;
}

// Lets gtest print a Role parameter by its name in failure output.
void PrintTo(const Role& role, std::ostream* os) { *os << role.name; }

// Each instance gets one Role and one ImageSet from the Combine below.
class PictureRole : public ::testing::TestWithParam<std::tuple<Role, ImageSet>> {};

TEST_P(PictureRole, HasItsSizeAndRealContent)
{
    const auto& [role, set] = GetParam();
    const QPixmap pm = role.make(Pics(), set);
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), role.size);
    const Content c = Inspect(Img(pm));
    EXPECT_FALSE(c.flat) << "a single flat colour";
    EXPECT_TRUE(c.anyVisible) << "nothing visible";
    // Light text or highlights on dark metal: the picture must carry real contrast.
    EXPECT_GE(c.maxLuma - c.minLuma, 60) << "luma " << c.minLuma << ".." << c.maxLuma;
}

// Combine yields every role with every set; the name generator joins them, e.g. "Dial5_Pro", which
// keeps names unique because role names are.
INSTANTIATE_TEST_SUITE_P(AllSets, PictureRole,
                         ::testing::Combine(::testing::ValuesIn(Roles()),
                                            ::testing::Values(ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + SetName(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------

TEST(ImageSetFor, ClassSixThenProThenStandard)
{
    // The letter is a character code, and 0 stands for no letter; class 6 is Hybrid whatever the
    // letter, 'P' otherwise gives Pro, and lowercase 'p' does not count.
    struct Case {
        int cls, letter;
        ImageSet want;
    };
    const Case cases[] = {
        {6, 'P', ImageSet::Hybrid}, {6, '0', ImageSet::Hybrid},   {1, 'P', ImageSet::Pro},
        {3, 'P', ImageSet::Pro},    {0, 'P', ImageSet::Pro},      {1, '0', ImageSet::Standard},
        {2, 'S', ImageSet::Standard}, {0, 0, ImageSet::Standard}, {7, 'p', ImageSet::Standard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageSetFor(c.cls, c.letter), c.want) << "class " << c.cls << " letter " << c.letter;
}

TEST(PageButtonLabel, ShortNamesOfTheSlots)
{
    struct Case {
        int slot, cls;
        const char* want;
    };
    // Slot 3 has one label for class 1 and another for class 6; slots 0 and 15 lie outside 1..14
    // and give an empty string.
    const Case cases[] = {
        {1, 1, "Running Mode"},      {2, 1, "Cut Off"},          {3, 1, "TPX 3.0"},
        {3, 6, "Boost Power"},       {4, 1, "QLR 3.0"},          {5, 1, "ABS"},
        {6, 1, "Drag Brake"},        {7, 1, "Throttle Reverse"}, {8, 1, "Neutral Range"},
        {9, 1, "Over Heat Protection"}, {10, 6, "Boost Slope Rate"}, {11, 6, "Boost Maximum"},
        {12, 6, "Boost Start RPM"},  {13, 6, "Boost Delay"},     {14, 1, "Initial Brake Force"},
        {0, 1, ""},                  {15, 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PageButtonLabel(c.slot, c.cls), c.want) << "slot " << c.slot;
}

TEST(Values, EveryEntryOfEveryListHasItsOwnPlate)
{
    // Three sets by three classes by fourteen slots, each slot walking its list from index 1 to
    // ListSize(slot).
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid})
        for (int cls : {0, 3, 6})
            for (int slot = 1; slot <= 14; ++slot) {
                std::vector<QImage> plates;
                for (int i = 1; i <= valkoran::ListSize(slot); ++i) {
                    SCOPED_TRACE("set " + SetName(set) + " class " + std::to_string(cls) + " slot " +
                                 std::to_string(slot) + " index " + std::to_string(i));
                    // Every index must have label text, or the plate would have nothing to draw.
                    ASSERT_FALSE(valkoran::ValueLabel(slot, i, cls).empty());
                    const QPixmap pm = Pics().value(set, slot, i, cls);
                    ASSERT_FALSE(pm.isNull());
                    EXPECT_EQ(pm.size(), QSize(216, 78));
                    const QImage img = Img(pm);
                    EXPECT_FALSE(Inspect(img).flat);
                    // The label is drawn: no two entries of a list look the same, and none
                    // looks like the plate without a value.
                    EXPECT_NE(img, Img(Pics().value(set, slot, 0, cls)));
                    // plates holds the earlier entries of this list only, so each new picture is
                    // compared with every one before it in that slot.
                    for (const QImage& other : plates) EXPECT_NE(img, other);
                    plates.push_back(img);
                }
            }
}

TEST(Values, ClassSixTimingLabelsDifferFromTheOthers)
{
    // Slot 3 reads "40%"... for class 6 and "3.75"... otherwise: different pictures.
    for (int i = 2; i <= 8; ++i)
        EXPECT_NE(Img(Pics().value(ImageSet::Standard, 3, i, 6)), Img(Pics().value(ImageSet::Standard, 3, i, 1)))
            << "index " << i;
}

// ---------------------------------------------------------------------------------
// The dial.

// Centre of dial segment k (1..10): ten segments of 30 degrees from 30 degrees past
// the bottom, going clockwise on screen.
// The middle of ring segment k in the 350 x 350 dial picture: on the arc the editor
// answers with step k, half way between the ring's radii.
QPoint SegmentCentre(int k)
{
    // The middle angle of segment k's arc and the mid radius between the ring's inner and outer
    // radii pick a point well inside the segment.
    const valkoran::Arc arc = valkoran::RingUnitArc(k);
    const double a = (arc.from + arc.to) / 2;
    const double r = (valkoran::kRingInner + valkoran::kRingOuter) / 2.0;
    // (175, 175) is the centre of the 350 x 350 picture; angle 0 gives (175, 175 + r), straight
    // below, and a small positive angle moves x below 175, toward the bottom left, with y growing
    // downward.
    return QPoint(int(std::lround(175 - std::sin(a) * r)), int(std::lround(175 + std::cos(a) * r)));
}

TEST(Dial, EveryStepHasItsOwnPicture)
{
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid}) {
        std::vector<QImage> seen;
        // Steps -1 through 10 give twelve pictures that must all differ pairwise within one set.
        for (int step = -1; step <= 10; ++step) {
            const QImage img = Img(Pics().dial(set, step));
            for (const QImage& other : seen) EXPECT_NE(img, other) << SetName(set) << " step " << step;
            seen.push_back(img);
        }
        EXPECT_EQ(Img(Pics().dial(set, 11)), Img(Pics().dial(set, 0))) << "11 is the empty dial too";
    }
}

TEST(Dial, RingLightsFromBottomLeftClockwiseUpToTheStep)
{
    struct Case {
        int step;
        int lastLit; // segments 1..lastLit lit, the rest dark
    };
    // Step -1 lights all ten segments, and 11 lights none, like 0.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {6, 6}, {9, 9}, {10, 10}, {11, 0}, {-1, 10}};
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid})
        for (const Case& c : cases) {
            const QImage img = Img(Pics().dial(set, c.step));
            for (int k = 1; k <= 10; ++k) {
                // The lit threshold of 90 and the dark one of 50 leave a gap, so a half-lit
                // segment fails either way.
                const int l = Luma(img.pixel(SegmentCentre(k)));
                if (k <= c.lastLit)
                    EXPECT_GT(l, 90) << SetName(set) << " step " << c.step << " segment " << k << " should be lit";
                else
                    EXPECT_LT(l, 50) << SetName(set) << " step " << c.step << " segment " << k << " should be dark";
            }
        }
    // Segment 1 sits left of the centre line and low, segment 10 mirrors it on the right.
    EXPECT_LT(SegmentCentre(1).x(), 175);
    EXPECT_GT(SegmentCentre(1).y(), 175);
    EXPECT_GT(SegmentCentre(10).x(), 175);
}

TEST(Segments, HighIsHotterThanLow)
{
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid}) {
        const QImage low = Img(Pics().segment(set, Segment::Low));
        const QImage high = Img(Pics().segment(set, Segment::High));
        EXPECT_NE(low, high);
        // The middle of the cell: high has less green for its red than low (nearer red).
        const QRgb l = low.pixel(16, 30), h = high.pixel(16, 30);
        // The cross product compares green-to-red ratios without division: low (200, 150) against
        // high (200, 50) gives 50 * 200 = 10000 < 150 * 200 = 30000; a zero red in high makes the
        // left side at least the right and fails.
        ASSERT_GT(qRed(l), 0);
        EXPECT_LT(qGreen(h) * qRed(l), qGreen(l) * qRed(h)) << SetName(set);
    }
}

TEST(Family, ProAndHybridShareBackdropsAndFramesStandardDiffers)
{
    for (Style st : {Style::Ring, Style::Bar}) {
        // Pro and Hybrid must be pixel for pixel equal, while Standard must differ from them.
        EXPECT_EQ(Img(Pics().pageBackground(ImageSet::Pro, st)), Img(Pics().pageBackground(ImageSet::Hybrid, st)));
        EXPECT_EQ(Img(Pics().frame(ImageSet::Pro, st)), Img(Pics().frame(ImageSet::Hybrid, st)));
        EXPECT_NE(Img(Pics().pageBackground(ImageSet::Pro, st)), Img(Pics().pageBackground(ImageSet::Standard, st)));
        EXPECT_NE(Img(Pics().frame(ImageSet::Pro, st)), Img(Pics().frame(ImageSet::Standard, st)));
    }
    // Within Standard, the ring and bar frames must also differ.
    EXPECT_NE(Img(Pics().frame(ImageSet::Standard, Style::Ring)), Img(Pics().frame(ImageSet::Standard, Style::Bar)));
}

TEST(Frame, MiddleIsTransparent)
{
    // Hybrid is left out here; the Family test already shows its frames equal Pro's.
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro})
        for (Style st : {Style::Ring, Style::Bar}) {
            const QImage img = Img(Pics().frame(set, st));
            // Two points inside the 354 x 382 frame must be fully transparent, and one near the
            // left edge at mid height must be drawn.
            EXPECT_EQ(qAlpha(img.pixel(177, 150)), 0);
            EXPECT_EQ(qAlpha(img.pixel(100, 120)), 0);
            EXPECT_GT(qAlpha(img.pixel(4, 191)), 0) << "the rim is drawn";
        }
}

// ---------------------------------------------------------------------------------
// Home page pictures.

TEST(Caption, ExactlyTheKnownClassesHaveOne)
{
    // The range covers values below, inside and above the known classes, including the gaps 8, 9,
    // 11 and 12.
    for (int cls = -1; cls <= 12; ++cls) {
        const bool has = (cls >= 1 && cls <= 7) || cls == 10;
        const QPixmap pm = Pics().caption(cls);
        EXPECT_EQ(!pm.isNull(), has) << "class " << cls;
        if (has) {
            EXPECT_EQ(pm.size(), QSize(372, 110)) << "class " << cls;
        }
    }
    // Each class has its own caption.
    std::vector<QImage> seen;
    for (int cls : {1, 2, 3, 4, 5, 6, 7, 10}) {
        const QImage img = Img(Pics().caption(cls));
        for (const QImage& other : seen) EXPECT_NE(img, other) << "class " << cls;
        seen.push_back(img);
    }
}

TEST(Model, PictureFollowsTheClass)
{
    const QImage connect = Img(Pics().connect());
    const QImage drift = Img(Pics().model(2)), stock = Img(Pics().model(3)), mod = Img(Pics().model(1)),
                 crawler = Img(Pics().model(7));
    // Unknown classes, negative ones included, show the connect picture; class 6 shares the stock
    // picture, and 4, 5 and 10 share the one for class 1.
    for (int cls : {0, 8, 9, 11, -3}) EXPECT_EQ(Img(Pics().model(cls)), connect) << "class " << cls;
    EXPECT_EQ(Img(Pics().model(6)), stock);
    for (int cls : {4, 5, 10}) EXPECT_EQ(Img(Pics().model(cls)), mod) << "class " << cls;
    // The five base pictures must differ pairwise.
    const std::vector<QImage> distinct = {connect, drift, stock, mod, crawler};
    for (size_t i = 0; i < distinct.size(); ++i)
        for (size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " vs " << j;
}

TEST(LinkIndicator, PresentIsGreenAbsentIsRed)
{
    // The LED at the left: green dominates when linked, red when the ESC is silent.
    const QRgb on = Img(Pics().linkIndicator(true)).pixel(26, 32);
    const QRgb off = Img(Pics().linkIndicator(false)).pixel(26, 32);
    EXPECT_GT(qGreen(on), qRed(on));
    EXPECT_GT(qRed(off), qGreen(off));
}

// ---------------------------------------------------------------------------------
// Buttons and small pieces.

// The side column's buttons and the home page's Save Setup and Load Setup.
constexpr int kSideIds[] = {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1150, 1151};

TEST(Buttons, HoverLooksDifferentAndSizesFollowTheCaller)
{
    for (ImageSet set : {ImageSet::Standard, ImageSet::Pro, ImageSet::Hybrid}) {
        for (QSize s : {QSize(180, 44), QSize(150, 36), QSize(64, 64)}) {
            // Each id and slot must come back at the caller's size, with a hover picture that
            // differs from the normal one.
            for (int id : kSideIds) {
                const QPixmap n = Pics().sideButton(set, id, false, s), h = Pics().sideButton(set, id, true, s);
                EXPECT_EQ(n.size(), s);
                EXPECT_NE(Img(n), Img(h)) << "side " << id;
            }
            for (int slot = 1; slot <= 14; ++slot) {
                const QPixmap n = Pics().pageButton(set, slot, 1, false, s), h = Pics().pageButton(set, slot, 1, true, s);
                EXPECT_EQ(n.size(), s);
                EXPECT_NE(Img(n), Img(h)) << "page " << slot;
            }
        }
        // Each side button shows its own icon and name.
        std::vector<QImage> seen;
        for (int id : kSideIds) {
            // At one size, every id in the set must give its own picture.
            const QImage img = Img(Pics().sideButton(set, id, false, {180, 44}));
            for (const QImage& other : seen) EXPECT_NE(img, other) << "side " << id;
            seen.push_back(img);
        }
    }
    // b selects next for navArrow and close for windowButton; each needs a distinct hover picture.
    for (bool b : {false, true}) {
        EXPECT_NE(Img(Pics().navArrow(b, false)), Img(Pics().navArrow(b, true)));
        EXPECT_NE(Img(Pics().windowButton(b, false)), Img(Pics().windowButton(b, true)));
    }
    EXPECT_NE(Img(Pics().navArrow(false, false)), Img(Pics().navArrow(true, false)));
    EXPECT_NE(Img(Pics().windowButton(false, false)), Img(Pics().windowButton(true, false)));
    EXPECT_NE(Img(Pics().soundIcon(true)), Img(Pics().soundIcon(false)));
}

TEST(Recommendation, WindsAndBoostValuesAreAllDistinct)
{
    struct Case {
        int index;
        const char* wind;
    };
    const Case winds[] = {{1, "3.5T"}, {2, "4.0T"}, {7, "6.5T"}, {8, "7.5T"},  {9, "8.5T"},
                          {13, "13.5T"}, {14, "17.5T"}, {15, "21.5T"}, {16, "25.5T"}, {0, ""}, {17, ""}};
    // Indices 1 to 16 have wind labels; 0 and 17 give an empty string.
    for (const Case& c : winds) EXPECT_EQ(WindLabel(c.index), c.wind) << "index " << c.index;

    std::vector<QImage> seen;
    // All 34 indices 0..33 draw at 130 x 19 and must be pairwise distinct.
    for (int i = 0; i <= 33; ++i) {
        const QPixmap pm = Pics().recommendation(i);
        ASSERT_EQ(pm.size(), QSize(130, 19)) << i;
        const QImage img = Img(pm);
        for (const QImage& other : seen) EXPECT_NE(img, other) << "index " << i;
        seen.push_back(img);
    }
    // Index 34 lies past the range and must look like index 0.
    EXPECT_EQ(Img(Pics().recommendation(34)), seen.front()) << "out of range shows the blank cell";
}

TEST(ProgressBar, FillsToThePercent)
{
    struct Case {
        int percent;
        int x;     // a column in the middle row
        bool lit;  // accent fill there
    };
    const QSize s(200, 24);
    // Columns sit well away from the fill edge; with 200 columns, 50 percent reaches about the
    // middle, so x 50 must be lit and x 160 not.
    const Case cases[] = {{50, 50, true}, {50, 160, false}, {10, 100, false}, {90, 150, true}, {100, 195, true},
                          {0, 6, false}};
    for (const Case& c : cases) {
        const QImage img = Img(Pics().progressBar(c.percent, s));
        const QRgb px = img.pixel(c.x, 4);
        // Lit means strong red that also exceeds blue by more than 60.
        const bool lit = qRed(px) > 150 && qRed(px) > qBlue(px) + 60;
        EXPECT_EQ(lit, c.lit) << c.percent << "% at x " << c.x;
    }
    // A single percent of difference must change the picture.
    EXPECT_NE(Img(Pics().progressBar(57, s)), Img(Pics().progressBar(58, s)));
    // Percentages above 100 draw the same as 100.
    EXPECT_EQ(Img(Pics().progressBar(140, s)), Img(Pics().progressBar(100, s)));
}

// ---------------------------------------------------------------------------------
// The summary list mask and the res files.

void ExpectMask(const QImage& img, QSize size)
{
    ASSERT_EQ(img.size(), size);
    const int w = size.width(), h = size.height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_EQ(img.pixel(corner) & 0xFFFFFF, 0u) << "corner " << corner.x() << "," << corner.y();
    // The centre, the middle of each edge and (8, 8) must be non-black, so black is kept to the
    // corners.
    for (QPoint in : {QPoint(w / 2, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2),
                      QPoint(w - 1, h / 2), QPoint(8, 8)})
        EXPECT_NE(img.pixel(in) & 0xFFFFFF, 0u) << "inside " << in.x() << "," << in.y();
}

TEST(ScrollBackground, BlackCornersAroundAVisibleMiddle)
{
    for (QSize s : {QSize(240, 540), QSize(180, 400), QSize(246, 676)})
        ExpectMask(Pics().scrollBackground(s).convertToFormat(QImage::Format_RGB32), s);
}

TEST(ResFiles, WrittenBesideTheExecutables)
{
    // VALKORAN_RES_DIR comes from the build; the test reads the files from there rather than
    // drawing them.
    const QString dir = QStringLiteral(VALKORAN_RES_DIR);
    const QImage bar(dir + QStringLiteral("/status_bar.png"));
    ASSERT_FALSE(bar.isNull());
    EXPECT_EQ(bar.size(), QSize(106, 26));
    // The decoded PNG must match the generated status bar pixel for pixel once both are ARGB32.
    EXPECT_EQ(bar.convertToFormat(QImage::Format_ARGB32), Img(Pics().statusBar()));
    const QImage mask(dir + QStringLiteral("/scroll_bg.bmp"));
    ASSERT_FALSE(mask.isNull());
    // The BMP mask is checked at 240 x 540, one of the sizes the scroll background test also
    // draws.
    ExpectMask(mask.convertToFormat(QImage::Format_RGB32), QSize(240, 540));
}

TEST(StatusBar, LightEnoughForBlackLabels)
{
    const QImage img = Img(Pics().statusBar());
    // Three spread-out points must have luma above 190 so black text on them stays readable.
    for (QPoint p : {QPoint(20, 13), QPoint(60, 8), QPoint(90, 18)}) EXPECT_GT(Luma(img.pixel(p)), 190);
}

} // namespace
