// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Wave.h"

#include <cstring>
#include <fstream>

namespace valkoran {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* why, const char* reason)
{
    if (why) *why = reason;
    return false;
}

} // namespace

bool ParseWave(const uint8_t* b, size_t size, WaveData& out, std::string* why)
{
    out = {};
    if (size < 36) return Fail(why, "too short for a wave header");
    if (std::memcmp(b + 8, "WAVE", 4) != 0) return Fail(why, "not a WAVE file");
    // The chunks end where the RIFF length says, and never beyond the file.
    const uint64_t riffEnd = std::min<uint64_t>(uint64_t(Le32(b + 4)) + 8, size);

    const uint8_t* fmt = b + 12;
    if (std::memcmp(fmt, "fmt", 3) != 0) return Fail(why, "no format block");
    if (Le32(fmt + 4) < 16) return Fail(why, "format block too short");
    WaveFormat f;
    f.formatTag = Le16(fmt + 8);
    f.channels = Le16(fmt + 10);
    f.sampleRate = Le32(fmt + 12);
    f.byteRate = Le32(fmt + 16);
    f.blockAlign = Le16(fmt + 20);
    f.bitsPerSample = Le16(fmt + 22);
    if (f.formatTag != 1) return Fail(why, "not PCM");
    if (f.channels == 0 || f.sampleRate == 0 || (f.bitsPerSample != 8 && f.bitsPerSample != 16))
        return Fail(why, "unsupported PCM layout");

    // A format block longer than 16 bytes of fields carries extra bytes to skip.
    uint64_t pos = 12 + 8 + uint64_t(Le32(fmt + 4));
    while (pos + 8 <= riffEnd) {
        const uint8_t* chunk = b + pos;
        const uint64_t length = Le32(chunk + 4);
        const uint64_t body = pos + 8;
        if (body + length > riffEnd) {
            out.samples.clear(); // a refused file leaves nothing behind
            return Fail(why, body + length > size ? "a chunk runs past the end of the file"
                                                  : "a chunk runs past the RIFF length");
        }
        if (std::memcmp(chunk, "data", 4) == 0) out.samples.insert(out.samples.end(), b + body, b + body + length);
        // Chunks are padded to an even length.
        pos = body + length + (length & 1);
    }
    if (out.samples.empty()) return Fail(why, "no samples");
    out.format = f;
    return true;
}

bool LoadWaveFile(const std::string& path, WaveData& out, std::string* why)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Fail(why, "cannot open");
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxWaveBytes) return Fail(why, "too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return Fail(why, "cannot read");
    return ParseWave(bytes.data(), bytes.size(), out, why);
}

} // namespace valkoran
