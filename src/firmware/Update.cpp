// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/Update.h"

#include "link/Protocol.h"
#include "store/Lookups.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace valkoran {
namespace {

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

int CardDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

constexpr uint8_t kCardAck = 9;

} // namespace

bool ModelAccepts(uint8_t code, const std::string& file, const std::string& checksumB, int productId, bool internal,
                  std::string& rejection)
{
    if (internal) return code == 0xD9 || code == 0xD7 || code == 0xD8 || code == 0xDA || code == 0x1A || checksumB == "cc4d";
    if (code == 0xD7) {
        if (Has(file, "s-")) return true;
        rejection = "S";
    }
    if (code == 0xD8 || code == 0xD7) {
        if (Has(file, "r-")) return true;
        rejection = "R";
    }
    if (code == 0xDA) {
        if (Has(file, "p-")) return true;
        rejection = "Pro";
    }
    if (checksumB == "cc4d") {
        // The model comes from the identity the ESC reported, not from the answer.
        if ((productId == 0xD7 && Has(file, "s-")) || (productId == 0xD8 && Has(file, "r-")) ||
            (productId == 0xD9 && Has(file, "scr")) || (productId == 0xDA && Has(file, "p-")))
            return true;
    } else if (checksumB == "ccc1") {
        rejection = "Stock Club";
    }
    return false;
}

std::string RejectionText(const std::string& name)
{
    char text[160];
    if (name.empty()) return kUpdateFail;
    if (name == "Stock Club")
        std::snprintf(text, sizeof text, "Update firmware is not allow at %s Race ESC", name.c_str());
    else
        std::snprintf(text, sizeof text, "Valkoran %s only can update %s firmware", name.c_str(), name.c_str());
    return text;
}

FirmwareUpdater::FirmwareUpdater(EscSession& esc, Host& host, Clock& clock, FirmwareChooser& chooser,
                                 CFirmwareListDlg& list, CDbSQLite& db, std::string assetsDir)
    : transfer(esc, host, clock), esc_(esc), host_(host), clock_(clock), chooser_(chooser), list_(list), db_(db),
      assets_(std::move(assetsDir))
{
}

void FirmwareUpdater::OnFirmwareButton()
{
    host_.click();
    succeeded = false;
    if (esc_.state.m_nUpdateTarget == 0) UpdateProgramCard();
    else if (esc_.state.m_nUpdateTarget == 1) UpdateEsc();
}

// The model text and the family name the firmware records say the ESC should carry.
void FirmwareUpdater::RepairIdentity()
{
    EscSettings& s = esc_.settings;
    EscIdentity& id = esc_.identity;
    const FirmwareRecord record = LookupFirmwareRecord(db_, assets_, id.ChecksumA, host_);
    const std::string& letter = record.FirmwareModelLetter;
    if (!letter.empty()) {
        const bool disagrees = (letter == "P" && id.ProductId != 0xDA) || (letter == "R" && id.ProductId != 0xD8) ||
                               (letter == "S" && id.ProductId != 0xD7 && id.ProductId != 0xD9);
        if (!Has(s.EscModel, "Valkoran") || disagrees) s.EscModel = "Valkoran-" + letter;
    }
    uint8_t code = 0;
    if (s.EscModel == "Valkoran-S") code = 0xD7;
    else if (s.EscModel == "Valkoran-R") code = 0xD8;
    else if (s.EscModel == "Valkoran-P") code = 0xDA;
    else if (s.EscModel == "Valkoran-SCR") code = 0xD9;
    if (!code) return;

    const std::vector<uint8_t> identity{0xF1, code, uint8_t(id.LotId1), uint8_t(id.LotId2)};
    for (const bool longForm : {true, false}) {
        std::vector<uint8_t> frame = identity;
        if (longForm) frame.insert(frame.end(), {0x55, 0xAA});
        bool accepted = false;
        for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
            std::array<uint8_t, 8> a{};
            esc_.link.Exchange(frame.data(), frame.size(), a.data(), longForm ? 7 : 5, 50);
            accepted = a[1] == code && a[longForm ? 6 : 4] == 3;
        }
        if (accepted) {
            id.ProductId = code;
            list_.m_nModelCode = code;
            break;
        }
    }
    clock_.sleepMs(1000);
    const char name[8] = {'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'};
    for (const bool longForm : {true, false}) {
        std::vector<uint8_t> frame{0xF2};
        frame.insert(frame.end(), name, name + 8);
        if (longForm) frame.insert(frame.end(), {0x55, 0xAA});
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::array<uint8_t, 12> a{};
            esc_.link.Exchange(frame.data(), frame.size(), a.data(), longForm ? 12 : 10, 100);
            if (std::equal(name, name + 8, a.begin() + 1) && a[longForm ? 11 : 9] == 3) return;
        }
    }
}

