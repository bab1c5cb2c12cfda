// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Help.h"

#include "cli/Values.h"
#include "settings/Catalogue.h"

#include <utility>

#ifndef VALKORAN_VERSION
#error "VALKORAN_VERSION comes from the project's version in CMake"
#endif

namespace valkoran::cli {
namespace {

constexpr std::size_t kWidth = 79;
const std::string kIndent = "    ";

// Joins items with ", " into lines no wider than kWidth, each after the indent.
std::string Wrapped(const std::vector<std::string>& items)
{
    std::string text, line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        if (!line.empty() && kIndent.size() + line.size() + 1 + item.size() > kWidth) {
            text += kIndent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    if (!line.empty()) text += kIndent + line + "\n";
    return text;
}

// "1: 8%, 2: 10%, ..." of one slot for one model class.
std::string LabelsOf(int slot, int modelClass)
{
    std::vector<std::string> items;
    for (int i = 1; i <= ListSize(slot); ++i) items.push_back(std::to_string(i) + ": " + ValueLabel(slot, i, modelClass));
    return Wrapped(items);
}

// The Custom numbers of one slot for one model class; empty for a slot without Custom.
std::string CustomOf(int slot, int modelClass)
{
    if (CustomIndex(slot) == 0) return {};
    return "Custom:N with N from " + CustomNumbersText(slot, modelClass) + " (" + CustomUnit(slot, modelClass) + ")";
}

// Every parameter with its values; where the hybrid boost ESCs differ, their values after.
std::string SendParameters()
{
    const std::string hybridEscs = "on the hybrid boost ESCs (model_class " + std::to_string(kHybridClass) + ")";
    std::string text;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        text += std::string(FieldName(slot)) + " (" + SummaryRowLabel(slot, 0) + ")\n";
        text += LabelsOf(slot, 0);
        const std::string custom = CustomOf(slot, 0);
        if (!custom.empty()) text += kIndent + custom + "\n";
        const std::string row = SummaryRowLabel(slot, kHybridClass);
        if (LabelsOf(slot, kHybridClass) != LabelsOf(slot, 0))
            text += kIndent + hybridEscs + (row != SummaryRowLabel(slot, 0) ? ", as " + row : "") + ":\n" +
                    LabelsOf(slot, kHybridClass) + (custom.empty() ? "" : kIndent + CustomOf(slot, kHybridClass) + "\n");
        else if (CustomOf(slot, kHybridClass) != custom)
            text += kIndent + hybridEscs + ":\n" + kIndent + CustomOf(slot, kHybridClass) + "\n";
    }
    text += "MotorRotation\n";
    text += kIndent + "CW, CCW (where the ESC offers the rotation as a setting)\n";
    return text;
}

const std::vector<std::pair<std::string, std::string>>& CommandTexts()
{
    static const std::vector<std::pair<std::string, std::string>> texts{
        {"ports",
         "Usage: valkoran-cli [OPTIONS] ports\n\n"
         "Prints one line per attached CP210x bridge: PORT VID:PID SERIAL, the ids as\n"
         "four lowercase hex digits.\n"},
        {"read",
         "Usage: valkoran-cli [OPTIONS] read\n\n"
         "Reads the ESC's settings, as the window's read button does, and prints the ESC\n"
         "document (JSON) on stdout. Exit status 0 after \"Read OK\".\n"},
        {"send", ""}, // made from the catalogue, below
        {"defaults",
         "Usage: valkoran-cli [OPTIONS] defaults\n\n"
         "Reads the ESC, puts its factory defaults into its settings and sends them.\n"},
        {"save",
         "Usage: valkoran-cli [OPTIONS] save FILE\n\n"
         "Reads the ESC and writes its settings to the setup file FILE (JSON), through a\n"
         "temporary file beside it, so a failed write leaves no half file.\n"},
        {"load",
         "Usage: valkoran-cli [OPTIONS] load FILE\n\n"
         "Loads the setup file FILE into the ESC: reads the ESC, takes the file's values,\n"
         "sends them and prints the ESC document as read back. A file with values the ESC\n"
         "does not offer is refused (exit status 2) and nothing is sent; a file saved\n"
         "from another model is loaded only after a question (answered by --yes or --no).\n"},
        {"motor-turn",
         "Usage: valkoran-cli [OPTIONS] motor-turn CODE\n\n"
         "Sets the motor wind. CODE is the wind in half turns, 1 to 255 (35 is 17.5\n"
         "turns). Prints the motor-turn text the ESC reports afterwards.\n"},
        {"monitor",
         "Usage: valkoran-cli [OPTIONS] monitor [--seconds N]\n\n"
         "Runs the 500 ms link poll for N seconds (without --seconds: until interrupted)\n"
         "and prints one JSON object per line for each event: identified, shown,\n"
         "telemetry, absent, present, lost, ask, declined, update_mode, searching. It\n"
         "exits 0 right after update_mode.\n"},
        {"recommend",
         "Usage: valkoran-cli [OPTIONS] recommend\n\n"
         "Prints the boost recommendation rows for the attached ESC's firmware generation\n"
         "as a JSON array of {\"motor_turn\", \"boost_active\", \"boost_maximum\"}.\n"},
        {"firmware",
         "Usage: valkoran-cli [OPTIONS] firmware [FILE]\n\n"
         "The firmware button: an ESC update or a program card update, decided by what\n"
         "the link poll finds (at most 10 s). Without FILE it prints the offered entries,\n"
         "one per line, and changes nothing; FILE is one of them, by file name or\n"
         "displayed text. --choose TEXT answers the ESC type choice.\n"},
        {"help",
         "Usage: valkoran-cli help [COMMAND]\n\n"
         "Prints the help, or the help of COMMAND (the same as valkoran-cli COMMAND\n"
         "--help).\n"},
    };
    return texts;
}

} // namespace

const std::vector<std::string>& CommandNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, text] : CommandTexts()) n.push_back(name);
        return n;
    }();
    return names;
}

