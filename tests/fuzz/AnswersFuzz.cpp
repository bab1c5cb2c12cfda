// SPDX-License-Identifier: GPL-3.0-or-later
// Every decoder of ESC answers, fed the way the settings read and the poll feed
// them: the input is cut into answers of the commands' lengths, each answer in a
// buffer of exactly its length so that a decoder reading past it is caught. Then the
// record goes through the catalogue texts and the editor.
//
// Input: a flag byte (bit 0 internal mode, bit 1 the poll's decoding, bit 2 take the
// lengths of the length-taking decoders from the next three bytes instead of the
// commands' lengths, bit 3 the settings read's single model answer), then the answers.
#include "FuzzSupport.h"
#include "SettingsChecks.h"

#include "link/EscSession.h"
#include "link/Protocol.h"
#include "settings/Catalogue.h"

#include <cstring>
#include <memory>

using namespace valkoran;

namespace {

// An answer of exactly `length` bytes: the next input bytes, zeros once the input is
// used up (as a short read leaves the zero-filled answer).
class Answer {
public:
    Answer(fuzz::Bytes& in, size_t length) : bytes_(std::make_unique<uint8_t[]>(length)), length_(length)
    {
        const std::string_view part = in.Take(length);
        std::memset(bytes_.get(), 0, length);
        if (!part.empty()) std::memcpy(bytes_.get(), part.data(), part.size());
    }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return length_; }
    Block block() const
    {
        Block b{};
        std::memcpy(b.data(), bytes_.get(), std::min(b.size(), length_));
        return b;
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t length_;
};

class NoPort final : public SerialPort {
public:
    bool open(const std::string&, int, bool) override { return false; }
    bool isOpen() const override { return false; }
    bool purge() override { return false; }
    bool write(const uint8_t*, size_t, size_t& written) override { return (written = 0), false; }
    bool read(uint8_t*, size_t, size_t& got, int) override { return (got = 0), false; }
    void close() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    const uint8_t flags = in.Next();
    const bool internal = flags & 1;
    const DecodeFor use = flags & 2 ? DecodeFor::Poll : DecodeFor::Read;
    size_t modelLength = cmd::Model.answer, cellsLength = use == DecodeFor::Poll ? cmd::CustomCellsPoll.answer
                                                                                : cmd::CustomCells.answer;
    size_t versionLength = cmd::FirmwareVersion.answer;
    if (flags & 4) {
        modelLength = in.Next() % 32;
        cellsLength = in.Next() % 32;
        versionLength = in.Next() % 32;
    }

    NoPort port;
    fuzz::QuietHost host;
    EscSession esc(port, host);
    esc.InternalMode = internal;
    EscSettings& s = esc.settings;
    EscIdentity& id = esc.identity;

    if (flags & 8) {
        const Answer model(in, modelLength);
        DecodeModel(model.data(), model.size(), s, id);
    } else {
        const Answer variant(in, modelLength);
        DecodeVariant(variant.data(), variant.size(), s, id);
    }
    const Answer values(in, cmd::CurrentValues.answer);
    DecodeSettingsBlock(values.block(), s, use);
    AdoptReadBack(s);
    const Answer cells(in, cellsLength);
    DecodeCustomCells(cells.data(), cells.size(), s);
    if (!(flags & 8)) {
        const Answer model(in, modelLength);
        DecodeModelText(model.data(), model.size(), s);
    }
    const Answer version(in, versionLength);
    DecodeFirmwareVersion(version.data(), version.size(), s, internal);
    const Answer defaults(in, cmd::FactoryDefaults.answer);
    DecodeDefaultsBlock(defaults.block(), s);
    const Answer counts(in, cmd::OptionCounts.answer);
    DecodeOptionCounts(counts.block(), s);
    const Answer defaultCustom(in, cmd::DefaultCustom.answer);
    DecodeDefaultCustomBlock(defaultCustom.block(), s, id);
    const Answer temperature(in, cmd::Temperature.answer);
    id.TemperatureText = TemperatureText(temperature.data()[1]);
    const Answer turns(in, cmd::MotorTurns.answer);
    id.MotorTurnText = MotorTurnText(turns.data()[1]);
    const Answer sumA(in, cmd::ChecksumA.answer);
    const bool storedA = StoreChecksumText(sumA.data(), cmd::ChecksumA.code, id.ChecksumA);
    const Answer sumB(in, cmd::ChecksumB.answer);
    const bool storedB = StoreChecksumText(sumB.data(), cmd::ChecksumB.code, id.ChecksumB);
    ApplyChecksumClassRule(id, s, internal);

    // What the decoders promise about the record.
    FUZZ_CHECK(s.MotorRotation == 0 || s.MotorRotation == 1 || s.MotorRotation == 4);
    FUZZ_CHECK(s.EscModel.size() <= 13 && s.EscFirmwareversion.size() <= 10);
    FUZZ_CHECK(s.EscModel.find(' ') == std::string::npos && s.EscFirmwareversion.find(' ') == std::string::npos);
    for (int k = 1; k <= kSlotCount; ++k) {
        FUZZ_CHECK(s.ReadBack[k - 1] >= 0 && s.ReadBack[k - 1] <= 255);
        FUZZ_CHECK(s.Defaults[k - 1] >= 1 && s.Defaults[k - 1] <= 255);
        FUZZ_CHECK(s.OptionCount[k - 1] >= 0 && s.OptionCount[k - 1] <= 255);
    }
    FUZZ_CHECK(s.Defaults[kSlotCount] == 0 || s.Defaults[kSlotCount] == 1);
    if (storedA) FUZZ_CHECK(id.ChecksumA.size() == 4);
    if (storedB) FUZZ_CHECK(id.ChecksumB.size() == 4);
    FUZZ_CHECK(id.VariantZeroMark == 0 || id.VariantZeroMark == 35);

    fuzz::CheckCatalogue(s);
    fuzz::CheckEditor(esc, host);
    return 0;
}
