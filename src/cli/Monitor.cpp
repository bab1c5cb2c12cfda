// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Monitor.h"

#include "cli/EscDocument.h"
#include "link/LinkMonitor.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

namespace valkoran::cli {
namespace {

// Ctrl-C ends the monitor between ticks, so a demo simulator is stopped with it.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// The link timer on a terminal: a flag the poll loop looks at.
class LoopTimer final : public LinkTimer {
public:
    void start(int) override { running = true; }
    void stop() override { running = false; }
    bool running = false;
};

std::string IdentityFields(const EscSettings& s)
{
    return ", \"model\": " + JsonString(s.EscModel) + ", \"firmware_version\": " + JsonString(s.EscFirmwareversion) +
           ", \"model_class\": " + std::to_string(s.ModelClass);
}

// The JSON line of an event, or "" for events the terminal does not show.
std::string EventLine(LinkEvent e, const EscSession& esc)
{
    const auto line = [](const char* name, const std::string& rest = {}) {
        return "{\"event\": \"" + std::string(name) + "\"" + rest + "}";
    };
    const LinkState& st = esc.state;
    switch (e) {
    case LinkEvent::Searching: return line("searching");
    case LinkEvent::Identified: return line("identified", IdentityFields(esc.settings));
    case LinkEvent::Shown: return line("shown", IdentityFields(esc.settings));
    case LinkEvent::Telemetry:
        return line("telemetry", ", \"temperature\": " + JsonString(esc.identity.TemperatureText) +
                                     ", \"motor_turn\": " + JsonString(esc.identity.MotorTurnText));
    case LinkEvent::Absent: return line("absent");
    case LinkEvent::Present: return line("present");
    case LinkEvent::Lost: return line("lost");
    case LinkEvent::Asked: return line("ask", std::string(", \"answer\": \"") + (st.m_nLinkState == LinkPhase::ConnectYes ? "yes" : "no") + "\"");
    case LinkEvent::Declined: return line("declined");
    case LinkEvent::UpdateMode:
        if (st.m_nUpdateTarget == UpdateTarget::Card)
            return line("update_mode", ", \"target\": \"card\", \"card\": " + JsonString(st.m_nCardKind == CardKind::Lcd ? "LCD" : "LED"));
        return line("update_mode", ", \"target\": \"esc\"");
    case LinkEvent::HidePages:
    case LinkEvent::Relayout: return {};
    }
    return {};
}

} // namespace

void PrintPorts(BridgeSource& bridges)
{
    for (const Bridge& b : bridges.bridges()) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", b.vendorId, b.productId);
        std::cout << b.devicePath << " " << ids << " " << b.serialNumber << "\n";
    }
    std::cout << std::flush;
}

int RunMonitor(EscSession& esc, BridgeSource& bridges, Host& host, double seconds)
{
    using Clock = std::chrono::steady_clock;
    SystemClock clock;
    LinkMonitor monitor(esc, bridges, clock, host);
    bool updateMode = false;
    monitor.onEvent = [&](LinkEvent e) {
        const std::string text = EventLine(e, esc);
        if (!text.empty()) std::cout << text << std::endl;
        if (e == LinkEvent::UpdateMode) updateMode = true;
    };

    LoopTimer timer;
    esc.link.setTimer(&timer);
    esc.link.StartLinkTimer();

    const auto start = Clock::now();
    const auto end = seconds < 0 ? Clock::time_point::max() : start + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    auto next = start;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    while (Clock::now() < end && !g_interrupted) {
        if (timer.running) monitor.PollEscLink();
        // The poll stops in update mode, and so does the monitor.
        if (updateMode) break;
        // Ticks every 500 ms from the start; a long tick is not caught up.
        next = std::max(next + std::chrono::milliseconds(kLinkTimerPeriodMs), Clock::now());
        while (Clock::now() < std::min(next, end) && !g_interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    esc.link.setTimer(nullptr);
    return 0;
}

} // namespace valkoran::cli
