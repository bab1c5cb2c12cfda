// SPDX-License-Identifier: GPL-3.0-or-later
// The ESC document: the record, identity and telemetry as one JSON object.
#pragma once

#include "link/Protocol.h"
#include "settings/EscSettings.h"

#include <string>

namespace valkoran::cli {

std::string EscDocument(const EscSettings& s, const EscIdentity& id);
// A JSON string literal with the needed escapes.
std::string JsonString(const std::string& text);

} // namespace valkoran::cli
