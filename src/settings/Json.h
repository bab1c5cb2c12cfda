// SPDX-License-Identifier: GPL-3.0-or-later
// A small strict JSON reader and the string writer, for the setup files and the
// command line's JSON output.
//
// Setup files come from anywhere (a team mate, a forum, a hand edit), so the reader
// takes nothing for granted: bounded nesting, integers only where numbers are
// expected, repeated names refused, every error with its line and column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace valkoran {

struct JsonMember;

struct Json {
    enum class Kind { Null, Bool, Integer, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    long long integer = 0;
    std::string text; // a string's text, or a number as written
    std::vector<Json> items;
    std::vector<JsonMember> members;

    const Json* member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    Json value;
};

// Reads a whole document into `doc`. False when the text is not one JSON value with
// only white space around it: `error` says why, with line and column, and `repeated`
// names the member given twice in one object when that ended the reading.
bool ReadJson(std::string_view text, Json& doc, std::string& error, std::string& repeated);

// A JSON string literal: quotes, the usual escapes, control bytes as \u00XX, and with
// `escapeNonAscii` every byte above 0x7F as well (for a device text shown as its codes).
std::string JsonQuoted(std::string_view text, bool escapeNonAscii);

} // namespace valkoran
