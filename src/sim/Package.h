// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware images as the simulated ESC takes them, and the package files
// (hex text) that carry them to the PC program.
//
// Image: a sequence of records. Each record is a head of 153 bytes and a
// tail; the tail's second byte n gives the tail's length, n + 2. Every
// record but the last has n = 23, so it is 178 bytes long; the last record
// keeps its own n (any value but 23), or it is the 120th record.
//
// Package text (at most 50010 characters, L of them):
//   0-1          one hex byte that precedes the image and is never sent
//   2-4097       2048 hex bytes the PC skips (ours: a readable note, then FF)
//   4098..L-18   the image as hex pairs (uppercase), possibly followed by
//                filler 'F' characters that lie beyond the last record
//   L-17         a blank
//   L-16..L-1    16-character trailer: the image checksum (4 hex digits,
//                high byte first), the record count, the image length and
//                the last record's n (4 hex digits each)
//
// Package container: up to seven packages of exactly 50010 characters, each
// followed by the letter 'G' (which hex text never holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace escsim {

inline constexpr size_t kHeadSize = 153;
inline constexpr size_t kRecordSize = 178;
inline constexpr uint8_t kFullTail = 23;  // n of every record but the last
inline constexpr size_t kMaxRecords = 120;

inline constexpr size_t kSkippedBytes = 2048;
inline constexpr size_t kImageStart = 2 + 2 * kSkippedBytes;  // first image character
inline constexpr size_t kTrailerLength = 16;
inline constexpr size_t kPackageMax = 50010;
inline constexpr char kContainerSeparator = 'G';
inline constexpr size_t kContainerPieces = 7;

// Checksum of a firmware image: CRC-16 with polynomial 0x1021, initial value
// 0xFFFF, bits taken most significant first, no final inversion (the
// "CCITT-FALSE" variant; "123456789" gives 0x29B1). The ESC answers D0 with
// it; a package's trailer announces it.
uint16_t imageChecksum(const std::vector<uint8_t>& image);

// The records a buffer holds, as a transfer sends them and the ESC stores them:
// record after record up to the first whose tail mark is not 23 (or the 120th),
// the last one with its own tail length. Whatever follows in the buffer is not
// part of the image. Empty when the buffer ends inside a record.
std::vector<uint8_t> imageRecords(const std::vector<uint8_t>& buffer);

// An image names its firmware with this tag followed by ten characters: the
// four-character class id, a blank and the version ("MOD1 V2.30"). The ESC
// reports them as its firmware text once it runs the image.
inline constexpr std::string_view kFirmwareTag = "FWID=";
inline constexpr size_t kFirmwareTextLength = 10;
std::optional<std::string> firmwareText(const std::vector<uint8_t>& image);

// Bytes of an image with `records` records (1..120); the last record's tail
// carries lastTail as its n (not 23, unless it is the 120th record).
// Everything else is pseudo-random from `seed`, except the readable banner
// with the firmware tag at the start of record 0.
struct ImageRecipe {
    std::string firmware;  // ten characters, "MOD1 V2.30"
    int records = 1;
    uint8_t lastTail = 0;
    uint64_t seed = 1;
};
std::vector<uint8_t> makeImage(const ImageRecipe& recipe);

// Package text for an image. With length 0 the text is as long as the image
// needs; otherwise filler characters after the image make it exactly
// `length` characters long (a container piece is 50010). Throws
// std::length_error when the image does not fit.
std::string packageText(const std::vector<uint8_t>& image, size_t length = 0);

// Joins packages of exactly 50010 characters into a container. Throws
// std::invalid_argument for a piece of another length or more than seven.
std::string containerText(const std::vector<std::string>& pieces);

// The demo packages the program finds beside its executables: file name,
// text, the checksum of each image (one per piece for the container) and
// which built-in profile the file is for.
struct DemoPackage {
    std::string fileName;
    std::string text;
    std::vector<uint16_t> checksums;
    int records = 0;  // records of the image (of each piece for the container)
    std::string fits;
};
std::vector<DemoPackage> demoPackages();

// Program card packages (.pgd): text lines of 32 hex digits (16 bytes,
// uppercase), each followed by "\r\n". The name holds the card type ("LED"
// or "LCD") and the version from the first "V" up to ".pgd".
inline constexpr size_t kCardLineDigits = 32;
inline constexpr size_t kCardLineLength = kCardLineDigits + 2;

// The text for card firmware bytes. Throws std::invalid_argument unless the
// byte count is a whole number of lines (16 bytes each).
std::string cardPackageText(const std::vector<uint8_t>& bytes);

// The bytes the PC sends for a card package text, in order: every character
// read as one hex digit (either case; a character that is none gives 0),
// lines taken by position -- 32 digits paired high digit first, then two
// line-end characters skipped whatever they are. A last line shorter than
// 32 characters is not sent.
std::vector<uint8_t> cardPackageBytes(std::string_view text);

// Card firmware of our own: the first line is a readable banner (card type
// and version, blank padded), the second holds the card's command bytes as
// data, the rest is pseudo-random from `seed`. At least two lines.
struct CardImageRecipe {
    std::string card;     // "LED" or "LCD"
    std::string version;  // "V1.6"
    int lines = 2;
    uint64_t seed = 1;
};
std::vector<uint8_t> makeCardImage(const CardImageRecipe& recipe);

// The demo card packages: "LED V1.6.pgd" (22 lines), "LCD V2.8.pgd" (42
// lines) -- both end with a partial group -- and the short "LED V1.1.pgd"
// (8 lines, 272 characters: two whole LED groups, under 400 characters).
struct DemoCardPackage {
    std::string fileName;
    std::string card;  // "LED" or "LCD"
    std::string text;
    std::vector<uint8_t> bytes;  // what the PC sends: cardPackageBytes(text)
};
std::vector<DemoCardPackage> demoCardPackages();

}  // namespace escsim
