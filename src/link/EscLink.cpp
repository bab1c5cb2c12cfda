// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/EscLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace valkoran {

void EscLink::StopLinkTimer()
{
    m_bLinkTimerOn = false;
    if (timer_) timer_->stop();
}

void EscLink::StartLinkTimer()
{
    m_bLinkTimerOn = true;
    if (timer_) timer_->start(kLinkTimerPeriodMs);
}

bool EscLink::OpenEscPort(int readTimeoutMs, bool careful)
{
    port_.close();
    // Nothing discovered yet: there is no device to open.
    if (m_strComPort.empty()) return false;
    if (port_.open(m_strComPort, readTimeoutMs, careful)) {
        deniedTold_.clear();
        return true;
    }
    // A bridge this user may not use: said once per device, not on every tick of the poll.
    if (port_.lastOpenFailure() == OpenFailure::Denied && deniedTold_ != m_strComPort) {
        deniedTold_ = m_strComPort;
        if (onAccessDenied) onAccessDenied(m_strComPort);
    }
    return false;
}

std::string AccessDeniedText(const std::string& device)
{
    return "Cannot open " + device + ": permission denied.\n"
           "The ESC's USB bridge is attached, but this user may not use its port.\n\n"
           "To fix it, either:\n"
           "- install the valkoran package (its udev rule gives the person at the desktop the bridge), "
           "then unplug the bridge and plug it in again; or\n"
           "- add yourself to the dialout group (sudo usermod -aG dialout $USER), then log out and in again.";
}

bool EscLink::PurgeEscPort() { return port_.isOpen() && port_.purge(); }

bool EscLink::WriteEscBytes(const uint8_t* data, size_t count, size_t& written)
{
    written = 0;
    const bool ok = port_.isOpen() && port_.write(data, count, written) && written == count;
    Trace("WD", data, written);
    return ok;
}

bool EscLink::ReadEscBytes(uint8_t* buffer, size_t count, size_t& got, int waitUnit)
{
    got = 0;
    const bool ok = port_.isOpen() && port_.read(buffer, count, got, waitUnit);
    lastGot_ = got;
    Trace(ok ? "RD" : "RD(short)", buffer, got);
    return ok && got == count;
}

void EscLink::CloseEscPort() { port_.close(); }

namespace {
// The bytes of a named frame: code, payload, fixed tail.
std::vector<uint8_t> FrameOf(const Command& c, std::span<const uint8_t> payload)
{
    std::vector<uint8_t> frame;
    frame.reserve(1 + payload.size() + c.tailLength);
    frame.push_back(c.code);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.insert(frame.end(), c.tail.begin(), c.tail.begin() + c.tailLength);
    return frame;
}
} // namespace

bool EscLink::Exchange(const Command& c, std::span<const uint8_t> payload, uint8_t* answer, size_t count)
{
    const std::vector<uint8_t> frame = FrameOf(c, payload);
    return Exchange(frame.data(), frame.size(), answer, count, c.unit);
}

bool EscLink::Write(const Command& c, std::span<const uint8_t> payload)
{
    const std::vector<uint8_t> frame = FrameOf(c, payload);
    size_t written = 0;
    return WriteEscBytes(frame.data(), frame.size(), written);
}

bool EscLink::Exchange(const uint8_t* frame, size_t frameLength, uint8_t* answer, size_t count, int waitUnit)
{
    std::memset(answer, 0, count);
    if (!port_.isOpen()) return false;
    PurgeEscPort();
    size_t written = 0;
    if (!WriteEscBytes(frame, frameLength, written)) return false;
    size_t got = 0;
    return ReadEscBytes(answer, count, got, waitUnit);
}

bool EscLink::Ask(const Command& c, uint8_t* answer, const Plausible& plausible)
{
    heard_ = false;
    for (int attempt = 0; attempt < kAnswerAttempts && port_.isOpen(); ++attempt) {
        lastGot_ = 0;
        const bool whole = Exchange(c, answer);
        heard_ = lastGot_ > 0;
        if (whole && (!plausible || plausible(answer, c.answer))) return true;
    }
    std::memset(answer, 0, c.answer);
    return false;
}

bool EscLink::AskAgreed(const Command& c, uint8_t* answer, const Plausible& plausible)
{
    std::vector<uint8_t> previous;
    std::vector<uint8_t> now(c.answer);
    heard_ = false;
    for (int attempt = 0; attempt < kAgreeAttempts && port_.isOpen(); ++attempt) {
        lastGot_ = 0;
        const bool whole = Exchange(c, now.data());
        heard_ = lastGot_ > 0;
        const bool good = whole && (!plausible || plausible(now.data(), c.answer));
        if (!good) {
            previous.clear();
            continue;
        }
        if (previous == now) {
            std::copy(now.begin(), now.end(), answer);
            return true;
        }
        previous = now;
    }
    std::memset(answer, 0, c.answer);
    return false;
}

void EscLink::Trace(const char* tag, const uint8_t* data, size_t count)
{
    if (!trace) return;
    std::string line = tag;
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        line += hex;
    }
    trace(line);
}

} // namespace valkoran
