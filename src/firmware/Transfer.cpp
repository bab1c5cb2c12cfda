// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/Transfer.h"

#include "link/Protocol.h"
#include "settings/Catalogue.h"

#include <array>
#include <cstring>

namespace valkoran {
namespace {

constexpr uint8_t kAckData = 0x11;
constexpr uint8_t kLocked = 3;
constexpr uint8_t kStartUpdate = 0xDC;
constexpr uint8_t kModelQuery = 0xD6;
constexpr uint8_t kEndTransfer = 0xDD;
constexpr uint8_t kWriteModel = 0xF1;
constexpr uint8_t kWriteName = 0xF2;
constexpr uint8_t kWriteTurns = 0xF3;
constexpr uint8_t kWakeAsks = 0xD6; // the restarted ESC first wants a 00
constexpr uint8_t kWakeReady = 0xD5;
constexpr uint8_t kWakeMark = 0x41;
constexpr int kDataUnit = 1000;
constexpr const char kFamilyName[8] = {'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'};

// What the person is told when the completion cannot finish: the image is in, the
// ESC is still in update mode, the update has to run again.
constexpr const char* kRunAgain =
    "\nThe new firmware is in the ESC, but the ESC is still in update mode.\nReconnect the ESC to the PC and run the same update again.";

} // namespace

uint8_t ModelCodeFromFileName(const std::string& name)
{
    if (name.find("s-") != std::string::npos) return name.find("scr") != std::string::npos ? 0xD9 : 0xD7;
    if (name.find("r-") != std::string::npos) return 0xD8;
    if (name.find("p-") != std::string::npos) return 0xDA;
    return 0;
}

void EscTransfer::EnterUpdateMode()
{
    std::array<uint8_t, 5> a{};
    esc_.link.Exchange({kStartUpdate}, a.data(), 2, kDataUnit);
    for (int attempt = 0; attempt < 3; ++attempt) {
        esc_.link.Exchange({0xFD, 0x07, 0x55, 0xAA}, a.data(), 5, kDataUnit);
        if (a[4] == kLocked) break;
    }
}

bool EscTransfer::QueryModel(const std::function<bool(uint8_t)>& accept)
{
    std::array<uint8_t, 2> a{};
    bool accepted = false;
    for (int send = 1; send <= kModelQueries && !accepted; ++send) {
        if (send == kModelQueries) {
            // The last query goes out without waiting for its answer.
            esc_.link.PurgeEscPort();
            size_t written = 0;
            esc_.link.WriteEscBytes(&kModelQuery, 1, written);
            break;
        }
        const bool answered = esc_.link.Exchange({kModelQuery}, a.data(), a.size(), kDataUnit);
        accepted = answered && accept(a[1]);
    }
    if (!accepted) return false;
    // Two more queries that are not read, as the boot loader expects, then a clean line.
    size_t written = 0;
    clock_.sleepMs(100);
    esc_.link.WriteEscBytes(&kModelQuery, 1, written);
    esc_.link.PurgeEscPort();
    clock_.sleepMs(100);
    esc_.link.WriteEscBytes(&kModelQuery, 1, written);
    clock_.sleepMs(20);
    esc_.link.PurgeEscPort();
    return true;
}

bool EscTransfer::SendImageBytes(const std::vector<uint8_t>& image, size_t offset, size_t count)
{
    if (offset + count > image.size()) return false;
    esc_.link.PurgeEscPort();
    size_t written = 0;
    return esc_.link.WriteEscBytes(image.data() + offset, count, written);
}

// Reads an acknowledgement of `count` bytes whose last byte must be 11 (hex): a head's
// echo, or a tail's (at most 2 + 255 bytes) and the status.
bool EscTransfer::ReadAck(size_t count)
{
    std::array<uint8_t, 2 + 255 + 1> a{};
    if (count == 0 || count > a.size()) return false;
    size_t got = 0;
    return esc_.link.ReadEscBytes(a.data(), count, got, kDataUnit) && a[count - 1] == kAckData;
}

// The progress bar moves one percent per record step up to 99. With fewer than 100
// records every record moves it by its share, so it still reaches its end.
void EscTransfer::StepProgress(int record, int records)
{
    const int step = records / 100;
    if (step > 0) {
        if (record % step == 0 && progress < 99) ++progress;
    } else if (records > 1) {
        progress = std::min(99, 99 * record / (records - 1));
    }
    host_.progress(progress);
    host_.keepAlive();
}

bool EscTransfer::TransferImage(const EscPackage& package, const std::string& fileName)
{
    const std::vector<uint8_t>& image = package.image;
    const int N = package.records;
    m_nLastRecord = N - 1;
    m_szExpectedSum = package.m_szExpectedSum;
    m_nLastPart = 0;
    progress = 0;
    completed = false;
    esc_.m_bUpdating = true;
    esc_.state.m_bProgressVisible = true;

    SendImageBytes(image, 0, kHeadBytes);
    for (int i = 1; i <= N - 1; ++i) {
        std::array<uint8_t, kHeadBytes + 1> head{};
        size_t got = 0;
        if (!esc_.link.ReadEscBytes(head.data(), kHeadBytes + 1, got, kDataUnit)) {
            host_.message(kUpdateFail, "Fail", MessageIcon::Warning);
            break;
        }
        if (head[kHeadBytes] == kAckData)
            SendImageBytes(image, kRecordBytes * i - 25, 25);
        else
            host_.message("Update Fail1", "Fail", MessageIcon::Warning);
        std::array<uint8_t, 26> tail{};
        if (!esc_.link.ReadEscBytes(tail.data(), tail.size(), got, kDataUnit)) break;
        if (tail[25] == kAckData) {
            if (i == N - 1) m_nLastPart = 1;
            SendImageBytes(image, kRecordBytes * i, kHeadBytes);
            StepProgress(i, N);
        } else {
            esc_.m_bUpdating = false;
            host_.message(kUpdateFail, "Fail", MessageIcon::Warning);
        }
    }

    if (m_nLastPart == 1) {
        // The last tail gets no answer the program waits for: the ESC's restart and the
        // checksum it then reports tell whether the whole image arrived.
        if (ReadAck(kHeadBytes + 1)) {
            const size_t tailStart = kRecordBytes * N - 25;
            const size_t length = size_t(image[tailStart + 1]) + 2;
            SendImageBytes(image, tailStart, length);
            m_nLastPart = 2;
        } else {
            esc_.link.PurgeEscPort();
            size_t written = 0;
            esc_.link.WriteEscBytes(&kEndTransfer, 1, written);
            host_.message(kUpdateFail, "Fail", MessageIcon::Warning);
            esc_.m_bUpdating = false;
        }
    }
    if (m_nLastPart != 2) {
        esc_.m_bUpdating = false;
        esc_.state.m_bProgressVisible = false;
        host_.message(kDownloadFailure, "Fail", MessageIcon::Error);
        return false;
    }
    clock_.sleepMs(2500);
    esc_.link.PurgeEscPort();
    size_t written = 0;
    esc_.link.WriteEscBytes(&kEndTransfer, 1, written);
    esc_.link.CloseEscPort();
    CompleteUpdate(fileName);
    return true;
}

// The ESC restarts with the new image; it answers the poll's probes again once it
// runs, possibly asking for a 00 first.
bool EscTransfer::WakeUp()
{
    bool second = false;
    for (int attempt = 0; attempt < kWakeUpAttempts; ++attempt) {
        if (!esc_.link.IsOpen()) continue;
        std::array<uint8_t, 3> a{};
        esc_.link.Exchange({second ? uint8_t(0xF9) : uint8_t(0xFA)}, a.data(), a.size(), 100);
        second = !second;
        if (a[1] == kWakeAsks && a[2] == kWakeMark) {
            std::array<uint8_t, 2> n{};
            esc_.link.Exchange({0x00}, n.data(), n.size(), 100);
            continue;
        }
        if (a[1] == kWakeReady && a[2] == kWakeMark) return true;
        host_.keepAlive();
    }
    return false;
}

// The ESC read again, in the order the completion needs it.
void EscTransfer::ReReadEsc()
{
    EscSettings& s = esc_.settings;
    EscIdentity& id = esc_.identity;
    Block a{};
    auto query = [&](const Command& c) { return esc_.link.Exchange({c.code}, a.data(), c.answer, c.unit); };
    if (query(cmd::Temperature)) id.TemperatureText = TemperatureText(a[1]);
    if (s.ModelClass == kHybridClass && query(cmd::MotorTurns)) {
        id.m_nMotorTurnRaw = a[1];
        id.MotorTurnText = MotorTurnText(a[1]);
    }
    query(cmd::ModelPoll);
    DecodeModel(a.data(), cmd::ModelPoll.answer, s, id);
    clock_.sleepMs(1000);
    if (query(cmd::CurrentValues)) DecodeSettingsBlock(a, s, DecodeFor::Read);
    query(cmd::CustomCells);
    DecodeCustomCells(a.data(), cmd::CustomCells.answer, s);
    query(cmd::ModelPoll);
    DecodeModel(a.data(), cmd::ModelPoll.answer, s, id);
    query(cmd::FirmwareVersion);
    DecodeFirmwareVersion(a.data(), cmd::FirmwareVersion.answer, s, esc_.InternalMode);
    query(cmd::FactoryDefaults);
    DecodeDefaultsBlock(a, s);
    query(cmd::OptionCounts);
    DecodeOptionCounts(a, s);
    query(cmd::DefaultCustom);
    DecodeDefaultCustomBlock(a, s, id);
    query(cmd::ChecksumA);
    StoreChecksumText(a.data(), cmd::ChecksumA.code, id.ChecksumA);
    query(cmd::ChecksumB);
    StoreChecksumText(a.data(), cmd::ChecksumB.code, id.ChecksumB);
    ApplyChecksumClassRule(id, s, esc_.InternalMode);
    query(cmd::CloseRead);
}

// A write of the identity: the long form (with 55 AA) first, the short form when the
// long one was never accepted; each up to kIdentityAttempts times.
bool EscTransfer::WriteLongOrShort(const std::vector<uint8_t>& payload, size_t longAnswer, size_t shortAnswer, int unit,
                                   const std::function<bool(const uint8_t*, bool)>& accepted)
{
    for (const bool longForm : {true, false}) {
        std::vector<uint8_t> frame = payload;
        if (longForm) frame.insert(frame.end(), {0x55, 0xAA});
        const size_t answer = longForm ? longAnswer : shortAnswer;
        for (int attempt = 0; attempt < kIdentityAttempts; ++attempt) {
            std::array<uint8_t, 16> a{};
            esc_.link.Exchange(frame.data(), frame.size(), a.data(), answer, unit);
            if (accepted(a.data(), longForm)) return true;
        }
    }
    return false;
}

bool EscTransfer::WriteIdentity(uint8_t code)
{
    EscIdentity& id = esc_.identity;
    const std::vector<uint8_t> payload{kWriteModel, code, uint8_t(id.LotId1), uint8_t(id.LotId2)};
    // The code and the status byte, where each form puts them or one byte later.
    const bool ok = WriteLongOrShort(payload, 7, 5, 50, [code](const uint8_t* a, bool longForm) {
        const size_t status = longForm ? 6 : 4;
        return (a[1] == code && a[status] == kLocked) || (a[2] == code && a[status + 1] == kLocked);
    });
    if (ok) id.ProductId = code;
    return ok;
}

bool EscTransfer::WriteFamilyName()
{
    std::vector<uint8_t> payload(1 + 8);
    payload[0] = kWriteName;
    std::memcpy(payload.data() + 1, kFamilyName, 8);
    return WriteLongOrShort(payload, 12, 10, 100, [](const uint8_t* a, bool longForm) {
        return std::memcmp(a + 1, kFamilyName, 8) == 0 && a[longForm ? 11 : 9] == kLocked;
    });
}

bool EscTransfer::LeaveUpdateMode()
{
    std::array<uint8_t, 5> a{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        esc_.link.Exchange({0xFD, 0x0E, 0x55, 0xAA}, a.data(), 5, kDataUnit);
        if (a[4] == kLocked) return true;
    }
    return false;
}

void EscTransfer::EndUpdate()
{
    esc_.m_bUpdating = false;
    esc_.state.m_bProgressVisible = false;
    esc_.link.CloseEscPort();
    esc_.link.StartLinkTimer();
    host_.layoutControls();
    host_.redraw();
}

void EscTransfer::FailCompletion(const std::string& text)
{
    host_.message(text, "Fail", MessageIcon::Error);
    EndUpdate();
}

bool EscTransfer::CompleteUpdate(const std::string& fileName)
{
    EscLink& link = esc_.link;
    link.OpenEscPort(kOperationReadTimeoutMs);
    if (!WakeUp()) {
        FailCompletion("The ESC did not start again after the transfer and may still be in update mode.\nReconnect "
                       "the ESC to the PC and run the same update again.");
        return false;
    }

    // The checksum of what the ESC now holds, against what the package announces.
    std::array<uint8_t, 3> sum{};
    link.PurgeEscPort();
    size_t written = 0;
    link.WriteEscBytes(&kEndTransfer, 1, written);
    clock_.sleepMs(300);
    link.Exchange({cmd::ChecksumA.code}, sum.data(), sum.size(), kDataUnit);
    clock_.sleepMs(300);
    link.Exchange({cmd::ChecksumA.code}, sum.data(), sum.size(), kDataUnit);
    uint8_t high = 0, low = 0;
    if (!ExpectedChecksum(m_szExpectedSum, high, low) || sum[1] != high || sum[2] != low) {
        FailCompletion(kChecksumFail);
        return false;
    }

    ReReadEsc();

    // The identity the file name stands for; a container piece carries none.
    bool identityOk = true;
    if (const uint8_t code = ModelCodeFromFileName(fileName)) {
        identityOk = WriteIdentity(code);
        clock_.sleepMs(1000);
        identityOk = WriteFamilyName() && identityOk;
    }
    if (!identityOk) {
        FailCompletion(std::string("The ESC did not take its model identity.") + kRunAgain);
        return false;
    }
    clock_.sleepMs(2000);
    Block model{};
    if (link.Exchange({cmd::Model.code}, model.data(), cmd::Model.answer, cmd::Model.unit))
        DecodeModelText(model.data(), cmd::Model.answer, esc_.settings);

    // Factory settings, written and verified as the send button does.
    EscSettings& s = esc_.settings;
    for (int k = 0; k < kSlotCount; ++k) s.Value[k] = s.Defaults[k];
    s.MotorRotation = s.Defaults[kSlotCount];
    s.DialStep.fill(0);
    if (s.ModelClass == kHybridClass) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::array<uint8_t, 5> a{};
            link.Exchange({kWriteTurns, 0x13, 0x55, 0xAA}, a.data(), a.size(), 50);
            if (a[1] == 0x13 && (a[2] == kLocked || a[4] == kLocked)) {
                std::array<uint8_t, 2> t{};
                link.Exchange({cmd::MotorTurns.code}, t.data(), t.size(), cmd::MotorTurns.unit);
                esc_.identity.m_nMotorTurnRaw = t[1];
                esc_.identity.MotorTurnText = MotorTurnText(t[1]);
                break;
            }
        }
    }
    const int unwritten = esc_.WriteAllValues(false);
    if (unwritten >= 0) {
        const std::string field = unwritten == 0 ? "MotorRotation" : std::string(FieldName(unwritten));
        FailCompletion("The ESC did not take its factory setting " + field + "." + kRunAgain);
        return false;
    }
    s.ParamChanged.fill(false);
    s.RotationChanged = false;

    // Until the ESC confirms the unlock it stays in update mode: no success to report.
    if (!LeaveUpdateMode()) {
        FailCompletion(std::string("The ESC did not leave update mode.") + kRunAgain);
        return false;
    }
    progress = 100;
    host_.progress(progress);
    const bool reminder = s.ModelClass == kHybridClass || s.ModelClass == 4;
    host_.message(reminder ? "Download Success\n\nReminder for LCD Program Card:\nVersion 2.7 or later LCD Program Card IS "
                             "REQUIRED for custom setting.\n\nPlease update your LCD Program Card firmware if necessary."
                           : "Download Success",
                  "Update Firmware", MessageIcon::Information);
    esc_.m_bSafeMode = false;
    completed = true;
    EndUpdate();
    return true;
}

} // namespace valkoran
