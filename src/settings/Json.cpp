// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Json.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>

namespace valkoran {

const Json* Json::member(std::string_view name) const
{
    for (const auto& m : members)
        if (m.name == name) return &m.value;
    return nullptr;
}

namespace {

constexpr int kMaxDepth = 16;

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // The name given twice in one object, when that ended the reading.
    const std::string& repeated() const { return repeated_; }

    bool Document(Json& out, std::string& error)
    {
        SkipBlanks();
        if (!Value(out, 0)) return Fail(error);
        SkipBlanks();
        if (pos_ != text_.size()) {
            why_ = "text after the end of the JSON document";
            return Fail(error);
        }
        return true;
    }

private:
    bool Fail(std::string& error) const
    {
        int line = 1, column = 1;
        for (size_t i = 0; i < std::min(pos_, text_.size()); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error = "it is not valid JSON (line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": " + why_ + ")";
        return false;
    }

    bool Error(const char* why)
    {
        why_ = why;
        return false;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipBlanks()
    {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool Literal(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word) return Error("unknown word");
        pos_ += word.size();
        return true;
    }

    bool Value(Json& out, int depth)
    {
        if (AtEnd()) return Error("the text ends where a value should follow");
        switch (Peek()) {
        case '{': return Object(out, depth);
        case '[': return Array(out, depth);
        case '"': out.kind = Json::Kind::String; return String(out.text);
        case 't': out.kind = Json::Kind::Bool; out.boolean = true; return Literal("true");
        case 'f': out.kind = Json::Kind::Bool; out.boolean = false; return Literal("false");
        case 'n': out.kind = Json::Kind::Null; return Literal("null");
        default: return Number(out);
        }
    }

    bool Object(Json& out, int depth)
    {
        if (depth >= kMaxDepth) return Error("nested too deeply");
        out.kind = Json::Kind::Object;
        ++pos_; // '{'
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipBlanks();
            if (Peek() != '"') return Error(AtEnd() ? "the text ends inside an object" : "a name in quotes expected");
            std::string name;
            if (!String(name)) return false;
            if (out.member(name)) {
                repeated_ = name;
                return Error("a name given twice");
            }
            SkipBlanks();
            if (Peek() != ':') return Error(AtEnd() ? "the text ends inside an object" : "':' expected");
            ++pos_;
            SkipBlanks();
            Json value;
            if (!Value(value, depth + 1)) return false;
            out.members.push_back({std::move(name), std::move(value)});
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return true;
            }
            return Error(AtEnd() ? "the text ends inside an object" : "',' or '}' expected");
        }
    }

    bool Array(Json& out, int depth)
    {
        if (depth >= kMaxDepth) return Error("nested too deeply");
        out.kind = Json::Kind::Array;
        ++pos_; // '['
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            SkipBlanks();
            Json value;
            if (!Value(value, depth + 1)) return false;
            out.items.push_back(std::move(value));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return true;
            }
            return Error(AtEnd() ? "the text ends inside an array" : "',' or ']' expected");
        }
    }

    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Hex4(unsigned& code)
    {
        if (pos_ + 4 > text_.size()) return Error("the text ends inside a \\u escape");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned>(c - 'A' + 10);
            else
                return Error("a \\u escape needs four hex digits");
        }
        return true;
    }

    bool String(std::string& out)
    {
        ++pos_; // '"'
        for (;;) {
            if (AtEnd()) return Error("the text ends inside a string");
            const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return Error("a control character inside a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (AtEnd()) return Error("the text ends inside a string");
            const char e = text_[pos_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned code = 0;
                if (!Hex4(code)) return false;
                if (code >= 0xDC00 && code <= 0xDFFF) return Error("a lone low surrogate");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    unsigned low = 0;
                    if (text_.substr(pos_, 2) != "\\u") return Error("a high surrogate without its low half");
                    pos_ += 2;
                    if (!Hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return Error("a high surrogate without its low half");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default: return Error("an unknown escape in a string");
            }
        }
    }

    bool Number(Json& out)
    {
        const size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (!std::isdigit(static_cast<unsigned char>(Peek()))) return Error("unexpected character");
        if (Peek() == '0') {
            ++pos_;
        } else {
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
        }
        bool integral = true;
        if (Peek() == '.') {
            integral = false;
            ++pos_;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) return Error("a digit expected after '.'");
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integral = false;
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!std::isdigit(static_cast<unsigned char>(Peek()))) return Error("a digit expected in the exponent");
            while (std::isdigit(static_cast<unsigned char>(Peek()))) ++pos_;
        }
        out.kind = Json::Kind::Number;
        out.text.assign(text_.substr(start, pos_ - start));
        if (integral) {
            long long value = 0;
            const auto [end, ec] = std::from_chars(out.text.data(), out.text.data() + out.text.size(), value);
            // An integer too large for the program stays a plain number: no setup value is one.
            if (ec == std::errc() && end == out.text.data() + out.text.size()) {
                out.kind = Json::Kind::Integer;
                out.integer = value;
            }
        }
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::string why_;
    std::string repeated_;
};

} // namespace

bool ReadJson(std::string_view text, Json& doc, std::string& error, std::string& repeated)
{
    JsonReader reader(text);
    const bool ok = reader.Document(doc, error);
    repeated = reader.repeated();
    return ok;
}

std::string JsonQuoted(std::string_view text, bool escapeNonAscii)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F || (escapeNonAscii && c > 0x7F)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace valkoran
