// SPDX-License-Identifier: GPL-3.0-or-later
// Program card packages. The .pgd text has no reader of its own: the update reads
// the file with CFirmwareListDlg::ReadPackage and walks the text inside
// FirmwareUpdater::UpdateProgramCard. Both are driven here as the program drives
// them: the input (after the fill header, so the 50010-character limit is in reach)
// is the only card file of the assets folder, the list is opened for the card, and
// the update runs against an in-memory card that acknowledges everything. The bytes
// the update sends must be the ones the simulator's card decoder reads in the text.
//
// First input byte: bit 0 the card (LED / LCD), bit 1 an ESC behind the card,
// bit 2 the person says No to the update. The rest is the fill header and the text.
#include "FuzzSupport.h"

#include "firmware/Catalogue.h"
#include "firmware/Update.h"
#include "link/Clock.h"
#include "link/EscSession.h"
#include "sim/Package.h"
#include "store/DbSQLite.h"

#include <array>
#include <vector>

using namespace valkoran;

namespace {

constexpr uint8_t kAck = 9;

// A program card on the line: every command is acknowledged [command, 09]; the
// two bytes after each 0xCF are data, recorded in order.
class CardPort final : public SerialPort {
public:
    bool escBehind = false;
    std::vector<uint8_t> data;

    bool open(const std::string&, int, bool) override { return open_ = true; }
    bool isOpen() const override { return open_; }
    bool purge() override { return true; }
    bool write(const uint8_t* bytes, size_t count, size_t& written) override
    {
        written = count;
        if (count == 0) return true;
        if (dataToCome_ > 0 && count == 1) {
            --dataToCome_;
            data.push_back(bytes[0]);
            answer_ = {bytes[0], kAck};
            return true;
        }
        const uint8_t command = bytes[0];
        if (command == 0xCF) dataToCome_ = 2;
        answer_ = {command, command == 0xFA ? uint8_t(escBehind ? 0xD6 : 0) : kAck};
        return true;
    }
    bool read(uint8_t* buffer, size_t count, size_t& got, int) override
    {
        for (size_t i = 0; i < count; ++i) buffer[i] = i < answer_.size() ? answer_[i] : 0;
        got = count;
        return true;
    }
    void close() override { open_ = false; }

private:
    bool open_ = false;
    int dataToCome_ = 0;
    std::vector<uint8_t> answer_;
};

// Opens the list and takes the entry it opens on.
class TakeWhatIsShown final : public FirmwareChooser {
public:
    bool ChooseFirmware(CFirmwareListDlg& list) override { return list.Open() && list.Ok(); }
    void ChooseEscType(CEscType& type) override { type.Open(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const std::string card = flags & 1 ? "LCD" : "LED";
    const std::string text = fuzz::ExpandedText(data + 1, size - 1, 1);

    const fuzz::ScratchFolder& folder = fuzz::Scratch();
    folder.Clear();
    const std::string name = card + " V1.0.pgd";
    if (!folder.Put(name, text)) return 0;

    // The file as the update reads it.
    fuzz::QuietHost host;
    host.yes = !(flags & 4);
    const auto read = CFirmwareListDlg::ReadPackage(folder.assets() / name, host);
    const bool tooLarge = text.size() > kMaxPackageChars;
    FUZZ_CHECK(read.status ==
               (tooLarge ? CFirmwareListDlg::PackageFile::Status::TooLarge : CFirmwareListDlg::PackageFile::Status::Read));
    FUZZ_CHECK(host.messages == (tooLarge ? 1 : 0));
    if (!tooLarge) FUZZ_CHECK(read.text == text);
    FUZZ_CHECK(CFirmwareListDlg::ReadPackage(folder.assets() / "missing.pgd", host).status ==
               CFirmwareListDlg::PackageFile::Status::NotFound);

    // The update of a card.
    CardPort port;
    port.escBehind = flags & 2;
    EscSession esc(port, host);
    esc.link.m_strComPort = "/dev/fuzz-card";
    esc.state.m_nUpdateTarget = 0;
    esc.state.m_strCardType = card;
    esc.state.m_nCardKind = card == "LED" ? 3 : 7;
    VirtualClock clock;
    TakeWhatIsShown chooser;
    CFirmwareListDlg list(host, folder.root());
    CDbSQLite db(host);
    FirmwareUpdater updater(esc, host, clock, chooser, list, db, folder.assets().string());
    updater.OnFirmwareButton();

    const bool walked = !tooLarge && host.yes && !port.escBehind;
    if (walked) {
        FUZZ_CHECK(port.data == escsim::cardPackageBytes(text));
        FUZZ_CHECK(updater.succeeded);
    } else {
        FUZZ_CHECK(port.data.empty());
        FUZZ_CHECK(!updater.succeeded);
    }
    FUZZ_CHECK(!esc.m_bUpdating);
    return 0;
}
