// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/Discovery.h"

namespace valkoran {

bool IsCp210x(uint16_t vendorId, uint16_t productId)
{
    if (vendorId != kCp210xVendorId) return false;
    for (uint16_t id : kCp210xProductIds)
        if (id == productId) return true;
    return false;
}

size_t ScanEscDevices(BridgeSource& source, std::string& port, const std::string& answered)
{
    const std::vector<Bridge> found = source.bridges();
    std::string last;
    for (const Bridge& b : found) {
        if (!IsCp210x(b.vendorId, b.productId) || b.devicePath.empty()) continue;
        if (!answered.empty() && b.devicePath == answered) {
            port = answered;
            return found.size();
        }
        last = b.devicePath;
    }
    if (!last.empty()) port = last;
    return found.size();
}

} // namespace valkoran
