#pragma once

#include <QWidget>

// The hourglass on a window while it works; the normal cursor is back when the
// work ends, however it ends.
class BusyCursor {
public:
    explicit BusyCursor(QWidget *window) : m_window(window) { m_window->setCursor(Qt::WaitCursor); }
    ~BusyCursor() { m_window->unsetCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    QWidget *m_window;
};
