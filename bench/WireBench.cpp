// SPDX-License-Identifier: GPL-3.0-or-later
// Times the settings read and send against esc-sim in paced mode (every answer
// delayed by its wire time at 19200 baud plus a fixed latency) and sets each
// against the lower bound the wire itself allows: all bytes both ways at
// 19200 baud plus the simulator's latency once per answered frame. A ratio
// near 1.00 means the program adds no wait the device does not need.
//
//   wire-bench [--latency MS] [--rounds N]
#include "link/EscSession.h"
#include "link/QtSerialPort.h"
#include "settings/Catalogue.h"
#include "sim/Device.h"
#include "CountingPort.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace valkoran;

namespace {

class QuietHost final : public Host {
public:
    MessageAnswer message(const std::string& text, const std::string&, MessageIcon, MessageButtons) override
    {
        last = text;
        return MessageAnswer::Ok;
    }
    std::string last;
};

struct Figures {
    std::vector<double> wallMs;
    double boundMs = 0;
    size_t exchanges = 0, bytes = 0;
};

void Report(const char* name, Figures& f)
{
    std::sort(f.wallMs.begin(), f.wallMs.end());
    const double median = f.wallMs[f.wallMs.size() / 2];
    std::printf("%-6s %9zu %7zu %11.1f %9.1f %9.1f %9.1f %7.3f\n", name, f.exchanges, f.bytes, f.boundMs,
                f.wallMs.front(), median, f.wallMs.back(), median / f.boundMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double latencyMs = 2.0;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--latency") latencyMs = std::stod(argv[i + 1]);
        else if (a == "--rounds") rounds = std::max(1, std::stoi(argv[i + 1]));
    }

    QTemporaryDir dir;
    const QString link = dir.filePath("esc");
    QProcess sim;
    sim.start(ESC_SIM, {"--link", link, "--paced", "--latency", QString::number(latencyMs)});
    if (!sim.waitForStarted(5000)) return 1;
    for (int i = 0; i < 500 && !QFileInfo::exists(link); ++i) QThread::msleep(10);

    escsim::Device shadow(*escsim::profileByName("pro"));
    QtSerialPort serial;
    bench::CountingPort port(serial, shadow);
    QuietHost host;
    EscSession esc(port, host);
    esc.link.m_strComPort = link.toStdString();

    auto measure = [&](Figures& f, auto&& operation, const char* success) {
        port.bytesOut = port.bytesIn = port.answers = 0;
        const auto start = std::chrono::steady_clock::now();
        operation();
        const auto end = std::chrono::steady_clock::now();
        if (host.last != success) {
            std::fprintf(stderr, "wire-bench: expected \"%s\", got \"%s\"\n", success, host.last.c_str());
            std::exit(1);
        }
        f.wallMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        const size_t bytes = port.bytesOut + port.bytesIn;
        f.bytes = bytes;
        f.exchanges = port.answers;
        f.boundMs = escsim::wireSeconds(port.bytesOut, port.bytesIn) * 1000.0 + latencyMs * double(port.answers);
    };

    Figures read, send;
    for (int r = 0; r < rounds; ++r) {
        measure(read, [&] { esc.ReadEscSettings(); }, kReadOk);
        // Change a few values each round so the ESC really takes new ones.
        esc.settings.setSlot(ABS, r % 2 ? 12 : 3);
        esc.settings.setSlot(QLR3, 1 + r % 9);
        esc.settings.MotorRotation = r % 2;
        measure(send, [&] { esc.SendEscSettings(); }, kSendOk);
    }

    std::printf("paced esc-sim, 19200 baud, %.1f ms latency per answer, %d rounds\n", latencyMs, rounds);
    std::printf("%-6s %9s %7s %11s %9s %9s %9s %7s\n", "op", "exchanges", "bytes", "bound(ms)", "min(ms)",
                "median", "max(ms)", "ratio");
    Report("read", read);
    Report("send", send);

    sim.terminate();
    sim.waitForFinished(2000);
    return 0;
}