bool FirmwareUpdater::ReadPackageText(std::string& text)
{
    const auto read = CFirmwareListDlg::ReadPackage(std::filesystem::path(assets_) / m_strFirmwareFile, host_);
    if (read.status == CFirmwareListDlg::PackageFile::Status::Read) {
        text = read.text;
        return true;
    }
    if (read.status == CFirmwareListDlg::PackageFile::Status::TooLarge) return false;
    // Not a file: a piece of the container.
    const int piece = list_.m_nSelIndex - (list_.m_nContainerBase - 1);
    if (piece < 0 || piece >= kContainerSlots) return false;
    text = list_.m_pieces[piece];
    return true;
}

void FirmwareUpdater::UpdateEsc()
{
    LinkState& st = esc_.state;
    if (st.m_nLinkState == 4) {
        st.m_bReadButtonVisible = false;
        st.m_nLinkState = 0;
    }
    esc_.link.StopLinkTimer();
    esc_.link.OpenEscPort(kUpdateReadTimeoutMs);
    if (st.m_bEscAbsent) {
        host_.message(kConnectEsc);
        return EndEscUpdate(false);
    }
    esc_.m_bUpdating = true;
    list_.SetSource("\\assets\\", "*.spg");

    // Settle what the list offers.
    EscSettings& s = esc_.settings;
    EscIdentity& id = esc_.identity;
    if (esc_.InternalMode && !m_strSavedFirmware.empty() && m_nSavedFamily != 0) {
        const int code = m_nSavedFamily * 16 + m_nSavedSub;
        const char* model = code == 0xDA ? "Valkoran-P" : code == 0xD9 ? "Valkoran-SCR" : code == 0xD8 ? "Valkoran-R"
                          : code == 0xD7 ? "Valkoran-S" : code == 0x1A ? "Ampliora-P" : code == 0x1B ? "Ampliora-P1" : "";
        list_.m_nFamily = m_nSavedFamily;
        list_.m_strPreferred = m_strSavedFirmware;
        list_.m_strEscModel = list_.m_strChosenType = model;
    } else if (id.VariantZeroMark == 35) {
        CEscType type;
        type.m_nMode = 4;
        type.m_nFamilyCode = 13;
        chooser_.ChooseEscType(type);
        m_strLastEscType = type.m_strChoice;
        list_.m_nFamily = 1;
        list_.m_strEscModel = s.EscModel;
        list_.m_strChosenType = type.m_strChoice;
    } else if (esc_.InternalMode && id.ChecksumB == "cc4d") {
        list_.m_nFamily = id.ProductId >> 4;
        list_.m_strEscModel = m_strLastEscType;
    } else {
        if (!esc_.m_bSafeMode) RepairIdentity();
        list_.m_strEscModel = s.EscModel;
    }

    if (!chooser_.ChooseFirmware(list_)) return EndEscUpdate(false);
    m_strFirmwareFile = list_.GetSelectedFile();
    if (m_strFirmwareFile.empty()) return EndEscUpdate(false);
    std::string text;
    if (!ReadPackageText(text)) return EndEscUpdate(false);

    const MessageAnswer answer = host_.message(kConfirmUpdate, "", MessageIcon::Information, MessageButtons::YesNo);
    st.m_nLinkState = answer == MessageAnswer::Yes ? 2 : 3;
    if (answer != MessageAnswer::Yes) return EndEscUpdate(false);

    clock_.sleepMs(120);
    esc_.link.PurgeEscPort();
    const EscPackage package = ParseEscPackage(text, host_, m_strFirmwareFile);
    if (!package.ok) return EndEscUpdate(false);

    transfer.EnterUpdateMode();
    std::string rejection;
    const bool accepted = transfer.QueryModel([&](uint8_t code) {
        return ModelAccepts(code, m_strFirmwareFile, id.ChecksumB, id.ProductId, esc_.InternalMode, rejection);
    });
    if (!accepted) {
        // Leave the ESC usable again before saying no: it was locked for the update.
        std::array<uint8_t, 5> a{};
        esc_.link.Exchange({0xFD, 0x0E, 0x55, 0xAA}, a.data(), a.size(), 1000);
        if (rejection.empty())
            host_.message(kUpdateFail, "Fail", MessageIcon::Warning);
        else
            host_.message(RejectionText(rejection));
        return EndEscUpdate(false);
    }
    transfer.TransferImage(package, m_strFirmwareFile);
    succeeded = transfer.completed;
    EndEscUpdate(transfer.m_nLastPart == 2);
}

