// SPDX-License-Identifier: GPL-3.0-or-later
// The CP210x bridge rule the package installs, checked without udev: every line is
// parsed with udev's rule grammar (keys, operators, quoting, GOTO targets), then the
// rules are run against devices as udev would see them, to show which get the
// desktop user's access and ModemManager's hands-off mark.
#include "link/Discovery.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string key;  // "ATTRS", "ENV", ...
    std::string attr; // the part in braces, if any
    std::string op;   // ==, !=, =, +=, -=, :=
    std::string value;
};

struct Rule {
    int line = 0;
    std::vector<Token> tokens;
};

bool IsMatchOp(const std::string& op) { return op == "==" || op == "!="; }

// Keys udev knows, by what they allow: match only, assign only, or both; and whether
// they take {attribute}.
struct KeyKind {
    bool match, assign, needsAttr;
};
const std::map<std::string, KeyKind> kKeys = {
    {"ACTION", {true, false, false}},     {"DEVPATH", {true, false, false}},   {"KERNEL", {true, false, false}},
    {"NAME", {true, true, false}},        {"SYMLINK", {true, true, false}},    {"SUBSYSTEM", {true, false, false}},
    {"DRIVER", {true, false, false}},     {"ATTR", {true, true, true}},        {"SYSCTL", {true, true, true}},
    {"KERNELS", {true, false, false}},    {"SUBSYSTEMS", {true, false, false}}, {"DRIVERS", {true, false, false}},
    {"ATTRS", {true, false, true}},       {"TAGS", {true, false, false}},      {"ENV", {true, true, true}},
    {"CONST", {true, false, true}},       {"TAG", {true, true, false}},        {"TEST", {true, false, false}},
    {"PROGRAM", {true, false, false}},    {"RESULT", {true, false, false}},    {"OWNER", {false, true, false}},
    {"GROUP", {false, true, false}},      {"MODE", {false, true, false}},      {"SECLABEL", {false, true, true}},
    {"RUN", {false, true, false}},        {"LABEL", {false, true, false}},     {"GOTO", {false, true, false}},
    {"IMPORT", {false, true, true}},      {"OPTIONS", {false, true, false}},
};

// Parses one rule line; an error text when it is not valid udev syntax.
std::optional<std::string> ParseLine(const std::string& text, Rule& rule)
{
    size_t i = 0;
    auto skipSpace = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i; };
    while (true) {
        skipSpace();
        Token t;
        while (i < text.size() && std::isupper(static_cast<unsigned char>(text[i]))) t.key += text[i++];
        if (t.key.empty()) return "expected a key at column " + std::to_string(i + 1);
        const auto kind = kKeys.find(t.key);
        if (kind == kKeys.end()) return "unknown key " + t.key;
        if (i < text.size() && text[i] == '{') {
            const size_t close = text.find('}', i);
            if (close == std::string::npos) return "unclosed { after " + t.key;
            t.attr = text.substr(i + 1, close - i - 1);
            if (t.attr.empty()) return "empty {} after " + t.key;
            i = close + 1;
        }
        if (kind->second.needsAttr && t.attr.empty() && t.key != "IMPORT") return t.key + " needs {attribute}";
        skipSpace();
        for (const char* op : {"==", "!=", "+=", "-=", ":=", "="})
            if (text.compare(i, std::string(op).size(), op) == 0) {
                t.op = op;
                break;
            }
        if (t.op.empty()) return "expected an operator after " + t.key;
        i += t.op.size();
        if (IsMatchOp(t.op) ? !kind->second.match : !kind->second.assign)
            return t.key + " does not take " + t.op;
        skipSpace();
        if (i >= text.size() || text[i] != '"') return "value of " + t.key + " is not quoted";
        const size_t end = text.find('"', i + 1);
        if (end == std::string::npos) return "unterminated value of " + t.key;
        t.value = text.substr(i + 1, end - i - 1);
        i = end + 1;
        rule.tokens.push_back(t);
        skipSpace();
        if (i == text.size()) return std::nullopt;
        if (text[i] != ',') return "expected , after " + t.key;
        ++i;
        skipSpace();
        if (i == text.size()) return "trailing comma";
    }
}

