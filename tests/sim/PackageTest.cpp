// SPDX-License-Identifier: GPL-3.0-or-later
// Demo firmware packages read back the way the PC program reads them, with a
// hex reader of the test's own.

#include "sim/Device.h"
#include "sim/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Read {
    Bytes image;           // everything between the skipped bytes and the blank
    std::string trailer;   // the characters after the blank
};

// Character 0-1 one byte, 2-4097 skipped, the image up to the blank at L-17,
// then the trailer. A pair that ends on the blank is its one digit's value.
std::optional<Read> readPackage(const std::string& text)
{
    const size_t length = text.size();
    if (length < 4098 + 17 || length > 50010 || text[length - 17] != ' ')
        return std::nullopt;
    const size_t blank = length - 17;
    for (size_t i = 0; i < length; ++i) {
        if (i != blank && hexDigit(text[i]) < 0)
            return std::nullopt;
    }
    Read r;
    for (size_t i = 4098; i < blank; i += 2) {
        const int high = hexDigit(text[i]);
        r.image.push_back(static_cast<uint8_t>(i + 1 < blank ? high * 16 + hexDigit(text[i + 1]) : high));
    }
    r.trailer = text.substr(blank + 1);
    return r;
}

// The records at the start of an image: the first record whose tail length
// byte is not 23 is the last one.
Bytes records(const Bytes& image, size_t& count)
{
    count = 0;
    size_t at = 0;
    while (at + 155 <= image.size()) {
        const uint8_t n = image[at + 154];
        at += 153 + 2 + n;
        ++count;
        if (n != 23)
            return Bytes(image.begin(), image.begin() + static_cast<long>(at));
    }
    return {};
}

uint16_t trailerChecksum(const std::string& trailer)
{
    return static_cast<uint16_t>(std::stoul(trailer.substr(0, 4), nullptr, 16));
}

// The ESC's answer to D0 after it took the image record by record.
Bytes checksumAfterUpdate(const Bytes& recordBytes)
{
    escsim::Device d(*escsim::profileByName("pro"));
    d.profile().probe = escsim::ProbeAnswer::UpdateMode;
    d.receive({0xD6});
    for (size_t at = 0; at < recordBytes.size();) {
        const size_t tailLength = recordBytes[at + 154] + 2u;
        const Bytes head = d.receive(recordBytes.data() + at, 153);
        const Bytes tail = d.receive(recordBytes.data() + at + 153, tailLength);
        if (head.size() != 154 || head[153] != 0x11 || tail.empty() || tail.back() != 0x11)
            return {};
        at += 153 + tailLength;
    }
    d.receive({0xDD});
    d.receive({0x00});
    return d.receive({0xD0});
}

std::vector<escsim::DemoPackage> plainPackages()
{
    std::vector<escsim::DemoPackage> out;
    for (escsim::DemoPackage& p : escsim::demoPackages()) {
        if (p.fileName.find("data") == std::string::npos)
            out.push_back(std::move(p));
    }
    return out;
}

class DemoPackage : public testing::TestWithParam<escsim::DemoPackage> {};

TEST_P(DemoPackage, ReadsBackIntoRecordsWhoseChecksumTheTrailerAnnounces)
{
    const escsim::DemoPackage& p = GetParam();
    EXPECT_EQ(p.fileName.substr(p.fileName.size() - 4), ".spg");
    const std::optional<Read> read = readPackage(p.text);
    ASSERT_TRUE(read) << "not a package: " << p.fileName;
    ASSERT_EQ(read->trailer.size(), 16u);

    size_t count = 0;
    const Bytes image = records(read->image, count);
    ASSERT_FALSE(image.empty()) << "no last record";
    EXPECT_EQ(image, read->image) << "nothing follows the last record";
    EXPECT_EQ(static_cast<int>(count), p.records);
    for (size_t r = 0; r + 1 < count; ++r)
        EXPECT_EQ(image[r * 178 + 154], 23) << "record " << r;

    const uint16_t announced = trailerChecksum(read->trailer);
    EXPECT_EQ(announced, escsim::imageChecksum(image));
    ASSERT_EQ(p.checksums.size(), 1u);
    EXPECT_EQ(announced, p.checksums[0]);
    EXPECT_EQ(checksumAfterUpdate(image), (Bytes{0xD0, static_cast<uint8_t>(announced >> 8),
                                                 static_cast<uint8_t>(announced & 0xFF)}));

    // The version in the name is the one the image carries.
    const std::optional<std::string> firmware = escsim::firmwareText(image);
    ASSERT_TRUE(firmware);
    const size_t v = p.fileName.find('V');
    ASSERT_NE(v, std::string::npos);
    EXPECT_EQ(p.fileName.substr(v, p.fileName.size() - 4 - v), firmware->substr(5));
}

