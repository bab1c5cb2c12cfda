// SPDX-License-Identifier: GPL-3.0-or-later
// What a settings read and the poll's identification learn from the ESC, held apart
// from the record until every answer has arrived whole and makes sense. A read that
// cannot finish leaves the record, the identity texts and the person's unsent values
// exactly as they were.
#pragma once

#include "link/EscLink.h"
#include "link/Protocol.h"
#include "settings/EscSettings.h"

#include <string>

namespace valkoran {

// Whether answers that arrived whole can be what an ESC sends.
// Texts (model, firmware version): bytes [first, last] printable ASCII or NUL.
bool PlausibleText(const uint8_t* answer, size_t length, size_t first, size_t last);
// Option counts: none above the catalogue's list for its parameter.
bool PlausibleOptionCounts(const uint8_t* answer, size_t length);
// Checksum answers: the echo of the command and status 1.
bool PlausibleChecksum(const uint8_t* answer, size_t length, uint8_t command);
// After a whole read: every value, default and custom number the ESC reported is one it
// offers. `values` is the raw current-values block (216) the record was decoded from.
// Empty when so; otherwise what is wrong, for the person.
std::string Inconsistency(const EscSettings& s, const Block& values);

class SettingsReader {
public:
    SettingsReader(EscLink& link, const EscSettings& settings, const EscIdentity& identity, bool internalMode)
        : settings(settings), identity(identity), link_(link), internal_(internalMode)
    {
    }

    // Each asks its command (again where the answer was missing, short or cannot be
    // right) and decodes it into the staged copies; false when no sound answer came,
    // with what() naming it.
    bool Values(DecodeFor use);
    bool CustomCells(const Command& c, bool clearWhenUnset);
    bool Variant(const Command& c);
    bool ModelText(const Command& c);
    bool Model(const Command& c);
    bool FirmwareVersion();
    bool Defaults();
    bool OptionCounts();
    bool DefaultCustom();
    bool Temperature();
    bool MotorTurnsIfHybrid();
    bool Checksums();
    // The closing command (its answer is not needed).
    void Close();
    // Every answer arrived: do they agree with each other?
    bool Consistent();

    // What did not come through, for the person ("option counts").
    const std::string& what() const { return what_; }
    // Whether what failed were answers that arrived but disagree with each other.
    bool inconsistent() const { return inconsistent_; }

    EscSettings settings;
    EscIdentity identity;

private:
    bool Fail(const char* what);

    EscLink& link_;
    bool internal_;
    std::string what_;
    bool inconsistent_ = false;
    Block values_{};
};

} // namespace valkoran
