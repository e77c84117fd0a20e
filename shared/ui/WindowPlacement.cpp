/*
 * Centers a window on its screen's available area, doing nothing without a screen.
 */
#include "shared/ui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace ui {

void centerOnScreen(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace ui