INSTANTIATE_TEST_SUITE_P(All, DemoPackage, testing::ValuesIn(plainPackages()),
                         [](const testing::TestParamInfo<escsim::DemoPackage>& info) {
                             std::string name;
                             for (const char c : info.param.fileName.substr(0, info.param.fileName.find(' ')))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Model codes and the name tags the PC's model check accepts them with.
TEST(DemoPackages, EveryUpdatableProfileHasAPackageItsModelCodeAccepts)
{
    const std::map<uint8_t, std::vector<std::string>> accepted{
        {0xD7, {"s-", "r-"}}, {0xD8, {"r-"}}, {0xDA, {"p-"}}};
    for (const char* profile : {"pro", "hybrid", "drift"}) {
        SCOPED_TRACE(profile);
        const uint8_t code = escsim::profileByName(profile)->modelCode;
        ASSERT_TRUE(accepted.count(code));
        bool found = false;
        for (const escsim::DemoPackage& p : plainPackages()) {
            for (const std::string& tag : accepted.at(code))
                found = found || (p.fileName.rfind(tag, 0) == 0 && p.fileName.find("scr") == std::string::npos);
        }
        EXPECT_TRUE(found);
    }
}

TEST(DemoPackages, ContainerSplitsIntoFullSizePackages)
{
    const std::vector<escsim::DemoPackage> all = escsim::demoPackages();
    const auto container = std::find_if(all.begin(), all.end(), [](const escsim::DemoPackage& p) {
        return p.fileName.find("data") != std::string::npos;
    });
    ASSERT_NE(container, all.end());
    const std::string& text = container->text;
    EXPECT_LE(text.size(), 500010u);

    // Pieces as the program cuts them: the first "G"s by position (one at 0
    // would not count), piece k between the k-th and the next.
    std::vector<size_t> separators;
    for (size_t i = 1; i < text.size() && separators.size() < 10; ++i) {
        if (text[i] == 'G')
            separators.push_back(i);
    }
    ASSERT_EQ(separators.size(), container->checksums.size());
    size_t start = 0;
    for (size_t k = 0; k < separators.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k));
        const std::string piece = text.substr(start, separators[k] - start);
        start = separators[k] + 1;
        ASSERT_EQ(piece.size(), 50010u);
        const std::optional<Read> read = readPackage(piece);
        ASSERT_TRUE(read);
        size_t count = 0;
        const Bytes image = records(read->image, count);
        ASSERT_FALSE(image.empty());
        // The PC keeps trailer characters below 50000 only: the checksum's four are among them.
        EXPECT_EQ(piece.substr(49994, 4), read->trailer.substr(0, 4));
        EXPECT_EQ(trailerChecksum(read->trailer), escsim::imageChecksum(image));
        EXPECT_EQ(trailerChecksum(read->trailer), container->checksums[k]);
    }
    EXPECT_EQ(start, text.size()) << "nothing after the last separator";
}

TEST(ImageChecksum, IsCrc16CcittFalse)
{
    EXPECT_EQ(escsim::imageChecksum({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x29B1);
    EXPECT_EQ(escsim::imageChecksum({}), 0xFFFF);
    EXPECT_NE(escsim::imageChecksum({1, 2}), escsim::imageChecksum({2, 1})) << "order counts";
}

// The records of a buffer end with the last record's own tail; what follows is no part
// of the image, and a buffer that ends inside a record holds no image.
TEST(ImageRecords, EndWithTheLastRecordsOwnTail)
{
    for (const auto& [records, lastTail] : {std::pair{1, 0}, std::pair{3, 40}, std::pair{120, 23}}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        const Bytes image = escsim::makeImage({"ROCK V1.00", records, static_cast<uint8_t>(lastTail), 9});
        Bytes buffer = image;
        buffer.resize(25000, 0x5A);
        EXPECT_EQ(escsim::imageRecords(buffer), image);
        EXPECT_TRUE(escsim::imageRecords(Bytes(image.begin(), image.end() - 1)).empty());
    }
}

TEST(PackageText, PadsToAnExactLengthBeyondTheLastRecord)
{
    const Bytes image = escsim::makeImage({"ROCK V1.00", 2, 30, 5});
    const std::string text = escsim::packageText(image, 50010);
    ASSERT_EQ(text.size(), 50010u);
    const std::optional<Read> read = readPackage(text);
    ASSERT_TRUE(read);
    size_t count = 0;
    EXPECT_EQ(records(read->image, count), image);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(trailerChecksum(read->trailer), escsim::imageChecksum(image));

    EXPECT_THROW(escsim::packageText(image, 4500), std::length_error) << "too short for the image";
    EXPECT_THROW(escsim::packageText(image, 50011), std::length_error);
}

TEST(MakeImage, OnlyTheHundredTwentiethRecordMayEndWithAFullTail)
{
    EXPECT_THROW(escsim::makeImage({"ROCK V1.00", 5, 23, 1}), std::invalid_argument);
    EXPECT_THROW(escsim::makeImage({"ROCK V1.0", 5, 2, 1}), std::invalid_argument);
    EXPECT_THROW(escsim::makeImage({"ROCK V1.00", 0, 2, 1}), std::invalid_argument);
    const Bytes image = escsim::makeImage({"ROCK V1.00", 120, 23, 1});
    EXPECT_EQ(image.size(), 120u * 178);
}

}  // namespace
