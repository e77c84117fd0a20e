/*
 * Sends each message to up to three places before or instead of a box: standard error when
 * unattended, the transcript, and the hook. The settings are shared by the whole process and read
 * anew at each show.
 */
#include "shared/ui/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace dialogs {

static Hook &currentHook()
{
    static Hook hook;
    return hook;
}

static Transcript &currentTranscript()
{
    static Transcript transcript;
    return transcript;
}

static int unattendedCloseAfterMs = 0; // 0: a person is there

void setTranscript(Transcript transcript) { currentTranscript() = std::move(transcript); }

void setHook(Hook hook) { currentHook() = std::move(hook); }

// Zero or less turns the unattended mode off again.
void setUnattended(int closeAfterMs) { unattendedCloseAfterMs = closeAfterMs; }

// One line for the host application's log.
static void logLine(const QString &text)
{
    // Line breaks become spaces, so one box stays one log line: "a\nb" is written as "a b".
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QApplication::applicationName()), line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void show(QWidget *parent, Kind kind, const QString &text)
{
    // Log and transcript come before the hook's early return, so they receive the text even when
    // no box opens.
    if (unattendedCloseAfterMs > 0)
        logLine(text);
    if (currentTranscript())
        currentTranscript()(kind, text);
    if (currentHook()) {
        currentHook()(kind, text);
        return;
    }
    const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon;
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // file names and typed texts are never markup
    // Started before exec, which blocks; the box's own event loop fires it. With the box as
    // context, nothing is called if OK was pressed earlier and the box is gone.
    if (unattendedCloseAfterMs > 0)
        QTimer::singleShot(unattendedCloseAfterMs, &box, &QMessageBox::accept);
    box.exec();
}

} // namespace dialogs
