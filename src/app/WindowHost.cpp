// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowHost.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace valkoran::app {

MessageAnswer WindowHost::message(const std::string& text, const std::string& caption, MessageIcon icon,
                                  MessageButtons buttons)
{
    QMessageBox box(owner_);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
    }
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
    }
}

void WindowHost::redraw()
{
    if (owner_) owner_->update();
}

// Long work runs on the window's thread: let it paint, but take no input meanwhile.
void WindowHost::keepAlive()
{
    if (owner_) owner_->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace valkoran::app
