// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware list's name rules: the assets folder holds files whose names come
// from the input, and the list is opened for the ESC the first bytes describe.
//
// Input: byte 0 the ESC model text (bit 7 the folder written with '/'), byte 1 flags (bit 0 internal mode, bit 1 the
// Ampliora family, bits 2-3 the type chosen for a "Valkoran-0" ESC, bits 4-5 the card
// type, bits 6-7 the file pattern), byte 2 the model code, byte 3 which name is
// the preferred one; then the file names, one a line ('/' and NUL become '_').
#include "FuzzSupport.h"

#include "firmware/Catalogue.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace valkoran;

namespace {

constexpr const char* kModels[] = {"",           "Valkoran-S", "Valkoran-R", "Valkoran-P",  "Valkoran-SCR",
                                   "Valkoran-0", "Valkoran",   "Valkoran-X", "pgd",         "Ampliora-P",
                                   "Valkoran-P1", "x-P"};
constexpr const char* kChosenTypes[] = {"", "Valkoran-S", "Valkoran-R", "Valkoran-P"};
constexpr const char* kCardTypes[] = {"", "LCD", "LED", "lcd"};
constexpr const char* kPatterns[] = {"*.spg", "*.pgd", "*", "?-*.SPG"};
constexpr std::string_view kOldVersions[] = {"V10", "V11", "V12", "V13", "V14", "V15", "V16", "V28", "V54"};

constexpr size_t kMaxNames = 12;
constexpr size_t kMaxNameLength = 120;

// A small container with three pieces, for the names that hold "data".
constexpr std::string_view kContainer = "00G11G22G";

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Bytes in(data, size);
    const uint8_t model = in.Next();
    const uint8_t flags = in.Next();
    const uint8_t modelCode = in.Next();
    const uint8_t preferred = in.Next();

    std::vector<std::string> names;
    const std::string_view rest = in.Take(in.Left());
    size_t start = 0;
    while (start <= rest.size() && names.size() < kMaxNames) {
        size_t end = rest.find('\n', start);
        if (end == std::string_view::npos) end = rest.size();
        std::string name(rest.substr(start, std::min(end - start, kMaxNameLength)));
        std::replace(name.begin(), name.end(), '/', '_');
        std::replace(name.begin(), name.end(), '\0', '_');
        if (!name.empty() && name != "." && name != "..") names.push_back(name);
        start = end + 1;
    }

    const fuzz::ScratchFolder& folder = fuzz::Scratch();
    folder.Clear();
    std::set<std::string> written;
    for (const std::string& name : names)
        if (folder.Put(name, Has(name, "data") ? kContainer : std::string_view("7E"))) written.insert(name);

    fuzz::QuietHost host;
    const bool internal = flags & 1;
    CFirmwareListDlg list(host, folder.root(), internal, modelCode);
    list.SetSource(model & 0x80 ? "/assets/" : "\\assets\\", kPatterns[flags >> 6]);
    list.m_strEscModel = kModels[(model & 0x7F) % std::size(kModels)];
    list.m_strChosenType = kChosenTypes[(flags >> 2) & 3];
    list.m_strCardType = kCardTypes[(flags >> 4) & 3];
    list.m_nFamily = flags & 2 ? 1 : 13;
    if (!names.empty()) list.m_strPreferred = names[preferred % names.size()];

    const bool opened = list.Open();
    const std::vector<std::string> entries = list.Entries();
    FUZZ_CHECK(opened == !entries.empty());
    FUZZ_CHECK(list.m_strCardType.empty());
    for (const std::string& file : list.m_arrFileNames) FUZZ_CHECK(written.count(file) == 1);
    FUZZ_CHECK(list.m_arrFileNames.size() <= entries.size());
    if (list.m_nFamily == 1 && list.m_strEscModel != "pgd")
        for (const std::string& file : list.m_arrFileNames)
            for (std::string_view old : kOldVersions) FUZZ_CHECK(!Has(file, old));

    if (!opened) {
        FUZZ_CHECK(list.CurrentIndex() == -1 && list.m_nSelIndex == -1 && list.m_strSelected.empty());
        return 0;
    }
    // The list opens on its choice.
    FUZZ_CHECK(list.CurrentIndex() == list.m_nDefaultIndex && list.m_nSelIndex == list.m_nDefaultIndex);
    FUZZ_CHECK(list.m_nDefaultIndex >= 0 && list.m_nDefaultIndex < static_cast<int>(entries.size()));

    size_t files = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        FUZZ_CHECK(list.Select(i));
        FUZZ_CHECK(list.CurrentIndex() == i && list.m_nSelIndex == i);
        const int piece = list.SelectedPiece();
        FUZZ_CHECK(piece >= -1 && piece < 6);
        FUZZ_CHECK(!list.m_strSelected.empty());
        if (piece >= 0) {
            FUZZ_CHECK(list.m_strSelected == ContainerPieceName(piece));
            FUZZ_CHECK(list.m_nSelIndex - (list.m_nContainerBase - 1) == piece);
        } else {
            // A file entry: its file is the next one of the file names, in list order.
            FUZZ_CHECK(files < list.m_arrFileNames.size() && list.m_arrFileNames[files] == list.m_strSelected);
            ++files;
            const auto read = CFirmwareListDlg::ReadPackage(folder.assets() / list.m_strSelected, host);
            FUZZ_CHECK(read.status == CFirmwareListDlg::PackageFile::Status::Read);
        }
        FUZZ_CHECK(!list.GetSelectedFile().empty());
    }
    FUZZ_CHECK(files == list.m_arrFileNames.size());
    FUZZ_CHECK(!list.Select(static_cast<int>(entries.size())) && !list.Select(-2));
    FUZZ_CHECK(list.Ok() && list.m_arrFileNames.empty());
    FUZZ_CHECK(list.Select(-1) && !list.Ok());
    list.Cancel();

    CEscType type;
    type.m_nMode = modelCode & 7;
    type.m_nFamilyCode = modelCode & 8 ? 1 : 13;
    type.Open();
    FUZZ_CHECK(type.m_strChoice.empty() == type.Entries().empty());
    return 0;
}
