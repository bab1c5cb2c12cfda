// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's own sound files: the click and tick cues and the drift
// engine loop (as a wave, encoded to mp3 by the build when an encoder is there).
//   sound-gen OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void Put(std::ofstream& f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWave(const std::string& path, const std::vector<double>& samples)
{
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    Put(f, 36 + data, 4);
    f.write("WAVEfmt ", 8);
    Put(f, 16, 4);
    Put(f, 1, 2);         // PCM
    Put(f, 1, 2);         // mono
    Put(f, kRate, 4);
    Put(f, kRate * 2, 4);
    Put(f, 2, 2);
    Put(f, 16, 2);
    f.write("data", 4);
    Put(f, data, 4);
    for (double s : samples) {
        const double c = std::fmax(-1.0, std::fmin(1.0, s));
        Put(f, static_cast<uint16_t>(static_cast<int16_t>(c * 32000)), 2);
    }
    return static_cast<bool>(f);
}

// A deterministic noise source, so the files are the same on every build.
struct Noise {
    uint32_t state = 0x12345678;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24) * 2.0 - 1.0;
    }
};

// A crisp button click: a noise transient over a short 2.4 kHz ping.
std::vector<double> Click()
{
    Noise n;
    std::vector<double> s(kRate * 30 / 1000);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = 0.55 * n.next() * std::exp(-t * 900) + 0.5 * std::sin(2 * kPi * 2400 * t) * std::exp(-t * 180);
    }
    return s;
}

// A light detent tick for each dial step.
std::vector<double> Tick()
{
    std::vector<double> s(kRate * 14 / 1000);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        s[i] = 0.45 * std::sin(2 * kPi * 4200 * t) * std::exp(-t * 420);
    }
    return s;
}

// Four seconds of a revving engine with tyre hiss, ending where it began so it loops.
std::vector<double> Drift()
{
    Noise n;
    const double seconds = 4.0;
    std::vector<double> s(static_cast<size_t>(kRate * seconds));
    double phase = 0, hiss = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double rev = 0.5 - 0.5 * std::cos(2 * kPi * t / seconds * 2); // two revs per loop
        const double freq = 70 + 90 * rev;
        phase += freq / kRate;
        phase -= std::floor(phase);
        const double saw = 2 * phase - 1;
        const double firing = std::sin(2 * kPi * phase * 2) * 0.3;
        hiss = 0.96 * hiss + 0.04 * n.next();
        s[i] = 0.45 * saw + firing + (0.6 + rev) * 2.5 * hiss;
        s[i] *= 0.6;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sound-gen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = WriteWave(dir + "/sound32.wav", Click()) && WriteWave(dir + "/sound13.wav", Tick()) &&
                    WriteWave(dir + "/drift.wav", Drift());
    if (!ok) std::fprintf(stderr, "sound-gen: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
