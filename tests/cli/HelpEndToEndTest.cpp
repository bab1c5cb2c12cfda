// SPDX-License-Identifier: GPL-3.0-or-later
// What valkoran-cli tells a person without an ESC (--version, help, COMMAND --help), and
// what it tells when a value of `send` is not offered.
#include "cli/CliAgainstSim.h"

#include "settings/Catalogue.h"

#include <QRegularExpression>

namespace valkoran::clitest {
namespace {

CliRun RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CliHelp, VersionIsTheProjectVersion)
{
    CliRun r = RunProgram(VALKORAN_CLI, {"--version"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, QString("valkoran-cli %1\n").arg(VALKORAN_VERSION));
#ifdef VALKORAN_WINDOW
    r = RunProgram(VALKORAN_WINDOW, {"--version"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString("valkoran %1\n").arg(VALKORAN_VERSION));
#endif
}

// Every way of asking for help answers on stdout with exit status 0 and needs no ESC;
// a help for no command is a usage error.
TEST(CliHelp, WaysOfAsking)
{
    const CliRun main = RunProgram(VALKORAN_CLI, {"--help"});
    EXPECT_EQ(main.exit, 0);
    EXPECT_TRUE(main.out.startsWith("Usage: valkoran-cli [OPTIONS] COMMAND")) << main.out.toStdString();
    EXPECT_EQ(RunProgram(VALKORAN_CLI, {"help"}).out, main.out);

    const char* commands[] = {"ports", "read", "send", "defaults", "save", "load", "motor-turn",
                              "monitor", "recommend", "firmware", "help"};
    for (const char* command : commands) {
        EXPECT_TRUE(main.out.contains(QString("\n  %1").arg(command))) << command << " missing from --help";
        const CliRun help = RunProgram(VALKORAN_CLI, {"help", command});
        EXPECT_EQ(help.exit, 0) << command;
        EXPECT_TRUE(help.out.startsWith(QString("Usage: valkoran-cli [OPTIONS] %1").arg(command)) ||
                    help.out.startsWith(QString("Usage: valkoran-cli %1").arg(command)))
            << help.out.toStdString();
        // The command's own --help, even with a port that does not exist: no ESC is asked.
        const CliRun dashed = RunProgram(VALKORAN_CLI, {"--port", "/nonexistent/tty", command, "--help"});
        EXPECT_EQ(dashed.exit, 0) << command << dashed.err.toStdString();
        EXPECT_EQ(dashed.out, help.out) << command;
    }
    for (const QStringList& wrong : {QStringList{"help", "frobnicate"}, QStringList{"help", "send", "read"}}) {
        const CliRun r = RunProgram(VALKORAN_CLI, wrong);
        EXPECT_EQ(r.exit, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
}

// The help of send lists each of the 14 parameters with all of its values, numbered as
// send takes them, and the Custom numbers; for the hybrid boost ESCs their own labels.
TEST(CliHelp, SendListsParametersValuesAndCustomNumbers)
{
    const CliRun r = RunProgram(VALKORAN_CLI, {"help", "send"});
    ASSERT_EQ(r.exit, 0);
    const QString& help = r.out;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const QString name = QString::fromStdString(std::string(FieldName(slot)));
        const int at = help.indexOf(QRegularExpression("^" + name + " \\(", QRegularExpression::MultilineOption));
        ASSERT_GE(at, 0) << name.toStdString();
        // The block of this parameter: up to the next line that starts without indent.
        const int end = help.indexOf(QRegularExpression("\n\\S"), at + 1);
        const QString block = help.mid(at, end - at).simplified();
        for (int modelClass : {0, kHybridClass}) {
            for (int i = 1; i <= ListSize(slot); ++i) {
                const QString value = QString("%1: %2").arg(i).arg(QString::fromStdString(ValueLabel(slot, i, modelClass)));
                EXPECT_TRUE(block.contains(value)) << name.toStdString() << " lacks " << value.toStdString();
            }
            EXPECT_FALSE(block.contains(QString("%1: ").arg(ListSize(slot) + 1))) << name.toStdString();
            const auto numbers = CustomNumbers(slot, modelClass);
            if (CustomIndex(slot) != 0) {
                ASSERT_FALSE(numbers.empty());
                const QString range = QString("Custom:N with N from %1 to %2").arg(numbers.front()).arg(numbers.back());
                EXPECT_TRUE(block.contains(range)) << name.toStdString() << " lacks " << range.toStdString();
            } else {
                EXPECT_FALSE(block.contains("Custom")) << name.toStdString();
            }
        }
    }
    EXPECT_TRUE(help.contains("\nMotorRotation\n    CW, CCW"));
}

// A refused value says what the attached ESC offers instead; nothing reaches the ESC.
TEST_F(CliAgainstSim, RefusalsSayWhatIsOffered)
{
    Start();
    const QJsonObject initial = DeviceState();
    ASSERT_FALSE(initial.isEmpty());
    struct Case {
        const char* argument;
        const char* says;
    } cases[] = {
        {"ABS=Custom:999", "Custom number '999' is not offered for ABS; this ESC offers 0 to 100 (%)"},
        {"BoostStartRPM=Custom:1500",
         "Custom number '1500' is not offered for BoostStartRPM; this ESC offers 1000 to 15000 in steps of 1000 (RPM)"},
        {"ABS=fast", "'fast' is no value of ABS; this ESC offers 1: 8%, 2: 10%, 3: 20%,"},
        {"Runningmode=5",
         "this ESC offers 4 values for Runningmode, not 5: 1: Forward With Brake 'No Reverse', 2: Forward / Reverse "
         "With Brake, 3: Forward with reverse, 4: Forward with reverse after 'Full Stop'\n"},
        {"QLR3=Custom:3", "QLR3 has no Custom value; it offers 1: Level 1,"},
        {"Speed=3", "unknown parameter 'Speed' (valkoran-cli help send lists the parameters)"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli({"send", c.argument});
        EXPECT_EQ(r.exit, 2) << c.argument;
        EXPECT_TRUE(r.err.contains(QString("valkoran-cli: ") + c.says)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
    EXPECT_EQ(DeviceState(), initial) << "no value reached the ESC";
}

// The stock ESC offers fewer timing values than the list has, and so no Custom one.
TEST_F(CliAgainstSim, CustomBeyondTheOfferedValuesIsRefused)
{
    Start({"--profile", "stock"});
    const CliRun r = Cli({"send", "TPX3=Custom:30"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains("valkoran-cli: this ESC offers no Custom value for TPX3; it offers 1: 0, 2: 3.75,"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("9: Custom")) << r.err.toStdString();
}

} // namespace
} // namespace valkoran::clitest
