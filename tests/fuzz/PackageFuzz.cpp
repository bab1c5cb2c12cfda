// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware package reader over any text. Two readings of one input:
//  - the text itself (after the fill header, so the 50000 / 50010 limits are in
//    reach), checked against what the reader promises for every text;
//  - the input as an image written by the simulator's package writer and read
//    back, which must give the image again with the writer's checksum.
#include "FuzzSupport.h"

#include "firmware/Package.h"
#include "sim/Package.h"

#include <algorithm>
#include <stdexcept>

using namespace valkoran;

namespace {

void CheckPackage(const EscPackage& p)
{
    FUZZ_CHECK(p.image.size() == kImageBytes);
    FUZZ_CHECK(p.records >= 1 && p.records <= kMaxRecords);
    FUZZ_CHECK(p.records == RecordCount(p.image));
    FUZZ_CHECK(p.m_szExpectedSum.size() <= 16);
    uint8_t high = 0, low = 0;
    ExpectedChecksum(p.m_szExpectedSum, high, low);
}

void ReadText(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::ExpandedText(data, size, 1);
    fuzz::QuietHost host;
    const EscPackage p = ParseEscPackage(text, host, "fuzz.spg");
    const size_t L = text.size();
    if (L > kMaxPackageChars) {
        FUZZ_CHECK(!p.ok && host.messages == 1);
        return;
    }
    const bool trailerReached = L >= 17 && L - 17 < kConvertLimit;
    FUZZ_CHECK(p.ok == (trailerReached && text[L - 17] == ' '));
    FUZZ_CHECK(host.messages == (trailerReached && !p.ok ? 1 : 0));
    if (p.ok) CheckPackage(p);
}

void RoundTrip(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> image(data, data + size);
    std::string text;
    try {
        text = escsim::packageText(image);
    } catch (const std::length_error&) {
        return; // the image does not fit a package
    }
    fuzz::QuietHost host;
    const EscPackage p = ParseEscPackage(text, host, "fuzz.spg");
    FUZZ_CHECK(p.ok && host.messages == 0);
    CheckPackage(p);
    FUZZ_CHECK(std::equal(image.begin(), image.end(), p.image.begin()));
    FUZZ_CHECK(std::all_of(p.image.begin() + static_cast<std::ptrdiff_t>(image.size()), p.image.end(),
                           [](uint8_t b) { return b == 0; }));
    uint8_t high = 0, low = 0;
    FUZZ_CHECK(ExpectedChecksum(p.m_szExpectedSum, high, low));
    const uint16_t sum = escsim::imageChecksum(image);
    FUZZ_CHECK(high == (sum >> 8) && low == (sum & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadText(data, size);
    RoundTrip(data, size);
    return 0;
}
