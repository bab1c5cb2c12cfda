// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Package.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace escsim {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void putHex(std::string& out, uint8_t b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

void putHex16(std::string& out, uint16_t v)
{
    putHex(out, static_cast<uint8_t>(v >> 8));
    putHex(out, static_cast<uint8_t>(v & 0xFF));
}

// splitmix64: small, seedable, and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint8_t byte() { return static_cast<uint8_t>(next() >> 56); }

private:
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    uint64_t m_state;
};

// Records of an image and the last record's n, read the way the PC reads
// them: the first record whose n is not 23 is the last, at most 120.
struct RecordWalk {
    size_t records = 0;
    uint8_t lastTail = 0;
};

RecordWalk walkRecords(const std::vector<uint8_t>& image)
{
    RecordWalk w;
    for (size_t r = 0; r < kMaxRecords; ++r) {
        const size_t at = r * kRecordSize + kHeadSize + 1;
        w.records = r + 1;
        w.lastTail = at < image.size() ? image[at] : 0;
        if (w.lastTail != kFullTail)
            break;
    }
    return w;
}

constexpr std::string_view kSkippedNote =
    "Valkoran demo firmware package, made by package-gen for the simulated ESC. "
    "Not for a real speed controller.";

}  // namespace

uint16_t imageChecksum(const std::vector<uint8_t>& image)
{
    uint16_t crc = 0xFFFF;
    for (const uint8_t b : image) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::vector<uint8_t> imageRecords(const std::vector<uint8_t>& buffer)
{
    size_t end = 0;
    for (size_t r = 0; r < kMaxRecords; ++r) {
        const size_t start = r * kRecordSize;
        if (start + kHeadSize + 2 > buffer.size())
            return {};
        const uint8_t n = buffer[start + kHeadSize + 1];
        end = start + kHeadSize + n + 2u;
        if (n != kFullTail)
            break;
    }
    if (end > buffer.size())
        return {};
    return {buffer.begin(), buffer.begin() + static_cast<long>(end)};
}

std::optional<std::string> firmwareText(const std::vector<uint8_t>& image)
{
    const auto tag = std::search(image.begin(), image.end(), kFirmwareTag.begin(), kFirmwareTag.end());
    if (tag == image.end())
        return std::nullopt;
    const size_t at = static_cast<size_t>(tag - image.begin()) + kFirmwareTag.size();
    if (image.size() - at < kFirmwareTextLength)
        return std::nullopt;
    std::string text(image.begin() + static_cast<long>(at),
                     image.begin() + static_cast<long>(at + kFirmwareTextLength));
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
    if (!printable)
        return std::nullopt;
    return text;
}

std::vector<uint8_t> makeImage(const ImageRecipe& recipe)
{
    if (recipe.records < 1 || static_cast<size_t>(recipe.records) > kMaxRecords)
        throw std::invalid_argument("an image has 1 to 120 records");
    if (recipe.firmware.size() != kFirmwareTextLength)
        throw std::invalid_argument("the firmware text is ten characters");
    if (recipe.lastTail == kFullTail && static_cast<size_t>(recipe.records) != kMaxRecords)
        throw std::invalid_argument("only the 120th record may end an image with a full tail");

    Random random(recipe.seed);
    std::vector<uint8_t> image;
    for (int r = 0; r < recipe.records; ++r) {
        for (size_t i = 0; i < kHeadSize; ++i)
            image.push_back(random.byte());
        const uint8_t n = r + 1 == recipe.records ? recipe.lastTail : kFullTail;
        image.push_back(random.byte());
        image.push_back(n);
        for (int i = 0; i < n; ++i)
            image.push_back(random.byte());
    }

    // Readable banner in record 0's head, after four bytes of "vector table".
    char seed[17];
    std::snprintf(seed, sizeof seed, "%llx", static_cast<unsigned long long>(recipe.seed));
    const std::string banner = "Valkoran ESC firmware " + std::string(kFirmwareTag) + recipe.firmware
        + " demo build " + seed;
    std::copy_n(banner.begin(), std::min(banner.size(), kHeadSize - 4), image.begin() + 4);
    return image;
}

std::string packageText(const std::vector<uint8_t>& image, size_t length)
{
    const size_t natural = kImageStart + 2 * image.size() + 1 + kTrailerLength;
    if (natural > kPackageMax)
        throw std::length_error("the image does not fit a package");
    if (length == 0)
        length = natural;
    if (length < natural || length > kPackageMax)
        throw std::length_error("the package length cannot hold the image");

    std::string text;
    text.reserve(length);
    putHex(text, 0x01);  // the byte before the image: our format revision
    for (size_t i = 0; i < kSkippedBytes; ++i)
        putHex(text, i < kSkippedNote.size() ? static_cast<uint8_t>(kSkippedNote[i]) : 0xFF);
    for (const uint8_t b : image)
        putHex(text, b);
    text.append(length - natural, 'F');
    text += ' ';
    const RecordWalk walk = walkRecords(image);
    putHex16(text, imageChecksum(image));
    putHex16(text, static_cast<uint16_t>(walk.records));
    putHex16(text, static_cast<uint16_t>(image.size()));
    putHex16(text, walk.lastTail);
    return text;
}

std::string containerText(const std::vector<std::string>& pieces)
{
    if (pieces.size() > kContainerPieces)
        throw std::invalid_argument("a container holds at most seven packages");
    std::string text;
    for (const std::string& piece : pieces) {
        if (piece.size() != kPackageMax)
            throw std::invalid_argument("a container piece is exactly 50010 characters");
        text += piece;
        text += kContainerSeparator;
    }
    return text;
}

std::vector<DemoPackage> demoPackages()
{
    struct Plain {
        const char* fileName;
        ImageRecipe image;
        const char* fits;
    };
    // The name's first letter and model tag pick the ESCs it is offered to
    // and the model code its image is accepted by: p for 0xDA, r for 0xD8
    // (and 0xD7), s for 0xD7; "scr" names are offered in internal mode only.
    const Plain plain[] = {
        {"p-mod1 V2.30.spg", {"MOD1 V2.30", 112, 40, 0x1d2a30}, "pro (Valkoran-P, model code 0xDA)"},
        {"r-drift V1.20.spg", {"DRI2 V1.20", 6, 17, 0xd12f12},
         "drift (model code 0xD8; its firmware record makes it a Valkoran-R)"},
        {"s-sto1 V3.10.spg", {"STO1 V3.10", 104, 11, 0x57013a},
         "hybrid (model code 0xD7; a Valkoran-S by its firmware record, else the last file for Valkoran-H)"},
        {"s-sto0 V1.10.spg", {"STO0 V1.10", 3, 5, 0x5700b1},
         "hybrid (0xD7); stock (035A, model code 0x1A) in internal mode"},
        {"s-scr0 V2.20.spg", {"SCR0 V2.20", 4, 9, 0x5c2022},
         "club (Stock Club Race, model code 0xD9) in internal mode only"},
    };

    std::vector<DemoPackage> out;
    for (const Plain& p : plain) {
        const std::vector<uint8_t> image = makeImage(p.image);
        out.push_back({p.fileName, packageText(image), {imageChecksum(image)}, p.image.records, p.fits});
    }

    // Container pieces in the order of their fixed list names: (drift),
    // (Rock), (Mod1), (Mod2), (stock0), (stock1); piece 6 is stored only.
    const char* const pieceFirmware[] = {"DRI2 V2.80", "ROCK V2.80", "MOD1 V2.80", "MOD2 V2.80",
                                         "STO0 V2.80", "STO1 V2.80", "SCR0 V2.80"};
    constexpr int kPieceRecords = 8;
    std::vector<std::string> pieces;
    std::vector<uint16_t> checksums;
    for (size_t k = 0; k < kContainerPieces; ++k) {
        const std::vector<uint8_t> image =
            makeImage({pieceFirmware[k], kPieceRecords, static_cast<uint8_t>(7 + k), 0xda7a00 + k});
        checksums.push_back(imageChecksum(image));
        pieces.push_back(packageText(image, kPackageMax));
    }
    out.push_back({"p-data.spg", containerText(pieces), checksums, kPieceRecords,
                   "pro in internal mode (the pieces carry no model tag)"});
    return out;
}

std::string cardPackageText(const std::vector<uint8_t>& bytes)
{
    constexpr size_t kLineBytes = kCardLineDigits / 2;
    if (bytes.size() % kLineBytes != 0)
        throw std::invalid_argument("card firmware is a whole number of 16-byte lines");
    std::string text;
    text.reserve(bytes.size() / kLineBytes * kCardLineLength);
    for (size_t i = 0; i < bytes.size(); ++i) {
        putHex(text, bytes[i]);
        if ((i + 1) % kLineBytes == 0)
            text += "\r\n";
    }
    return text;
}

std::vector<uint8_t> cardPackageBytes(std::string_view text)
{
    auto digit = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        return 0;
    };
    std::vector<uint8_t> bytes;
    for (size_t line = 0; line + kCardLineDigits <= text.size(); line += kCardLineLength) {
        for (size_t k = 0; k < kCardLineDigits; k += 2)
            bytes.push_back(static_cast<uint8_t>(digit(text[line + k]) << 4 | digit(text[line + k + 1])));
    }
    return bytes;
}

