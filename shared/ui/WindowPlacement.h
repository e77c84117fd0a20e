#pragma once

class QWidget;

namespace platform {

// Places window in the middle of its screen.
void centerOnScreen(QWidget *window);

} // namespace platform
