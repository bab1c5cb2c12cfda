// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a RIFF/WAVE sound file: the 12-byte RIFF header, the 24-byte format
// block, then the chunks up to the length the header gives, keeping the "data"
// chunks and skipping the rest. Only plain PCM is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace valkoran {

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct WaveData {
    WaveFormat format;
    std::vector<uint8_t> samples;
};

// Cue files are short; anything larger is not one of ours.
inline constexpr size_t kMaxWaveBytes = 16 * 1024 * 1024;

// Parses a whole file's bytes. False (with a reason) for anything that is not a
// readable PCM wave: a wrong header, another format tag, a chunk that runs past the
// end of the file or of the RIFF length, no samples.
bool ParseWave(const uint8_t* bytes, size_t size, WaveData& out, std::string* why = nullptr);
// Reads and parses a file, refusing files over kMaxWaveBytes.
bool LoadWaveFile(const std::string& path, WaveData& out, std::string* why = nullptr);

} // namespace valkoran
