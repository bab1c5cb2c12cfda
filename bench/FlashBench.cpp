// SPDX-License-Identifier: GPL-3.0-or-later
// Times a whole ESC firmware update of a 120-record image against esc-sim in paced
// mode and sets it against the lower bound: every byte both ways at 19200 baud, the
// simulator's latency once per answered frame, and the waits the update itself
// prescribes (the ESC's restart, the checksum pauses, the identity pauses).
//
//   flash-bench [--latency MS]
#include "CountingPort.h"
#include "firmware/ModelCodes.h"
#include "firmware/Transfer.h"
#include "link/EscSession.h"
#include "link/QtSerialPort.h"
#include "sim/Package.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <string>

using namespace valkoran;

namespace {

// The system clock, adding up the waits the procedure asks for.
class CountingClock final : public Clock {
public:
    int64_t nowMs() const override { return clock.nowMs(); }
    void sleepMs(int ms) override
    {
        slept += ms;
        clock.sleepMs(ms);
    }
    SystemClock clock;
    int64_t slept = 0;
};

class QuietHost final : public Host {
public:
    MessageAnswer message(const std::string& text, const std::string&, MessageIcon, MessageButtons) override
    {
        last = text;
        return MessageAnswer::Ok;
    }
    std::string last;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double latencyMs = argc == 3 && std::string(argv[1]) == "--latency" ? std::stod(argv[2]) : 2.0;

    QTemporaryDir dir;
    const QString link = dir.filePath("esc");
    QProcess sim;
    sim.start(ESC_SIM, {"--link", link, "--paced", "--latency", QString::number(latencyMs), "--probe", "update"});
    if (!sim.waitForStarted(5000)) return 1;
    for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i) QThread::msleep(10);

    const auto image = escsim::makeImage({"MOD1 V2.40", 120, 23, 7});
    QuietHost host;
    const EscPackage package = ParseEscPackage(escsim::packageText(image), host);
    if (!package.ok || package.records != 120) {
        std::fprintf(stderr, "flash-bench: the test package did not parse (%d records)\n", package.records);
        return 1;
    }

    escsim::Device shadow(*escsim::profileByName("pro"));
    shadow.profile().probe = escsim::ProbeAnswer::UpdateMode;
    QtSerialPort serial;
    bench::CountingPort port(serial, shadow);
    CountingClock clock;
    EscSession esc(port, host);
    esc.link.m_strComPort = link.toStdString();
    EscTransfer transfer(esc, host, clock);

    const auto start = std::chrono::steady_clock::now();
    esc.link.OpenEscPort(kUpdateReadTimeoutMs);
    transfer.EnterUpdateMode();
    const bool accepted = transfer.QueryModel([](uint8_t code) { return code == Byte(ModelCode::Pro); });
    const bool done = accepted && transfer.TransferImage(package, "p-mod1 V2.40.spg");
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!done || host.last != "Download Success") {
        std::fprintf(stderr, "flash-bench: the update did not succeed (%s)\n", host.last.c_str());
        return 1;
    }
    const double wireMs = escsim::wireSeconds(port.bytesOut, port.bytesIn) * 1000.0;
    const double bound = wireMs + latencyMs * double(port.answers) + double(clock.slept);
    std::printf("paced esc-sim, 19200 baud, %.1f ms latency per answer; 120-record image\n", latencyMs);
    std::printf("bytes out %zu, bytes in %zu, answers %zu\n", port.bytesOut, port.bytesIn, port.answers);
    std::printf("wire %.0f ms + latency %.0f ms + prescribed waits %lld ms = bound %.0f ms\n", wireMs,
                latencyMs * double(port.answers), static_cast<long long>(clock.slept), bound);
    std::printf("wall %.0f ms, ratio %.3f\n", wallMs, wallMs / bound);
    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
