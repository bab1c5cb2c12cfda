// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FirmwareDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace valkoran::app {
namespace {

// A small modal dialog: a caption line, one drop-down list, OK and Cancel.
struct ChoiceDialog {
    ChoiceDialog(QWidget* owner, const QString& title, const QString& prompt) : dialog(owner)
    {
        dialog.setWindowTitle(title);
        dialog.setMinimumWidth(420);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(prompt));
        combo = new QComboBox;
        layout->addWidget(combo);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    }
    QDialog dialog;
    QComboBox* combo;
    QDialogButtonBox* buttons;
};

} // namespace

bool DialogChooser::ChooseFirmware(CFirmwareListDlg& list)
{
    if (!list.Open()) return false;
    ChoiceDialog d(owner_, "Select Firmware", "Firmware for this device:");
    for (const auto& entry : list.Entries()) d.combo->addItem(QString::fromStdString(entry));
    d.combo->setCurrentIndex(list.CurrentIndex());
    QObject::connect(d.combo, &QComboBox::currentIndexChanged, &d.dialog, [&list](int i) { list.Select(i); });
    // OK closes only with a choice; the model says so otherwise and the list stays.
    QObject::connect(d.buttons, &QDialogButtonBox::accepted, &d.dialog, [&] {
        if (list.Ok()) d.dialog.accept();
    });
    if (d.dialog.exec() == QDialog::Accepted) return true;
    list.Cancel();
    return false;
}

void DialogChooser::ChooseEscType(CEscType& type)
{
    type.Open();
    ChoiceDialog d(owner_, "Select Esc Type", "This ESC does not tell its model. Which one is it?");
    for (const auto& entry : type.Entries()) d.combo->addItem(QString::fromStdString(entry));
    d.combo->setCurrentIndex(type.CurrentIndex());
    QObject::connect(d.combo, &QComboBox::currentIndexChanged, &d.dialog, [&type](int i) { type.Select(i); });
    QObject::connect(d.buttons, &QDialogButtonBox::accepted, &d.dialog, &QDialog::accept);
    d.dialog.exec();
}

} // namespace valkoran::app