void FirmwareUpdater::EndEscUpdate(bool transferred)
{
    if (transferred) {
        transfer.m_nLastPart = 0;
        return;
    }
    esc_.m_bUpdating = false;
    esc_.link.StartLinkTimer();
    esc_.link.CloseEscPort();
    host_.redraw();
}

void FirmwareUpdater::SaveFirmwareChoice()
{
    CEscType type;
    type.m_nMode = 4;
    type.m_nFamilyCode = 13;
    chooser_.ChooseEscType(type);
    const std::string& choice = type.m_strChoice;
    const int sub = Has(choice, "-SCR") ? 9 : Has(choice, "-S") ? 7 : Has(choice, "-R") ? 8 : Has(choice, "-P") ? 10 : 0;
    list_.SetSource("\\assets\\", "*.spg");
    list_.m_nFamily = 13;
    list_.m_nModelCode = static_cast<uint8_t>(13 * 16 + sub);
    list_.m_strEscModel = list_.m_strChosenType = choice;
    if (!chooser_.ChooseFirmware(list_)) return;
    const std::string file = list_.GetSelectedFile();
    m_strSavedFirmware = file;
    m_nSavedFamily = 13;
    m_nSavedSub = sub;
    if (!file.empty()) host_.message("Firmware Save for  " + choice);
}

// Waits for the card's [command, 09] answer, a bounded number of times.
bool FirmwareUpdater::CardHandshake(uint8_t command)
{
    for (int attempt = 0; attempt < kCardHandshakeAttempts; ++attempt) {
        std::array<uint8_t, 2> a{};
        esc_.link.Exchange({command}, a.data(), a.size(), 1000);
        if (a[0] == command && a[1] == kCardAck) return true;
        host_.keepAlive();
    }
    return false;
}

