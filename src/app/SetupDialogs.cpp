// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SetupDialogs.h"
#include "store/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace valkoran::app {

namespace {
const char* const kFilter = "Setups (*.json)";
}

QString SetupFileDialogs::SaveFileName(const QString& folder)
{
    QString file = QFileDialog::getSaveFileName(owner_, "Save Setup", folder, kFilter);
    // A name typed without its extension still makes a setup the load dialog shows.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty()) file += ".json";
    return file;
}

QString SetupFileDialogs::OpenFileName(const QString& folder)
{
    return QFileDialog::getOpenFileName(owner_, "Load Setup", folder, kFilter);
}

QString DefaultSetupFolder() { return SetupsFolder(); }

} // namespace valkoran::app
