// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/QtBridgeSource.h"

#include <QSerialPortInfo>

namespace valkoran {

std::vector<Bridge> QtBridgeSource::bridges()
{
    std::vector<Bridge> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kCp210xVendorId) continue;
        Bridge b;
        b.vendorId = info.vendorIdentifier();
        b.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        // The serial number is shown and matched as text; keep it to what a bridge stores.
        b.serialNumber = info.serialNumber().left(62).toStdString();
        b.devicePath = info.systemLocation().toStdString();
        out.push_back(std::move(b));
    }
    return out;
}

} // namespace valkoran
