#pragma once

class QWidget;

namespace ui {

// Places window in the middle of its screen.
void centerOnScreen(QWidget *window);

} // namespace ui
