// SPDX-License-Identifier: GPL-3.0-or-later
// The wave reader, over two readings of one input:
//  - the bytes themselves, in a buffer of exactly their size so a read past the end
//    is caught. Whatever the reader accepts must be consistent with those bytes: a
//    format block long enough for the fields it was read from, samples that are the
//    bodies of the "data" chunks lying within the RIFF length and the file, nothing
//    more. A file it refuses leaves nothing behind.
//  - a description of a wave file: format fields, extra format bytes, then chunks
//    ("data" or another id, each with its length and bytes). A writer of our own lays
//    it out as a RIFF/WAVE file, and the reader must give back exactly the format and
//    the samples written, or refuse exactly the files the reader's rules refuse.
//
// Description: [tag low, channels low, channels high, rate 0..3, bits selector,
// extra format bytes, pad byte], then chunks [kind, length low, length high, bytes...]
// (kind bit 0: "data", else the id from a short list; the length is cut to what is
// left of the input).
#include "FuzzSupport.h"

#include "settings/Wave.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace valkoran;

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// What the reader may take from any bytes: the samples are the bodies of "data" chunks
// found by walking the chunks after a whole format block, each lying within the file
// and the RIFF length.
void CheckAccepted(const uint8_t* b, size_t size, const WaveData& wave)
{
    FUZZ_CHECK(size >= 44 && !wave.samples.empty());
    FUZZ_CHECK(wave.format.formatTag == 1);
    FUZZ_CHECK(wave.format.channels != 0 && wave.format.sampleRate != 0);
    FUZZ_CHECK(wave.format.bitsPerSample == 8 || wave.format.bitsPerSample == 16);
    const uint32_t formatLength = Le32(b + 16);
    FUZZ_CHECK(formatLength >= 16);
    const uint64_t riffEnd = std::min<uint64_t>(uint64_t(Le32(b + 4)) + 8, size);
    std::vector<uint8_t> samples;
    uint64_t pos = 20 + uint64_t(formatLength);
    while (pos + 8 <= riffEnd) {
        const uint64_t length = Le32(b + pos + 4);
        const uint64_t body = pos + 8;
        FUZZ_CHECK(body + length <= riffEnd);
        if (std::memcmp(b + pos, "data", 4) == 0) samples.insert(samples.end(), b + body, b + body + length);
        pos = body + length + (length & 1);
    }
    FUZZ_CHECK(samples == wave.samples);
}

struct Chunk {
    bool data = false;
    std::array<char, 5> id{};
    std::vector<uint8_t> bytes;
};

// The description's wave file, laid out by our own writer.
void CheckWritten(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    WaveFormat f;
    const uint8_t tag = in.Next();
    f.formatTag = tag < 0xF0 ? 1 : tag & 0x0F; // mostly PCM
    f.channels = static_cast<uint16_t>(in.Next() | in.Next() << 8);
    const uint8_t rates[] = {0, 1, 8, 11, 22, 44, 48, 96};
    const uint8_t rate = in.Next();
    f.sampleRate = rate < 0xF8 ? rates[rate % 8] * 1000 + (rate & 0x80 ? 25 : 0) : 0xFFFFFFF0u | rate;
    const uint8_t bits = in.Next();
    f.bitsPerSample = bits < 0xF0 ? (bits & 1 ? 16 : 8) : bits & 0x1F;
    f.blockAlign = static_cast<uint16_t>(f.channels * ((f.bitsPerSample + 7) / 8));
    f.byteRate = f.sampleRate * f.blockAlign;
    const size_t extra = in.Next() % 8;
    const uint8_t pad = in.Next();

    std::vector<Chunk> chunks;
    while (!in.Empty() && chunks.size() < 8) {
        Chunk c;
        const uint8_t kind = in.Next();
        c.data = kind & 1;
        const char* ids[] = {"LIST", "fact", "cue ", "JUNK", "dat ", "DATA", "fmt ", "smpl"};
        std::memcpy(c.id.data(), c.data ? "data" : ids[kind >> 1 & 7], 4);
        const size_t length = in.Next() | in.Next() << 8;
        const std::string_view bytes = in.Take(length);
        c.bytes.assign(bytes.begin(), bytes.end());
        chunks.push_back(std::move(c));
    }

    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    Put(file, 0, 4); // the length, once known
    PutId(file, "WAVE");
    PutId(file, "fmt ");
    Put(file, static_cast<uint32_t>(16 + extra), 4);
    Put(file, f.formatTag, 2);
    Put(file, f.channels, 2);
    Put(file, f.sampleRate, 4);
    Put(file, f.byteRate, 4);
    Put(file, f.blockAlign, 2);
    Put(file, f.bitsPerSample, 2);
    file.insert(file.end(), extra, pad);
    std::vector<uint8_t> samples;
    for (const Chunk& c : chunks) {
        PutId(file, c.id.data());
        Put(file, static_cast<uint32_t>(c.bytes.size()), 4);
        file.insert(file.end(), c.bytes.begin(), c.bytes.end());
        if (c.bytes.size() % 2) file.push_back(pad); // chunks are padded to an even length
        if (c.data) samples.insert(samples.end(), c.bytes.begin(), c.bytes.end());
    }
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(riff >> (8 * i));

    const auto bytes = std::make_unique<uint8_t[]>(file.size());
    std::memcpy(bytes.get(), file.data(), file.size());
    WaveData wave;
    std::string why;
    const bool ok = ParseWave(bytes.get(), file.size(), wave, &why);
    const bool readable = f.formatTag == 1 && f.channels != 0 && f.sampleRate != 0 &&
                          (f.bitsPerSample == 8 || f.bitsPerSample == 16) && !samples.empty();
    FUZZ_CHECK(ok == readable);
    if (!ok) {
        FUZZ_CHECK(!why.empty());
        return;
    }
    FUZZ_CHECK(wave.samples == samples);
    const WaveFormat& g = wave.format;
    FUZZ_CHECK(g.formatTag == f.formatTag && g.channels == f.channels && g.sampleRate == f.sampleRate);
    FUZZ_CHECK(g.byteRate == f.byteRate && g.blockAlign == f.blockAlign && g.bitsPerSample == f.bitsPerSample);
    CheckAccepted(bytes.get(), file.size(), wave);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::make_unique<uint8_t[]>(size);
    if (size) std::memcpy(bytes.get(), data, size);
    WaveData wave;
    std::string why;
    if (ParseWave(bytes.get(), size, wave, &why)) CheckAccepted(bytes.get(), size, wave);
    else FUZZ_CHECK(!why.empty() && wave.samples.empty()); // a refusal keeps nothing of the file

    CheckWritten(data, size);
    return 0;
}
