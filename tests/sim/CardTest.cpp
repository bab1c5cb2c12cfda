// SPDX-License-Identifier: GPL-3.0-or-later
// The program card: its firmware update driven byte by byte as the PC writes
// it, and the demo card packages.

#include "sim/Device.h"
#include "sim/Package.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using escsim::Device;
using escsim::ProbeAnswer;
using Bytes = std::vector<uint8_t>;

Device makeCard(ProbeAnswer kind)
{
    Device d(*escsim::profileByName("pro"));
    d.profile().probe = kind;
    return d;
}

const escsim::DemoCardPackage& demoCard(const std::string& fileName)
{
    static const std::vector<escsim::DemoCardPackage> all = escsim::demoCardPackages();
    for (const escsim::DemoCardPackage& p : all) {
        if (p.fileName == fileName)
            return p;
    }
    throw std::invalid_argument("no demo card package " + fileName);
}

// Uppercase hex only: the demo packages are written that way.
uint8_t digit(char c)
{
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

enum class Outcome { Updated, NoReady, EscBehind, NoStart, LastGroupRefused, FinishRefused };

std::ostream& operator<<(std::ostream& os, Outcome o)
{
    static const char* const names[] = {"Updated", "NoReady", "EscBehind", "NoStart", "LastGroupRefused",
                                        "FinishRefused"};
    return os << names[static_cast<int>(o)];
}

// The PC's side of the card update, written one byte at a time: handshake,
// eight steps of two bytes per line of the package text, FD after every
// `groupLines` lines and after a last partial group, then 0E. Stops where the
// card fails it; the answers it does not examine are checked here as well.
Outcome updateCard(Device& d, const std::string& text, int groupLines)
{
    if (d.receive({0xFB}) != Bytes{0xFB, 0x09})
        return Outcome::NoReady;
    const Bytes check = d.receive({0xFA});
    EXPECT_EQ(check.size(), 2u);
    if (check.size() == 2 && check[1] == 0xD6)
        return Outcome::EscBehind;
    EXPECT_EQ(check, (Bytes{0xFA, 0x09}));
    if (d.receive({0xDF}) != Bytes{0xDF, 0x09})
        return Outcome::NoStart;

    int lines = 0;
    int pair = 0;
    for (size_t line = 0; line + 32 <= text.size(); line += 34) {
        for (size_t k = 0; k < 32; k += 4, ++pair) {
            SCOPED_TRACE("pair " + std::to_string(pair));
            const uint8_t first = static_cast<uint8_t>(digit(text[line + k]) << 4 | digit(text[line + k + 1]));
            const uint8_t second = static_cast<uint8_t>(digit(text[line + k + 2]) << 4 | digit(text[line + k + 3]));
            EXPECT_EQ(d.receive({0xCF}), (Bytes{0xCF, 0x09}));
            EXPECT_EQ(d.receive({first}), (Bytes{first}));
            EXPECT_EQ(d.receive({second}), (Bytes{second, 0x09, static_cast<uint8_t>(pair >> 8),
                                                  static_cast<uint8_t>(pair & 0xFF), first, second}));
        }
        if (++lines == groupLines) {
            EXPECT_EQ(d.receive({0xFD}), (Bytes{0xFD, 0x09}));
            lines = 0;
        }
    }
    if (lines > 0 && d.receive({0xFD}) != Bytes{0xFD, 0x09})
        return Outcome::LastGroupRefused;
    if (d.receive({0x0E}) != Bytes{0x0E, 0x09})
        return Outcome::FinishRefused;
    return Outcome::Updated;
}

// --- a whole update ----------------------------------------------------------

struct UpdateCase {
    const char* file;
    ProbeAnswer kind;
    int groupLines;
    size_t groupEnds;  // FD commands the PC sends, the last partial group's included
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.file; }

class CardUpdate : public testing::TestWithParam<UpdateCase> {};

TEST_P(CardUpdate, StoresEveryByteOfThePackageAndRestarts)
{
    const UpdateCase& c = GetParam();
    const escsim::DemoCardPackage& package = demoCard(c.file);
    Device d = makeCard(c.kind);
    const uint8_t code = static_cast<uint8_t>(c.kind);
    EXPECT_EQ(d.receive({0xFA}), (Bytes{0xFA, code, 'A'})) << "the link monitor's probe";

    ASSERT_EQ(updateCard(d, package.text, c.groupLines), Outcome::Updated);
    EXPECT_EQ(d.cardReceived(), package.bytes);
    EXPECT_EQ(d.cardReceived(), escsim::cardPackageBytes(package.text));
    EXPECT_EQ(d.cardGroupEnds(), c.groupEnds);
    EXPECT_TRUE(d.cardFinished());
    EXPECT_EQ(d.profile().cardFirmware, package.bytes);
    EXPECT_EQ(d.cardInstalls(), 1u);

    // Restarted: the probes find the card again, FA included.
    EXPECT_EQ(d.receive({0xFA}), (Bytes{0xFA, code, 'A'}));
    EXPECT_EQ(d.receive({0xF9}), (Bytes{0xF9, code, 'A'}));
    EXPECT_TRUE(d.receive({0xCF}).empty()) << "no step outside a transfer";
}

INSTANTIATE_TEST_SUITE_P(Demo, CardUpdate,
                         testing::Values(UpdateCase{"LED V1.6.pgd", ProbeAnswer::LedCard, 4, 6},
                                         UpdateCase{"LCD V2.8.pgd", ProbeAnswer::LcdCard, 8, 6},
                                         UpdateCase{"LED V1.1.pgd", ProbeAnswer::LedCard, 4, 2}),
                         [](const testing::TestParamInfo<UpdateCase>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c != '.' || c[1] != 'p'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Card, TheTwoBytesAfterAStepAreDataWhateverTheirValue)
{
    Device d = makeCard(ProbeAnswer::LcdCard);
    EXPECT_EQ(d.receive({0xFB}), (Bytes{0xFB, 0x09}));
    EXPECT_EQ(d.receive({0xDF}), (Bytes{0xDF, 0x09}));
    // The PC purges and waits between the bytes: neither disturbs the step.
    EXPECT_EQ(d.receive({0xCF}), (Bytes{0xCF, 0x09}));
    d.resetInput();
    EXPECT_TRUE(d.lineQuiet().empty());
    EXPECT_EQ(d.receive({0xFB}), (Bytes{0xFB}));
    d.resetInput();
    EXPECT_EQ(d.receive({0xFD}), (Bytes{0xFD, 0x09, 0x00, 0x00, 0xFB, 0xFD}));
    EXPECT_EQ(d.receive({0xCF}), (Bytes{0xCF, 0x09}));
    EXPECT_EQ(d.receive({0x0E}), (Bytes{0x0E}));
    EXPECT_EQ(d.receive({0xCF}), (Bytes{0xCF, 0x09, 0x00, 0x01, 0x0E, 0xCF}));

    EXPECT_EQ(d.cardReceived(), (Bytes{0xFB, 0xFD, 0x0E, 0xCF}));
    EXPECT_EQ(d.cardGroupEnds(), 0u);
    EXPECT_FALSE(d.cardFinished());
    EXPECT_EQ(d.cardInstalls(), 0u);
}

TEST(Card, AnswersNoneOfTheEscCommands)
{
    Device d = makeCard(ProbeAnswer::LedCard);
    for (const Bytes& frame : {Bytes{0x00}, Bytes{0xD9}, Bytes{0xD8}, Bytes{0xE2, 0x01},
                               Bytes{0xFD, 0x07, 0x55, 0xAA}, Bytes{0xD6}, Bytes{0xDF}}) {
        EXPECT_TRUE(d.receive(frame.data(), frame.size()).empty()) << "frame starting " << int(frame[0]);
    }
    EXPECT_FALSE(d.inUpdateMode());
    EXPECT_EQ(d.profile().values[escsim::pos::RunningMode], 1);
    EXPECT_EQ(d.receive({0xFA}), (Bytes{0xFA, 9, 'A'}));
}

TEST(Card, ASecondRunAfterAPcThatGaveUpStartsOver)
{
    const escsim::DemoCardPackage& package = demoCard("LED V1.6.pgd");
    Device d = makeCard(ProbeAnswer::LedCard);
    d.receive({0xFB});
    d.receive({0xFA});
    d.receive({0xDF});
    for (const uint8_t b : {0xCF, 0x11, 0x22, 0xCF, 0x33, 0x44, 0xFD})
        d.receive({b});

    // The program is started again: its link monitor probes, then the update.
    EXPECT_EQ(d.receive({0xF9}), (Bytes{0xF9, 9, 'A'}));
    EXPECT_EQ(d.receive({0xFA}), (Bytes{0xFA, 9, 'A'}));
    ASSERT_EQ(updateCard(d, package.text, 4), Outcome::Updated);
    EXPECT_EQ(d.cardReceived(), package.bytes);
    EXPECT_EQ(d.profile().cardFirmware, package.bytes);
    EXPECT_EQ(d.cardGroupEnds(), 6u);
}

// --- what stops the PC ---------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* file;
    std::function<void(Device&)> setUp;
    Outcome outcome;
    bool received;  // the whole package reached the card
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CardFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CardFailure, StopsThePcAndStoresNothing)
{
    const FailureCase& c = GetParam();
    const escsim::DemoCardPackage& package = demoCard(c.file);
    Device d = makeCard(ProbeAnswer::LedCard);
    c.setUp(d);
    EXPECT_EQ(updateCard(d, package.text, 4), c.outcome);
    EXPECT_EQ(d.cardReceived(), c.received ? package.bytes : Bytes{});
    EXPECT_EQ(d.cardInstalls(), 0u);
    EXPECT_TRUE(d.profile().cardFirmware.empty());
    EXPECT_EQ(d.receive({0xF9}), (Bytes{0xF9, 9, 'A'})) << "the card still answers the probe";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CardFailure,
    testing::Values(
        FailureCase{"esc_behind_card", "LED V1.6.pgd", [](Device& d) { d.profile().escBehindCard = true; },
                    Outcome::EscBehind, false},
        FailureCase{"silent_card", "LED V1.6.pgd", [](Device& d) { d.faults().cardSilent = true; },
                    Outcome::NoReady, false},
        FailureCase{"no_answer_to_start", "LED V1.6.pgd", [](Device& d) { d.faults().cardIgnoreStart = true; },
                    Outcome::NoStart, false},
        FailureCase{"last_group_refused", "LED V1.6.pgd",
                    [](Device& d) { d.faults().cardRefuseLastGroup = true; }, Outcome::LastGroupRefused, true},
        FailureCase{"finish_refused", "LED V1.6.pgd", [](Device& d) { d.faults().cardRefuseFinish = true; },
                    Outcome::FinishRefused, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CardFailure, RefusingTheLastPartialGroupSparesAPackageOfWholeGroups)
{
    const escsim::DemoCardPackage& package = demoCard("LED V1.1.pgd");
    Device d = makeCard(ProbeAnswer::LedCard);
    d.faults().cardRefuseLastGroup = true;
    EXPECT_EQ(updateCard(d, package.text, 4), Outcome::Updated);
    EXPECT_EQ(d.profile().cardFirmware, package.bytes);
}

TEST(CardFailure, RefusedFinishKeepsTheTransferOpenForAnotherFinish)
{
    const escsim::DemoCardPackage& package = demoCard("LED V1.6.pgd");
    Device d = makeCard(ProbeAnswer::LedCard);
    d.faults().cardRefuseFinish = true;
    ASSERT_EQ(updateCard(d, package.text, 4), Outcome::FinishRefused);
    EXPECT_TRUE(d.cardFinished());
    d.faults().cardRefuseFinish = false;
    EXPECT_EQ(d.receive({0x0E}), (Bytes{0x0E, 0x09}));
    EXPECT_EQ(d.profile().cardFirmware, package.bytes);
}

TEST(CardFailure, SilentCardIgnoresEveryReadyHandshake)
{
    Device d = makeCard(ProbeAnswer::LcdCard);
    d.faults().cardSilent = true;
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_TRUE(d.receive({0xFB}).empty());
    EXPECT_EQ(d.receive({0xFA}), (Bytes{0xFA, 7, 'A'})) << "no ESC check without the handshake";
    EXPECT_TRUE(d.receive({0xDF}).empty());
}

// --- package text --------------------------------------------------------------

TEST(CardPackage, DecodesByPositionEveryCharacterOneDigit)
{
    const std::string text = std::string("0123456789abcdefFEDCBA9876543210\r\n")
        // Not a digit gives 0; the line end is skipped whatever it holds.
        + "GA A0zz1" + std::string(22, '0') + "9F" + "77"
        // A last line shorter than 32 characters is not sent.
        + "123456";
    const Bytes expected{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54,
                         0x32, 0x10, 0x0A, 0x0A, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9F};
    EXPECT_EQ(escsim::cardPackageBytes(text), expected);
}

TEST(CardPackage, TextOfWholeLinesOnly)
{
    Bytes bytes;
    for (int i = 0; i < 32; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 8 + 7));
    EXPECT_EQ(escsim::cardPackageText(bytes),
              "070F171F272F373F474F575F676F777F\r\n878F979FA7AFB7BFC7CFD7DFE7EFF7FF\r\n");
    EXPECT_THROW(escsim::cardPackageText(Bytes(17)), std::invalid_argument);
}

struct DemoCase {
    const char* file;
    const char* card;
    size_t lines;
};

void PrintTo(const DemoCase& c, std::ostream* os) { *os << c.file; }

class DemoCardPackage : public testing::TestWithParam<DemoCase> {};

TEST_P(DemoCardPackage, IsLinesOfHexNamedByCardAndVersion)
{
    const DemoCase& c = GetParam();
    const escsim::DemoCardPackage& p = demoCard(c.file);
    EXPECT_EQ(p.card, c.card);
    EXPECT_NE(p.fileName.find(c.card), std::string::npos);
    ASSERT_EQ(p.text.size(), c.lines * 34);
    for (size_t line = 0; line < c.lines; ++line) {
        const std::string digits = p.text.substr(line * 34, 32);
        EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "line " << line;
        EXPECT_EQ(p.text.substr(line * 34 + 32, 2), "\r\n") << "line " << line;
    }
    EXPECT_EQ(p.bytes.size(), c.lines * 16);

    // The banner in the first line names the version the file name shows.
    const size_t v = p.fileName.find('V');
    const std::string version = p.fileName.substr(v, p.fileName.size() - 4 - v);
    const std::string banner(p.bytes.begin(), p.bytes.begin() + 16);
    EXPECT_EQ(banner.rfind(std::string(c.card) + " card " + version, 0), 0u) << banner;
}

INSTANTIATE_TEST_SUITE_P(All, DemoCardPackage,
                         testing::Values(DemoCase{"LED V1.6.pgd", "LED", 22}, DemoCase{"LCD V2.8.pgd", "LCD", 42},
                                         DemoCase{"LED V1.1.pgd", "LED", 8}),
                         [](const testing::TestParamInfo<DemoCase>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c != '.' || c[1] != 'p'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(DemoCardPackages, ShortOneHasFewerThanFourHundredCharacters)
{
    EXPECT_LT(demoCard("LED V1.1.pgd").text.size(), 400u);
}

}  // namespace
