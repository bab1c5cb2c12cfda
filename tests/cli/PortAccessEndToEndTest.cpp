// SPDX-License-Identifier: GPL-3.0-or-later
// valkoran-cli with a bridge whose port this user may not open: one message with the
// device and the fix, for a single operation and for the poll alike. As root the
// command runs without the capabilities that bypass file modes (setpriv), so the
// node's mode 000 binds it as it binds anyone else.
#include "support/PtyDevice.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct CliResult {
    int exit = -1;
    QString err;
};

class DeniedPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(device_.path().empty());
        ASSERT_EQ(::chmod(device_.path().c_str(), 0), 0);
        if (::geteuid() == 0) {
            setpriv_ = QStandardPaths::findExecutable("setpriv");
            if (setpriv_.isEmpty()) GTEST_SKIP() << "running as root without setpriv (util-linux)";
        }
    }

    CliResult Cli(const QStringList& args)
    {
        QStringList command{VALKORAN_CLI, "--port", QString::fromStdString(device_.path())};
        command += args;
        if (!setpriv_.isEmpty())
            command = QStringList{"--bounding-set=-dac_override,-dac_read_search",
                                  "--inh-caps=-dac_override,-dac_read_search"} + command;
        QProcess cli;
        cli.start(setpriv_.isEmpty() ? command.takeFirst() : setpriv_, command);
        EXPECT_TRUE(cli.waitForFinished(30000));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
    }

    valkoran::test::PtyDevice device_;
    QString setpriv_;
};

} // namespace

TEST_F(DeniedPort, EachCommandSaysItOnceWithTheFix)
{
    const QString told = "Cannot open " + QString::fromStdString(device_.path()) + ": permission denied.";
    struct Case {
        const char* what;
        QStringList args;
        int exit;
    };
    const Case cases[] = {
        {"a read", {"read"}, 1},
        {"the poll over four ticks", {"monitor", "--seconds", "2"}, 0},
    };
    for (const Case& c : cases) {
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.count(told), 1) << c.what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usermod -aG dialout")) << c.what;
        EXPECT_FALSE(r.err.contains("Please connect")) << c.what << ": no ESC message for a port never opened";
    }
}
