// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does with a record the ESC filled in: the catalogue texts, the
// dial mapping and the custom cells for every value it holds, and the editor's pages
// and summary list over it. Shared by the targets that decode ESC answers.
#pragma once

#include "FuzzSupport.h"

#include "link/EscSession.h"
#include "link/Protocol.h"
#include "settings/Catalogue.h"
#include "editor/Editor.h"

#include <string>
#include <vector>

namespace valkoran::fuzz {

// A text as the ESC sends it in a fixed field of `width` bytes (space-padded), as the
// protocol reads it back: up to the first NUL, without blanks.
inline std::string FieldText(const std::string& text, size_t width)
{
    std::string out;
    for (size_t i = 0; i < width && i < text.size() && text[i] != '\0'; ++i)
        if (text[i] != ' ') out.push_back(text[i]);
    return out;
}

inline void CheckValueTexts(const EscSettings& s, int slot, int index)
{
    const bool valid = EscSettings::valid(slot);
    const int n = ListSize(slot);
    const std::string label = ValueLabel(slot, index, s.ModelClass);
    FUZZ_CHECK(label.empty() == !(valid && index >= 1 && index <= n));
    const std::string summary = SummaryValueText(s, slot, index);
    FUZZ_CHECK(summary.empty() == label.empty());

    const int step = IndexToStep(s, slot, index);
    FUZZ_CHECK(step >= -1 && step <= 10);
    const int back = StepToIndex(s, slot, step);
    FUZZ_CHECK(back >= 0 && back <= std::max(12, s.options(slot)));
    if (valid) UsesCustomFrame(s, slot, WireValue(slot, index));
}

inline void CheckCatalogue(const EscSettings& s)
{
    for (int slot = -1; slot <= kSlotCount + 1; ++slot) {
        const bool valid = EscSettings::valid(slot);
        FUZZ_CHECK(FieldName(slot).empty() == !valid);
        FUZZ_CHECK(SummaryRowLabel(slot, s.ModelClass).empty() == !valid);
        if (valid) FUZZ_CHECK(SlotByFieldName(FieldName(slot)) == slot);
        const int n = ListSize(slot);
        const int custom = CustomIndex(slot);
        FUZZ_CHECK(custom == 0 || custom == n);

        std::vector<int> indexes{-1, 0, n + 1, n + 2, 12, 13, 255};
        for (int i = 1; i <= n; ++i) indexes.push_back(i);
        if (valid) {
            indexes.push_back(s.Value[slot - 1]);
            indexes.push_back(s.ReadBack[slot - 1]);
            indexes.push_back(s.Defaults[slot - 1]);
            indexes.push_back(s.options(slot));
        }
        for (int index : indexes) CheckValueTexts(s, slot, index);
        for (int step = -2; step <= 12; ++step) {
            const int index = StepToIndex(s, slot, step);
            FUZZ_CHECK(index >= 0 && index <= std::max(12, s.options(slot)));
        }

        const auto cell = CustomCell(slot, s.ModelClass);
        const int value = CustomValue(s, slot);
        if (!cell) {
            FUZZ_CHECK(value == 0 && CustomNumbers(slot, s.ModelClass).empty());
            continue;
        }
        FUZZ_CHECK(cell->cell >= 0 && cell->cell < 7);
        FUZZ_CHECK(value >= 0 && value <= 0xFFFF);
        FUZZ_CHECK(!CustomNumbers(slot, s.ModelClass).empty());
    }
    TemperatureText(static_cast<uint8_t>(s.ModelClass));
}

// The editor over the record: every page opened and reconciled, the custom list of
// each page walked, the summary list rewritten.
inline void CheckEditor(EscSession& esc, Host& host)
{
    Editor editor(esc, host);
    editor.ParamMode();
    editor.RefreshSummary();
    editor.UpdateEditorControls();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        editor.OpenPage(slot);
        editor.ReconcilePage();
        const int index = editor.DisplayIndex();
        const int step = editor.DisplayStep();
        FUZZ_CHECK(step >= -1 && step <= 10);
        (void)index;
        for (bool forward : {true, false}) {
            const int next = NeighbourPage(esc.settings, slot, forward);
            FUZZ_CHECK(next >= 1 && next <= kSlotCount);
        }
        if (editor.controls.customButton) editor.ChooseCustom();
        const int items = static_cast<int>(editor.m_customItems.size());
        FUZZ_CHECK(editor.m_nCustomSel == -1 || (editor.m_nCustomSel >= 0 && editor.m_nCustomSel < items));
        for (int item : {-1, 0, items / 2, items - 1, items}) editor.PickCustomNumber(item);
        editor.RefreshSummaryRow(slot, esc.settings.slot(slot));
    }
    editor.RefreshSummary();
    for (const SummaryRow& row : editor.summary)
        if (row.kind == SummaryRowKind::Slot) FUZZ_CHECK(EscSettings::valid(row.slot));
    editor.ToggleRotation();
    editor.ToggleEditStyle();
    editor.RestoreDefaults();
    CheckCatalogue(esc.settings);
}

} // namespace valkoran::fuzz
