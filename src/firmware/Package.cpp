// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/Package.h"

#include <algorithm>

namespace valkoran {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair of characters read as a hex number the way the firmware tools write them:
// leading hex digits count, the first other character ends the number ("7 " is 7).
uint8_t PairValue(char a, char b)
{
    const int hi = HexDigit(a);
    if (hi < 0) return 0;
    const int lo = HexDigit(b);
    return static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

} // namespace

int RecordCount(const std::vector<uint8_t>& image)
{
    for (int r = 0; r < kMaxRecords - 1; ++r) {
        const size_t mark = kRecordBytes * r + kTailMarkOffset;
        if (mark >= image.size() || image[mark] != kFullTail) return r + 1;
    }
    return kMaxRecords;
}

EscPackage ParseEscPackage(const std::string& text, Host& host, const std::string& name)
{
    EscPackage p;
    const size_t L = text.size();
    if (L > kMaxPackageChars) {
        host.message("The firmware file " + name + " is larger than " + std::to_string(kMaxPackageChars) +
                         " characters and cannot be used.",
                     "Fail", MessageIcon::Warning);
        return p;
    }
    // The trailer begins 17 characters before the end, after a blank.
    if (L < 17 || L - 17 >= kConvertLimit) return p;
    const size_t blank = L - 17;
    if (text[blank] != ' ') {
        host.message("Firmware File Problem", "Fail", MessageIcon::Warning);
        return p;
    }

    // Pairs before the blank are converted, except the 2048 skipped bytes at 2..4097;
    // a pair that ends on the blank reads its one digit.
    std::vector<uint8_t> converted;
    converted.reserve(kImageBytes + 1);
    for (size_t i = 0; i < blank && i < kConvertLimit; i += 2) {
        if (i >= 2 && i <= 4096) continue;
        if (converted.size() > kImageBytes) break;
        converted.push_back(PairValue(text[i], i + 1 < L ? text[i + 1] : ' '));
    }
    const size_t trailerStart = blank + 1;
    p.m_szExpectedSum = text.substr(trailerStart, std::min<size_t>({16, kConvertLimit - std::min(kConvertLimit, trailerStart), L - trailerStart}));

    // The leading byte is never sent: the image proper starts after it.
    p.image.assign(kImageBytes, 0);
    if (converted.size() > 1) std::copy(converted.begin() + 1, converted.end(), p.image.begin());
    p.records = RecordCount(p.image);
    p.ok = true;
    return p;
}

bool ExpectedChecksum(const std::string& trailer, uint8_t& high, uint8_t& low)
{
    if (trailer.size() < 4) return false;
    const int d[4] = {HexDigit(trailer[0]), HexDigit(trailer[1]), HexDigit(trailer[2]), HexDigit(trailer[3])};
    if (*std::min_element(d, d + 4) < 0) return false;
    high = static_cast<uint8_t>(d[0] * 16 + d[1]);
    low = static_cast<uint8_t>(d[2] * 16 + d[3]);
    return true;
}

} // namespace valkoran
