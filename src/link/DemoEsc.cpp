// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/DemoEsc.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace valkoran {

bool DemoEsc::start(const std::string& profile, const QStringList& extra)
{
    if (!dir_.isValid()) return false;
    const QString link = dir_.filePath("esc");
    // The simulator sits beside the executable, in a build tree and when installed alike;
    // else it is looked up on the PATH.
    const QString beside = QCoreApplication::applicationDirPath() + "/esc-sim";
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStandardPaths::findExecutable("esc-sim");
    if (program.isEmpty()) return false;
    process_.setProgram(program);
    process_.setArguments(QStringList{"--link", link, "--profile", QString::fromStdString(profile)} + extra);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    // The link appears once the simulator's pseudo-terminal is ready.
    QDeadlineTimer deadline(5000);
    while (!QFileInfo::exists(link)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
        QThread::msleep(10);
    }
    link_ = link.toStdString();
    return true;
}

DemoEsc::~DemoEsc()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
}

} // namespace valkoran
