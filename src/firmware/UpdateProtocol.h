// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of a firmware update as the PC speaks them: the ESC's boot loader and
// completion commands, and the program card's. Each entry names its bytes, the length
// of the answer the PC reads and the wait unit of that read (the read waits at most
// twice the unit, in ms), as the ESC's settings commands in link/Protocol.h; the
// model codes the boot loader reports and the identity carries are in firmware/ModelCodes.h.
#pragma once

#include "link/Protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace valkoran {

namespace fw {
// ESC boot loader. Lock and unlock answer [FD, 07|0E, 55, AA, status].
inline constexpr uint8_t kModeAccepted = 3;                   // lock, unlock, identity writes
inline constexpr size_t kModeStatus = 4;
inline constexpr Command StartUpdate{0xDC, 2, 1000};          // answer ignored
inline constexpr Command Lock{0xFD, 5, 1000, {0x07, 0x55, 0xAA}, 3};
inline constexpr Command Unlock{0xFD, 5, 1000, {0x0E, 0x55, 0xAA}, 3};
inline constexpr int kLockAttempts = 3;
inline constexpr int kUnlockAttempts = 3;
inline constexpr Command ModelQuery{0xD6, 2, 1000};           // byte 1 = the ESC's model code
inline constexpr Command EndTransfer{0xDD, 0, 1000};          // no answer
inline constexpr int kRecordUnit = 1000;                      // heads and tails
inline constexpr uint8_t kRecordAccepted = 0x11;

// Completion after the restart.
inline constexpr Command WakeFirst{0xFA, 3, 100};             // bytes 1-2: D5 41 running, D6 41 wants 00
inline constexpr Command WakeSecond{0xF9, 3, 100};
inline constexpr Command WakeNeutral{0x00, 2, 100};
inline constexpr uint8_t kWakeReady = 0xD5;
inline constexpr uint8_t kWakeAsks = 0xD6;
inline constexpr uint8_t kWakeMark = 0x41;
inline constexpr Command UpdateChecksum{0xD0, 3, 1000};       // bytes 1-2: the checksum of the image held

// Identity writes: F1 code lot1 lot2 [55 AA], F2 + 8 name bytes [55 AA]. The answer
// repeats the payload and ends with the status; a shifted answer has one byte more
// in front.
inline constexpr Command WriteModelLong{0xF1, 7, 50, {0x55, 0xAA}, 2};
inline constexpr Command WriteModelShort{0xF1, 5, 50};
inline constexpr Command WriteNameLong{0xF2, 12, 100, {0x55, 0xAA}, 2};
inline constexpr Command WriteNameShort{0xF2, 10, 100};
inline constexpr std::array<char, 8> kFamilyName{'V', 'a', 'l', 'k', 'o', 'r', 'a', 'n'};
// The motor-turn setting of a hybrid ESC's factory settings (hex 13 = 19 half turns):
// F3 13 55 AA, answered [F3, 13, status, .., status].
inline constexpr uint8_t kFactoryTurnsCode = 0x13;
inline constexpr Command FactoryTurns{0xF3, 5, 50, {kFactoryTurnsCode, 0x55, 0xAA}, 3};
inline constexpr int kFactoryTurnAttempts = 5;
} // namespace fw

namespace card {
// Every answer of the card is [command, 09] unless noted.
inline constexpr uint8_t kAck = 0x09;
inline constexpr Command Ready{0xFB, 2, 1000};
inline constexpr Command EscCheck{0xFA, 2, 100};   // byte 1 = D6 when an ESC sits behind the card
inline constexpr uint8_t kEscBehind = 0xD6;
inline constexpr Command Start{0xDF, 2, 1000};
inline constexpr Command Step{0xCF, 2, 10};
inline constexpr size_t kFirstDataAnswer = 1;       // the first data byte's echo
// The second data byte: [second, 09, pair number high, low, first, second].
inline constexpr size_t kSecondDataAnswer = 6;
inline constexpr int kDataUnit = 10;
// A byte that is no card command: it closes a step the card still waits on.
inline constexpr uint8_t kFiller = 0x00;
inline constexpr Command GroupEnd{0xFD, 2, 10};
inline constexpr Command Finish{0x0E, 2, 10};
inline constexpr int kSettleUnit = 1000;            // the read after the last group
} // namespace card

} // namespace valkoran