std::vector<uint8_t> makeCardImage(const CardImageRecipe& recipe)
{
    constexpr size_t kLineBytes = kCardLineDigits / 2;
    if (recipe.lines < 2)
        throw std::invalid_argument("card firmware has at least two lines");
    std::string banner = recipe.card + " card " + recipe.version;
    if (banner.size() > kLineBytes)
        throw std::invalid_argument("the card type and version fill more than a line");
    banner.resize(kLineBytes, ' ');

    std::vector<uint8_t> bytes(banner.begin(), banner.end());
    bytes.reserve(static_cast<size_t>(recipe.lines) * kLineBytes + kLineBytes);
    // Data that looks like the card's commands and answers.
    const uint8_t commandLike[kLineBytes] = {0xCF, 0xFB, 0xFD, 0x0E, 0xDF, 0xFA, 0xF9, 0xCF,
                                             0x0E, 0xFD, 0xFB, 0x09, 0xD6, 0x00, 0xFF, 0xCF};
    bytes.insert(bytes.end(), std::begin(commandLike), std::end(commandLike));
    Random random(recipe.seed);
    while (bytes.size() < static_cast<size_t>(recipe.lines) * kLineBytes)
        bytes.push_back(random.byte());
    return bytes;
}

std::vector<DemoCardPackage> demoCardPackages()
{
    const CardImageRecipe recipes[] = {
        {"LED", "V1.6", 22, 0x1ed016},
        {"LCD", "V2.8", 42, 0x1cd028},
        {"LED", "V1.1", 8, 0x1ed011},
    };
    std::vector<DemoCardPackage> out;
    for (const CardImageRecipe& r : recipes) {
        DemoCardPackage p;
        p.fileName = r.card + " " + r.version + ".pgd";
        p.card = r.card;
        p.text = cardPackageText(makeCardImage(r));
        p.bytes = cardPackageBytes(p.text);
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace escsim