struct RuleFile {
    std::vector<Rule> rules;
    std::vector<std::string> errors;
};

RuleFile ReadRules(const std::string& path)
{
    RuleFile f;
    std::ifstream in(path);
    if (!in) {
        f.errors.push_back("cannot read " + path);
        return f;
    }
    std::string line;
    std::set<std::string> labels, gotos;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        if (line.back() == '\\') f.errors.push_back("line " + std::to_string(n) + ": continued line");
        Rule r;
        r.line = n;
        if (auto error = ParseLine(line, r)) {
            f.errors.push_back("line " + std::to_string(n) + ": " + *error);
            continue;
        }
        for (const Token& t : r.tokens) {
            if (t.key == "LABEL") labels.insert(t.value);
            if (t.key == "GOTO") gotos.insert(t.value);
        }
        f.rules.push_back(r);
    }
    for (const std::string& g : gotos)
        if (!labels.count(g)) f.errors.push_back("GOTO without LABEL: " + g);
    return f;
}

// A device as udev sees it: its own properties and attributes, and its parents' attributes.
struct Device {
    std::string action, subsystem;
    std::map<std::string, std::string> env, attrs;
    std::vector<std::map<std::string, std::string>> parents; // nearest first
    std::set<std::string> tags;
};

// udev patterns: shell globs, with | between alternatives.
bool Matches(const std::string& pattern, const std::string& value)
{
    std::stringstream alternatives(pattern);
    std::string one;
    while (std::getline(alternatives, one, '|'))
        if (::fnmatch(one.c_str(), value.c_str(), 0) == 0) return true;
    return false;
}

bool Check(const Token& t, const Device& d)
{
    bool hit = false;
    if (t.key == "ACTION") hit = Matches(t.value, d.action);
    else if (t.key == "SUBSYSTEM") hit = Matches(t.value, d.subsystem);
    else if (t.key == "ENV") hit = Matches(t.value, d.env.count(t.attr) ? d.env.at(t.attr) : "");
    else if (t.key == "ATTR") hit = d.attrs.count(t.attr) && Matches(t.value, d.attrs.at(t.attr));
    else ADD_FAILURE() << "the evaluator does not know " << t.key;
    return t.op == "==" ? hit : !hit;
}

// Runs the rules over one device: matches, GOTO/LABEL, ENV and TAG assignments.
void Apply(const RuleFile& f, Device& d)
{
    std::string skipTo;
    for (const Rule& r : f.rules) {
        if (!skipTo.empty()) {
            for (const Token& t : r.tokens)
                if (t.key == "LABEL" && t.value == skipTo) skipTo.clear();
            if (!skipTo.empty()) continue;
        }
        // Parent keys (ATTRS, ...) must all hold on one and the same parent.
        std::vector<const Token*> own, parent;
        for (const Token& t : r.tokens)
            if (IsMatchOp(t.op)) (t.key == "ATTRS" ? parent : own).push_back(&t);
        bool ok = true;
        for (const Token* t : own) ok = ok && Check(*t, d);
        if (ok && !parent.empty()) {
            bool someParent = false;
            for (const auto& p : d.parents) {
                bool all = true;
                for (const Token* t : parent) all = all && p.count(t->attr) && Matches(t->value, p.at(t->attr));
                someParent = someParent || all;
            }
            ok = someParent;
        }
        if (!ok) continue;
        for (const Token& t : r.tokens) {
            if (t.key == "ENV" && !IsMatchOp(t.op)) d.env[t.attr] = t.value;
            if (t.key == "TAG" && t.op == "+=") d.tags.insert(t.value);
            if (t.key == "GOTO") skipTo = t.value;
        }
    }
}

const std::string kRule = VALKORAN_UDEV_RULE;

} // namespace

