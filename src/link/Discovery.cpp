// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Discovery.h"

namespace valkoran {

size_t ScanEscDevices(BridgeSource& source, std::string& port)
{
    const std::vector<Bridge> found = source.bridges();
    for (const Bridge& b : found)
        if (b.vendorId == kCp210xVendorId && !b.devicePath.empty()) port = b.devicePath;
    return found.size();
}

} // namespace valkoran
