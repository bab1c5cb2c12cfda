// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the ESC's USB-serial bridge. The bridge is a CP210x; the program asks the
// bridge source what is attached and takes the device path of the last CP210x found.
// On Linux the system itself maps a bridge to its device node, so there is no
// registry lookup between the bridge's ids and its port.
#pragma once

#include "seams/BridgeSource.h"

#include <cstdint>
#include <string>

namespace valkoran {

inline constexpr uint16_t kCp210xVendorId = 0x10C4;
// The CP210x bridges among Silicon Labs' USB devices (the same list as the udev rule):
// CP2102/CP2109, CP2103 variant, CP2104 OEM, CP2105, CP2108, CP2102N variants.
inline constexpr uint16_t kCp210xProductIds[] = {0xEA60, 0xEA61, 0xEA63, 0xEA70, 0xEA71, 0xEA7A, 0xEA7B};
bool IsCp210x(uint16_t vendorId, uint16_t productId);

// Examines every attached bridge; the last CP210x with a device path decides, unless
// `answered` (the port on which an ESC or card last answered) is still among them:
// another Silicon Labs device plugged in later must not take the ESC's port. The port
// stays as it was when nothing is found (an unplugged bridge does not reset it).
// Returns the number of bridges examined.
size_t ScanEscDevices(BridgeSource& source, std::string& port, const std::string& answered = {});

} // namespace valkoran
