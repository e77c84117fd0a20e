/*
 * Gives the programs process set-up, pauses, folders and a way to handle waiting events while
 * dropping user input. The input is dropped by an event filter that lives only as long as one call
 * to processPendingMessages.
 */
#include "shared/platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <csignal>

namespace platform {

QString executableFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

void prepareProcess()
{
#ifdef SIGXFSZ
    // With the signal ignored, the write itself fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {

// Swallows user input while it is installed.
class InputDiscarder final : public QObject {
public:
    // A filter on the application object sees the main thread's events before their receivers do,
    // so one filter covers all windows.
    InputDiscarder() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputDiscarder() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning true ends an event's delivery; paints, timers and close requests fall to the
        // default and go through.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease: return true;
        default: return false;
        }
    }
};

} // namespace

void processPendingMessages()
{
    // Must exist before the events are processed; its destructor lets input through again on
    // return.
    const InputDiscarder discarder;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

bool setCurrentDirectory(const QString &folder) { return QDir::setCurrent(folder); }

} // namespace platform
