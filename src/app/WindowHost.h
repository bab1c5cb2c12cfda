// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the procedures' host: message boxes owned by the main window,
// repaints, and keeping the window painted during long work.
#pragma once

#include "seams/Host.h"

#include <functional>

class QWidget;

namespace valkoran::app {

class WindowHost final : public Host {
public:
    explicit WindowHost(QWidget* owner) : owner_(owner) {}

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    void redraw() override;
    void layoutControls() override
    {
        if (onLayout) onLayout();
    }
    void progress(int percent) override
    {
        if (onProgress) onProgress(percent);
    }
    void keepAlive() override;
    void click() override
    {
        if (onClick) onClick();
    }
    void tick() override
    {
        if (onTick) onTick();
    }

    std::function<void()> onLayout;
    std::function<void()> onClick;
    std::function<void()> onTick;
    std::function<void(int)> onProgress;

private:
    QWidget* owner_;
};

} // namespace valkoran::app