void FirmwareUpdater::UpdateProgramCard()
{
    LinkState& st = esc_.state;
    EscLink& link = esc_.link;
    link.StopLinkTimer();
    link.OpenEscPort(kOperationReadTimeoutMs);
    esc_.m_bUpdating = true;
    auto end = [&] {
        esc_.m_bUpdating = false;
        esc_.state.m_bProgressVisible = false;
        link.CloseEscPort();
        host_.redraw();
    };

    list_.SetSource("\\assets\\", "*.pgd");
    list_.m_strEscModel = "pgd";
    const std::string cardType = st.m_strCardType;
    list_.m_strCardType = cardType;
    if (!chooser_.ChooseFirmware(list_)) return end();
    const std::string file = list_.GetSelectedFile();
    if (file.empty()) return end();

    const MessageAnswer answer = host_.message(kConfirmCard, "", MessageIcon::Information, MessageButtons::YesNo);
    st.m_nLinkState = answer == MessageAnswer::Yes ? 2 : 3;
    if (answer != MessageAnswer::Yes) return end();

    const auto read = CFirmwareListDlg::ReadPackage(std::filesystem::path(assets_) / file, host_);
    if (read.status == CFirmwareListDlg::PackageFile::Status::NotFound) {
        host_.message("Open Fail", "Fail", MessageIcon::Error);
        return end();
    }
    if (read.status == CFirmwareListDlg::PackageFile::Status::TooLarge) return end();
    const std::string& text = read.text;
    const size_t L = text.size();
    const size_t step = (L / 4) / 100;

    if (!CardHandshake(0xFB)) {
        host_.message("The program card does not answer.\nCheck its cable, then run the update again.", "Fail",
                      MessageIcon::Warning);
        return end();
    }
    std::array<uint8_t, 6> a{};
    link.Exchange({0xFA}, a.data(), 2, 100);
    if (a[1] == 0xD6) {
        host_.message("Warning! You had connect Valkoran ESC on updating LCD/LED program card\n Please\n (1) "
                      "disconnect Valkoran ESC from program card; \n (2) re-launch PC Interface to update program card\n");
        return end();
    }
    if (!CardHandshake(0xDF)) {
        host_.message("The program card does not answer.\nCheck its cable, then run the update again.", "Fail",
                      MessageIcon::Warning);
        return end();
    }

    // Lines of 32 digits and a two-character line end; two bytes a step.
    cardProgress = 0;
    esc_.state.m_bProgressVisible = true;
    int lines = 0;
    const size_t lineLength = 34;
    const size_t steps = L / lineLength * 8;
    size_t stepNumber = 0;
    for (size_t line = 0; line + 32 <= L; line += lineLength) {
        for (size_t k = 0; k < 32; k += 4, ++stepNumber) {
            const size_t index = line + k;
            link.Exchange({0xCF}, a.data(), 2, 10);
            // The bar moves every second progress step; short packages move it by step.
            const bool move = step > 0 ? index % (2 * step) == 0 : steps > 0 && (stepNumber * 100 / steps) != ((stepNumber + 1) * 100 / steps);
            if (move) {
                ++cardProgress;
                host_.progress(cardProgress);
                host_.keepAlive();
            }
            const uint8_t first = static_cast<uint8_t>(CardDigit(text[index]) * 16 + CardDigit(text[index + 1]));
            const uint8_t second = static_cast<uint8_t>(CardDigit(text[index + 2]) * 16 + CardDigit(text[index + 3]));
            link.Exchange(&first, 1, a.data(), 1, 10);
            link.Exchange(&second, 1, a.data(), 6, 10);
        }
        if (++lines > st.m_nCardKind) {
            link.Exchange({0xFD}, a.data(), 2, 10);
            lines = 0;
        }
    }

    bool good = lines == 0;
    if (lines >= 1) {
        link.Exchange({0xFD}, a.data(), 2, 10);
        good = a[0] == 0xFD && a[1] == kCardAck;
    }
    clock_.sleepMs(1000);
    size_t got = 0;
    link.ReadEscBytes(a.data(), 2, got, 1000);
    if (!good) {
        host_.message("Fail");
        return end();
    }
    link.Exchange({0x0E}, a.data(), 2, 10);
    if (a[0] == 0x0E && a[1] == kCardAck) {
        esc_.state.m_bProgressVisible = false;
        host_.message("Update success", "Firmware update", MessageIcon::Information);
        succeeded = true;
        st.m_nUpdateTarget = 3;
        st.m_bUpdateButtonVisible = false;
        st.m_bReadButtonVisible = false;
        st.m_bSideButtonsVisible = false;
        st.m_bStatusPanelVisible = false;
        end();
        link.StartLinkTimer();
        return;
    }
    host_.message("Update Fail! Please update Program Card firmware again.", "Firmware update");
    end();
}

} // namespace valkoran
