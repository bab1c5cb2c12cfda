// Simulated ESC, device side of the serial command protocol.
//
// The device is a pure byte machine: the bytes the PC writes go in through
// receive(), the bytes the ESC would send back come out. It keeps partial
// frames between calls, so input may be split or merged arbitrarily.
//
// Framing, as the ESC sees it:
//   query       1 byte   [cmd]
//   set         2 bytes  [cmd, value]
//   custom set  4 bytes  [cmd, value, b0, b1] -- only for a parameter with a
//                        custom cell whose option count is its full list size
//                        (the list ending in "Custom") and value == count - 1
//   motor turn  3 bytes  [code, 0x55, 0xAA]   -- the frame right after 243
// A byte that starts no known frame is discarded without an answer.
//
// Resynchronisation: the PC purges its port before every command, so a frame
// that was cut short must not swallow the start of the next command. The
// device cannot see the purge; its owner calls resetInput() when the line has
// been quiet between two bytes of a frame (esc-sim does so after 30 ms of
// silence -- at 19200 baud a frame's bytes follow each other within a
// millisecond). A pending motor-turn step (after 243) survives a reset with
// nothing buffered, because the PC purges between the two steps; it is
// dropped together with a cut-short code frame.
//
// Link states the device moves through on its own: while it waits for the
// person at the ESC to confirm the PC link (probe answer 214), the neutral
// command [0] from the PC stands for that confirmation and the ESC becomes
// ready (213). In update mode [0] changes nothing.
#pragma once

#include "sim/Profile.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace escsim {

struct Faults {
    int stopAfter = -1;        // >= 0: after this many exchanges the ESC falls silent
    bool shortAnswers = false; // every answer loses its last byte
    bool garbage = false;      // every answer is replaced by pseudo-random bytes (same length)
    bool neverAck = false;     // set / custom set: status byte 0, value unchanged
    bool ackNoChange = false;  // set / custom set: status 3, but the value is not stored
    uint32_t garbageSeed = 0x5eed;  // the garbage depends only on seed, exchange number and byte index
};

// One completed request frame and what the device sent for it (possibly
// nothing). requestBytes is the frame's length on the wire.
struct Reply {
    size_t requestBytes = 0;
    std::vector<uint8_t> bytes;
};

class Device {
public:
    explicit Device(Profile p);

    Profile& profile() { return m_profile; }
    const Profile& profile() const { return m_profile; }

    Faults& faults() { return m_faults; }
    const Faults& faults() const { return m_faults; }

    // The ESC is off the line (unplugged from a bridge that stays attached):
    // everything the PC writes is lost, nothing is answered or counted, and a
    // partial frame or a pending motor-turn step is dropped. Unlike
    // Faults::stopAfter it can be switched on and off at any time.
    void setSilent(bool on);
    bool silent() const { return m_silent; }

    // Live telemetry: the temperature and motor-turn answers wander around
    // the profile's values, so consecutive answers always differ.
    // Temperature walks a triangle from temperatureC up to temperatureC + 6
    // and back, one degree per 217; motor turns step motorTurnRaw, +1,
    // motorTurnRaw, -1, ... per 244 (mirrored at the ends of the byte range).
    // A walk starts over from the profile value whenever that value changed
    // since the last answer, so the first answer after a change is exact.
    // The profile itself keeps the base values. Off by default.
    void setLiveTelemetry(bool on) { m_live = on; }
    bool liveTelemetry() const { return m_live; }

    // Feeds bytes as the PC wrote them; returns everything the device answers
    // to the frames completed by this input, concatenated.
    std::vector<uint8_t> receive(const uint8_t* data, size_t n);
    std::vector<uint8_t> receive(std::initializer_list<uint8_t> bytes);

    // Same, one entry per completed frame (also for frames left unanswered),
    // so a caller can pace each answer after its own request.
    std::vector<Reply> receiveFrames(const uint8_t* data, size_t n);

    // Drops a partial frame (see the framing note above).
    void resetInput();
    bool hasPartialFrame() const { return !m_pending.empty(); }

    // Frames the device took in, answered or silenced by a fault mode.
    // Bytes that start no known frame are not counted.
    size_t exchanges() const { return m_exchanges; }

    // Increases every time a set, custom set or motor-turn change actually
    // altered the stored values, cells or motor turns.
    uint64_t stateChanges() const { return m_stateChanges; }

private:
    // Number of bytes the frame in m_pending needs; 0 if its first byte
    // starts no frame.
    size_t frameLength() const;
    std::vector<uint8_t> answer(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> answerSet(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> answerMotorTurn(const std::vector<uint8_t>& frame);
    void applyFaults(std::vector<uint8_t>& out) const;
    uint8_t temperatureReading();
    uint8_t motorTurnReading();

    Profile m_profile;
    Faults m_faults;
    std::vector<uint8_t> m_pending;
    bool m_motorTurnArmed = false;
    size_t m_exchanges = 0;
    uint64_t m_stateChanges = 0;
    bool m_silent = false;
    bool m_live = false;
    // Live telemetry walks: step counters and the base each one started from.
    unsigned m_temperatureStep = 0;
    unsigned m_motorTurnStep = 0;
    uint8_t m_temperatureBase = 0;
    uint8_t m_motorTurnBase = 0;
};

// Block position written by a set command (1..16), or -1 if cmd is none.
int setPosition(uint8_t cmd);
// Custom cell (0..6) of the parameter at a block position, or -1.
int customCell(int position);
// Full list size of a parameter that has a custom cell (its last entry is
// "Custom"), or 0.
int customListSize(int position);

// Time the bytes take on the line: 10 bits per byte (start, 8 data, stop).
double wireSeconds(size_t bytesIn, size_t bytesOut, int baud = 19200);

}  // namespace escsim
