// SPDX-License-Identifier: GPL-3.0-or-later
// Where the Save Setup and Load Setup buttons get their file: the file dialogs in the
// window, a chooser of their own in tests (no modal dialog there).
#pragma once

#include <QString>

class QWidget;

namespace valkoran::app {

class SetupFileChooser {
public:
    virtual ~SetupFileChooser() = default;
    // The file to write the setup to, starting in `folder`; empty when cancelled.
    virtual QString SaveFileName(const QString& folder) = 0;
    // The setup file to load, starting in `folder`; empty when cancelled.
    virtual QString OpenFileName(const QString& folder) = 0;
};

// "Setups (*.json)" file dialogs owned by the main window.
class SetupFileDialogs final : public SetupFileChooser {
public:
    explicit SetupFileDialogs(QWidget* owner) : owner_(owner) {}
    QString SaveFileName(const QString& folder) override;
    QString OpenFileName(const QString& folder) override;

private:
    QWidget* owner_;
};

// The folder the dialogs open in while none was used yet: the user's data folder's
// valkoran/setups, made when it is missing.
QString DefaultSetupFolder();

} // namespace valkoran::app