std::string ShortUsage()
{
    return "usage: valkoran-cli [--port PATH | --demo[=PROFILE]] [--assets DIR] [--internal] [--yes|--no]\n"
           "                    [--choose TEXT] [--quiet] [--trace] COMMAND [ARGS...]\n"
           "commands: ports | read | send NAME=VALUE... | defaults | save FILE | load FILE | motor-turn CODE |\n"
           "          monitor [--seconds N] | recommend | firmware [FILE] | help [COMMAND]\n";
}

std::string MainHelp()
{
    return "Usage: valkoran-cli [OPTIONS] COMMAND [ARGS...]\n"
           "Reads, changes and sends the settings of a Valkoran or Ampliora ESC over its\n"
           "CP210x USB bridge, and updates ESC and program card firmware, from a terminal:\n"
           "the same procedures, messages and outcomes as the window's buttons.\n"
           "\n"
           "Options (before the command):\n"
           "  --port PATH        use this serial device and skip bridge discovery\n"
           "  --demo[=PROFILE]   attach to a simulated ESC started for this run; PROFILE is\n"
           "                     pro (the default), stock, hybrid, drift or club\n"
           "  --assets DIR       the assets folder (firmware packages, db.sqlite)\n"
           "  --internal         internal mode on, as if the marker file were present\n"
           "  --yes, --no        the answer to every Yes/No question; without either it is\n"
           "                     asked on the terminal, and without a terminal it is No\n"
           "  --choose TEXT      the answer to the ESC type choice, e.g. Valkoran-R\n"
           "  --quiet            no progress bar\n"
           "  --trace            every byte written to and read from the ESC, on stderr\n"
           "  -h, --help         print this help and exit\n"
           "  --version          print the version and exit\n"
           "\n"
           "Commands:\n"
           "  ports              the attached bridges: PORT VID:PID SERIAL\n"
           "  read               the ESC's settings as a JSON document\n"
           "  send NAME=VALUE...\n"
           "                     change settings and send them (valkoran-cli help send\n"
           "                     lists the parameters and their values)\n"
           "  defaults           send the ESC's factory defaults\n"
           "  save FILE          save the ESC's settings to a setup file\n"
           "  load FILE          load a setup file into the ESC\n"
           "  motor-turn CODE    set the motor wind (CODE: half turns, 1 to 255)\n"
           "  monitor [--seconds N]\n"
           "                     the link poll's events, one JSON object per line\n"
           "  recommend          the boost recommendations for the ESC's firmware\n"
           "  firmware [FILE]    the offered firmware, or the update with FILE\n"
           "  help [COMMAND]     this help, or a command's (also: COMMAND --help)\n"
           "\n"
           "Messages of the window are lines on stderr beginning \"message: \", its questions\n"
           "lines beginning \"question: \".\n"
           "\n"
           "Exit status:\n"
           "  0  the command reached its success (read: \"Read OK\"; send: \"Send OK\"; ...)\n"
           "  1  it ended with a failure message, found no ESC, or was declined at a\n"
           "     question\n"
           "  2  usage error (unknown command or option, a value that is not offered), or a\n"
           "     setup file that load refuses\n";
}

std::optional<std::string> CommandHelp(const std::string& command)
{
    if (command == "send") {
        return "Usage: valkoran-cli [OPTIONS] send NAME=VALUE...\n\n"
               "Reads the ESC, puts the changes into its settings, sends them and prints the\n"
               "ESC document as read back. All or nothing: when one value is not offered by\n"
               "the attached ESC, nothing is sent (exit status 2).\n\n"
               "VALUE is the value's number (1 is the first), its label as listed (quoted when\n"
               "it has blanks), Custom:N for the Custom value with the number N, or for\n"
               "MotorRotation CW or CCW. An ESC offers the first values of each list, as many\n"
               "as its option count (\"options\" in the document of valkoran-cli read).\n\n"
               "Parameters and the values the Valkoran and Ampliora ESCs offer:\n\n" +
               SendParameters() +
               "\nExamples:\n"
               "  valkoran-cli send ABS=Custom:45 ThresholdVCellLiPoCutoff=6\n"
               "  valkoran-cli send 'Runningmode=Forward with reverse' MotorRotation=CCW\n";
    }
    for (const auto& [name, text] : CommandTexts())
        if (name == command) return text;
    return std::nullopt;
}

std::string VersionLine() { return std::string("valkoran-cli ") + VALKORAN_VERSION; }

} // namespace valkoran::cli