TEST(UdevRule, ParsesAsUdevRules)
{
    const RuleFile f = ReadRules(kRule);
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
    EXPECT_FALSE(f.rules.empty());
    // The seat rules that turn the uaccess tag into an ACL run at 73: the rule must come first.
    const std::string name = kRule.substr(kRule.rfind('/') + 1);
    EXPECT_LT(std::stoi(name.substr(0, 2)), 73) << name;
}

TEST(UdevRule, TheGrammarCheckCatchesBrokenLines)
{
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {R"(SUBSYSTEM=="tty", TAG+="uaccess")", nullptr},
        {R"(SUBSYSTEM=="tty" TAG+="uaccess")", "expected , after SUBSYSTEM"},
        {R"(SUBSYSTEM="tty")", "SUBSYSTEM does not take ="},
        {R"(ATTRS{idVendor}==10c4)", "value of ATTRS is not quoted"},
        {R"(ATTRS=="10c4")", "ATTRS needs {attribute}"},
        {R"(MODE=="0666")", "MODE does not take =="},
        {R"(TAGS+="uaccess")", "TAGS does not take +="},
        {R"(SUBSYSTEM=="tty",)", "trailing comma"},
        {R"(VENDOR=="10c4")", "unknown key VENDOR"},
    };
    for (const Case& c : cases) {
        Rule r;
        const auto error = ParseLine(c.line, r);
        if (c.error == nullptr) EXPECT_FALSE(error) << c.line << ": " << *error;
        else EXPECT_EQ(error.value_or("(accepted)"), c.error) << c.line;
    }
}

TEST(UdevRule, BridgesGetTheDesktopUserAndNoModemProbe)
{
    const RuleFile f = ReadRules(kRule);
    ASSERT_TRUE(f.errors.empty());
    const std::map<std::string, std::string> cp2102{{"idVendor", "10c4"}, {"idProduct", "ea60"}};
    const std::map<std::string, std::string> cp2105{{"idVendor", "10c4"}, {"idProduct", "ea70"}};
    const std::map<std::string, std::string> ftdi{{"idVendor", "0403"}, {"idProduct", "6001"}};
    const std::map<std::string, std::string> interface{{"bInterfaceNumber", "00"}};
    struct Case {
        const char* what;
        Device device;
        bool access, modemIgnored;
    };
    Case cases[] = {
        {"CP2102 port", {"add", "tty", {}, {}, {interface, cp2102}, {}}, true, true},
        {"CP2105 port, re-triggered", {"change", "tty", {}, {}, {interface, cp2105}, {}}, true, true},
        {"CP2102 USB device itself", {"add", "usb", {{"DEVTYPE", "usb_device"}}, cp2102, {}, {}}, false, true},
        {"another maker's bridge", {"add", "tty", {}, {}, {interface, ftdi}, {}}, false, false},
        {"Silicon Labs product not a bridge", {"add", "tty", {}, {}, {{{"idVendor", "10c4"}, {"idProduct", "8a2a"}}}, {}}, false, false},
        {"bridge going away", {"remove", "tty", {}, {}, {interface, cp2102}, {}}, false, false},
    };
    for (Case& c : cases) {
        Apply(f, c.device);
        EXPECT_EQ(c.device.tags.count("uaccess") == 1, c.access) << c.what;
        EXPECT_EQ(c.device.env["ID_MM_DEVICE_IGNORE"] == "1", c.modemIgnored) << c.what;
    }
}

// Discovery and the rule speak of the same bridges: every product id of the vendor that
// discovery takes for a CP210x gets the desktop user's access, and no other.
TEST(UdevRule, CoversExactlyTheBridgesDiscoveryTakes)
{
    const RuleFile f = ReadRules(kRule);
    ASSERT_TRUE(f.errors.empty());
    for (unsigned id = 0xEA00; id <= 0xEAFF; ++id) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04x", id);
        Device tty{"add", "tty", {}, {}, {{{"bInterfaceNumber", "00"}}, {{"idVendor", "10c4"}, {"idProduct", hex}}}, {}};
        Apply(f, tty);
        EXPECT_EQ(tty.tags.count("uaccess") == 1, valkoran::IsCp210x(0x10C4, static_cast<uint16_t>(id))) << hex;
    }
}
