// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a host that answers without asking anybody, a
// scratch program folder for inputs that have to be files, the fill header that
// lets a short input stand for a long text, and the check that stops a run.
#pragma once

#include "seams/Host.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace valkoran::fuzz {
// With VALKORAN_FUZZ_CHECKS=report in the environment a broken promise is told once per
// check and the run goes on: scripts/fuzz-coverage.sh measures coverage over corpora
// that may still hold findings.
inline bool ChecksAbort()
{
    static const bool abort = [] {
        const char* mode = std::getenv("VALKORAN_FUZZ_CHECKS");
        return !(mode && std::string_view(mode) == "report");
    }();
    return abort;
}
} // namespace valkoran::fuzz

// A broken promise of the code under test: reported and turned into a crash, so the
// fuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                            \
    do {                                                                                            \
        if (!(cond)) {                                                                              \
            static bool told = false;                                                               \
            if (!told) std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            told = true;                                                                            \
            if (::valkoran::fuzz::ChecksAbort()) std::abort();                                      \
        }                                                                                           \
    } while (0)

namespace valkoran::fuzz {

// Answers every question at once: Yes (or OK) when `yes`, No (or Cancel) otherwise.
class QuietHost final : public Host {
public:
    MessageAnswer message(const std::string&, const std::string&, MessageIcon, MessageButtons buttons) override
    {
        ++messages;
        switch (buttons) {
        case MessageButtons::YesNo: return yes ? MessageAnswer::Yes : MessageAnswer::No;
        case MessageButtons::OkCancel: return yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
        case MessageButtons::Ok: break;
        }
        return MessageAnswer::Ok;
    }
    void progress(int percent) override { lastProgress = percent; }

    bool yes = true;
    int messages = 0;
    int lastProgress = 0;
};

// A program folder with an "assets" folder below it, one per fuzzing process, in the
// temp folder (scripts/fuzz.sh points TMPDIR at a scratch folder of its own).
class ScratchFolder {
public:
    ScratchFolder()
        : root_(std::filesystem::temp_directory_path() / ("valkoran-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root_ / "assets");
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path assets() const { return root_ / "assets"; }

    // Empties the assets folder.
    void Clear() const
    {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(assets(), ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code removeError;
            std::filesystem::remove_all(it->path(), removeError);
        }
    }
    // Writes `bytes` as assets/`name`; false when the file could not be written.
    bool Put(const std::string& name, std::string_view bytes) const
    {
        std::ofstream out(assets() / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        return static_cast<bool>(out);
    }

private:
    std::filesystem::path root_;
};

inline const ScratchFolder& Scratch()
{
    static const ScratchFolder folder;
    return folder;
}

// The fill header: [count low, count high, fill byte, where] before the body. The body
// gets count * `unit` fill bytes inserted at where/255 of its length, so a short input
// reaches the size limits of a reader. An input shorter than the header is the body.
inline std::string ExpandedText(const uint8_t* data, size_t size, size_t unit)
{
    if (size < 4) return std::string(reinterpret_cast<const char*>(data), size);
    const size_t count = (data[0] | (data[1] << 8)) * unit;
    const char fill = static_cast<char>(data[2]);
    std::string body(reinterpret_cast<const char*>(data + 4), size - 4);
    const size_t at = body.size() * data[3] / 255;
    body.insert(at, count, fill);
    return body;
}

// Hands out the input in pieces; what is asked for beyond its end reads as zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Empty() const { return pos_ >= size_; }
    size_t Left() const { return size_ - pos_; }
    // Up to `count` bytes; fewer at the end of the input.
    std::string_view Take(size_t count)
    {
        const size_t n = std::min(count, size_ - pos_);
        const std::string_view part(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return part;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace valkoran::fuzz
