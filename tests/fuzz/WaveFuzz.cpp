// SPDX-License-Identifier: GPL-3.0-or-later
// The wave reader over any bytes, each input in a buffer of exactly its size so a
// read past the end is caught.
#include "FuzzSupport.h"

#include "settings/Wave.h"

#include <cstring>
#include <memory>

using namespace valkoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::make_unique<uint8_t[]>(size);
    if (size) std::memcpy(bytes.get(), data, size);
    WaveData wave;
    std::string why;
    const bool ok = ParseWave(bytes.get(), size, wave, &why);
    if (ok) {
        FUZZ_CHECK(!wave.samples.empty());
        FUZZ_CHECK(wave.samples.size() <= size);
        FUZZ_CHECK(wave.format.formatTag == 1);
        FUZZ_CHECK(wave.format.channels != 0 && wave.format.sampleRate != 0);
        FUZZ_CHECK(wave.format.bitsPerSample == 8 || wave.format.bitsPerSample == 16);
    } else {
        FUZZ_CHECK(!why.empty());
    }
    return 0;
}
