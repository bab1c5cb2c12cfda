// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware choosers as the window shows them: "Select Firmware" and
// "Select Esc Type", modal dialogs over the catalogue's models.
#pragma once

#include "firmware/Update.h"

class QWidget;

namespace valkoran::app {

class DialogChooser final : public FirmwareChooser {
public:
    explicit DialogChooser(QWidget* owner) : owner_(owner) {}
    bool ChooseFirmware(CFirmwareListDlg& list) override;
    void ChooseEscType(CEscType& type) override;

private:
    QWidget* owner_;
};

} // namespace valkoran::app
