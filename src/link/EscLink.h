// SPDX-License-Identifier: GPL-3.0-or-later
// The port side of every ESC operation: the device path, the link timer, and the
// purge-write-read exchange over the serial seam.
#pragma once

#include "link/Protocol.h"
#include "seams/LinkTimer.h"
#include "seams/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace valkoran {

// A query whose answer did not arrive whole, or arrived but cannot be right, is asked
// again this many times in all before the procedure gives up.
inline constexpr int kAnswerAttempts = 3;
// A block that is written back into the ESC later is asked until two answers in a row
// agree, at most this many times: one lost or garbled answer anywhere still leaves two
// sound ones in a row.
inline constexpr int kAgreeAttempts = 4;

// Whether an answer that arrived whole can be right; empty accepts every answer.
using Plausible = std::function<bool(const uint8_t* answer, size_t length)>;

// Driver-level read time-outs by operation.
inline constexpr int kPollReadTimeoutMs = 1500;
inline constexpr int kOperationReadTimeoutMs = 10000;
inline constexpr int kUpdateReadTimeoutMs = 15000;

class EscLink {
public:
    explicit EscLink(SerialPort& port, LinkTimer* timer = nullptr) : port_(port), timer_(timer) {}

    // The bridge's device path (/dev/ttyUSB0, a pseudo-terminal, ...). Empty until
    // discovery finds a bridge; never emptied afterwards.
    std::string m_strComPort;
    // The device path on which an ESC or a program card last answered the poll:
    // discovery keeps to it while that bridge is attached.
    std::string m_strAnsweredPort;
    bool m_bLinkTimerOn = false;

    void StopLinkTimer();
    void StartLinkTimer();
    void setTimer(LinkTimer* timer) { timer_ = timer; }

    // Opens and configures the port for one operation; false when the port could
    // not be had (no bridge yet, unplugged, in use).
    bool OpenEscPort(int readTimeoutMs, bool careful = false);
    bool IsOpen() const { return port_.isOpen(); }
    bool Configured() const { return port_.configured(); }
    bool PurgeEscPort();
    bool WriteEscBytes(const uint8_t* data, size_t count, size_t& written);
    bool ReadEscBytes(uint8_t* buffer, size_t count, size_t& got, int waitUnit);
    void CloseEscPort();

    // Purge, write the frame, then read `count` bytes into a zero-filled `answer`.
    // True only when the write went out whole and the whole answer arrived.
    bool Exchange(const uint8_t* frame, size_t frameLength, uint8_t* answer, size_t count, int waitUnit);
    bool Exchange(std::initializer_list<uint8_t> frame, uint8_t* answer, size_t count, int waitUnit)
    {
        return Exchange(frame.begin(), frame.size(), answer, count, waitUnit);
    }

    // The named frame `c` (link/Protocol.h, firmware/UpdateProtocol.h): purge, write its
    // code, `payload` and its fixed tail, then read its answer (c.answer bytes, or
    // `count` where the caller reads another length) with its wait unit. True only when
    // the write went out whole and the whole answer arrived.
    bool Exchange(const Command& c, uint8_t* answer) { return Exchange(c, {}, answer, c.answer); }
    bool Exchange(const Command& c, uint8_t* answer, size_t count) { return Exchange(c, {}, answer, count); }
    bool Exchange(const Command& c, std::span<const uint8_t> payload, uint8_t* answer)
    {
        return Exchange(c, payload, answer, c.answer);
    }
    bool Exchange(const Command& c, std::span<const uint8_t> payload, uint8_t* answer, size_t count);
    // Writes the named frame (code, payload, fixed tail) without a purge and without
    // reading an answer: the frames the ESC does not answer, or whose answer is not
    // waited for.
    bool Write(const Command& c, std::span<const uint8_t> payload = {});

    // One query (a one-byte frame) asked until its whole answer arrived and `plausible`
    // accepts it, at most kAnswerAttempts times. On failure the buffer holds zeros.
    bool Ask(const Command& c, uint8_t* answer, const Plausible& plausible = {});
    // The same for a block that the program writes back into the ESC: the answer counts
    // only when two whole, plausible answers in a row are equal byte for byte, which
    // catches a garbled block that still looks like one.
    bool AskAgreed(const Command& c, uint8_t* answer, const Plausible& plausible = {});
    // Whether any byte came back to the last attempt of the last Ask or AskAgreed: tells
    // an ESC that fell silent from one that answers in a form the caller cannot use.
    bool heardLastAsk() const { return heard_; }

    // Byte-level trace of every write and read ("WD" / "RD" lines), when set.
    std::function<void(const std::string&)> trace;
    // Called once when the port exists but this user may not open it, with the
    // device path; again only after an open succeeded or for another device.
    std::function<void(const std::string&)> onAccessDenied;

private:
    void Trace(const char* tag, const uint8_t* data, size_t count);

    SerialPort& port_;
    LinkTimer* timer_;
    std::string deniedTold_;
    size_t lastGot_ = 0;
    bool heard_ = false;
};

// What the person is told when the bridge's port is not theirs to open, with the fix.
std::string AccessDeniedText(const std::string& device);

} // namespace valkoran
