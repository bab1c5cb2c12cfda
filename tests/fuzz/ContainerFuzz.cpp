// SPDX-License-Identifier: GPL-3.0-or-later
// Package containers: the input (after the fill header, in units of 8 so the
// 500010-byte limit is in reach) is written as "p-data.spg", the only file of the
// assets folder, and the list is opened for a Valkoran-P ESC, which loads it as the
// last file. The pieces are compared with a plain split of the text, every offered
// piece is chosen, and its text is read as a package the way the update reads it.
#include "FuzzSupport.h"

#include "firmware/Catalogue.h"
#include "firmware/Package.h"

#include <array>
#include <string>
#include <vector>

using namespace valkoran;

namespace {

struct Split {
    bool usable = true;
    int count = 0;
    std::array<std::string, kContainerSlots> pieces;
};

// What the container holds: the first ten "G" after position 0 close the pieces;
// the first seven pieces are kept, and any one of them over the package limit makes
// the container unusable.
Split SplitContainer(const std::string& text)
{
    Split s;
    if (text.size() > kMaxContainerBytes) {
        s.usable = false;
        return s;
    }
    size_t begin = 0;
    for (size_t i = 1; i < text.size() && s.count < kContainerSlots; ++i) {
        if (text[i] != 'G') continue;
        if (i - begin > kMaxPackageChars) {
            s.usable = false;
            return s;
        }
        s.pieces[s.count++] = text.substr(begin, i - begin);
        begin = i + 1;
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::ExpandedText(data, size, 8);
    const fuzz::ScratchFolder& folder = fuzz::Scratch();
    folder.Clear();
    if (!folder.Put("p-data.spg", text)) return 0;

    fuzz::QuietHost host;
    CFirmwareListDlg list(host, folder.root());
    list.SetSource("\\assets\\", "*.spg");
    list.m_strEscModel = "Valkoran-P";
    const bool opened = list.Open();

    const Split expected = SplitContainer(text);
    const int offered = expected.usable ? std::min(expected.count, 6) : 0;
    FUZZ_CHECK(opened == (offered > 0));
    FUZZ_CHECK(static_cast<int>(list.Entries().size()) == offered);
    FUZZ_CHECK(list.m_arrFileNames.empty());
    if (expected.usable && expected.count > 0) {
        FUZZ_CHECK(list.m_pieces == expected.pieces);
        FUZZ_CHECK(list.m_nContainerBase == 1);
    }
    if (!opened) {
        FUZZ_CHECK(list.CurrentIndex() == -1 && list.m_nSelIndex == -1 && list.m_strSelected.empty());
        return 0;
    }
    FUZZ_CHECK(list.CurrentIndex() == 0 && list.SelectedPiece() == 0);

    for (int k = 0; k < offered; ++k) {
        FUZZ_CHECK(list.Select(k));
        FUZZ_CHECK(list.SelectedPiece() == k);
        FUZZ_CHECK(list.GetSelectedFile() == ContainerPieceName(k));
        // The update takes the chosen piece by the list index and the container base.
        const int piece = list.m_nSelIndex - (list.m_nContainerBase - 1);
        FUZZ_CHECK(piece == k);
        const EscPackage p = ParseEscPackage(list.m_pieces[piece], host, list.GetSelectedFile());
        if (p.ok) FUZZ_CHECK(p.image.size() == kImageBytes && p.records >= 1 && p.records <= kMaxRecords);
    }
    FUZZ_CHECK(!list.Select(offered));
    FUZZ_CHECK(list.Select(-1) && list.SelectedPiece() == -1);
    FUZZ_CHECK(!list.Ok());
    list.Cancel();
    return 0;
}
