// SPDX-License-Identifier: GPL-3.0-or-later
// An ESC firmware package: hex text with one leading byte that is never sent, 2048
// skipped bytes, the image, a blank, and a trailer whose first four characters are
// the checksum the ESC must report once the image is in.
#pragma once

#include "seams/Host.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace valkoran {

inline constexpr size_t kMaxPackageChars = 50010; // a package, and a container piece
inline constexpr size_t kConvertLimit = 50000;    // pairs are read below this position
inline constexpr size_t kImageBytes = 25000;
inline constexpr size_t kRecordBytes = 178;       // a head of 153 and a tail of 25
inline constexpr size_t kHeadBytes = 153;
inline constexpr size_t kTailMarkOffset = 154;    // the tail's data length n (23 but for the last record)
inline constexpr uint8_t kFullTail = 23;
inline constexpr int kMaxRecords = 120;

struct EscPackage {
    bool ok = false;
    std::vector<uint8_t> image;  // kImageBytes, the image proper from byte 0
    int records = 0;             // N
    std::string m_szExpectedSum; // the trailer as stored (at most 16 characters)
};

// Reads a package text. A text without the blank before its trailer is refused with
// "Firmware File Problem"; one whose trailer is never reached is refused silently.
// A text over kMaxPackageChars is refused with a message naming `name` and the limit.
EscPackage ParseEscPackage(const std::string& text, Host& host, const std::string& name = {});

// N: the first record whose tail mark is not 23 is the last one; at most 120.
int RecordCount(const std::vector<uint8_t>& image);

// The two checksum bytes the trailer announces; false when they are no hex digits.
bool ExpectedChecksum(const std::string& trailer, uint8_t& high, uint8_t& low);

} // namespace valkoran
