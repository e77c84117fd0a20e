/*
 * Shows a text in a modal box and waits for it to close, or hands it to the hook when one is set,
 * in which case no box opens.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace dialogs {

static Hook &currentHook()
{
    static Hook hook;
    return hook;
}

void setHook(Hook hook) { currentHook() = std::move(hook); }

void show(QWidget *parent, Kind kind, const QString &text)
{
    // An empty std::function tests false, so setting an empty hook brings the boxes back.
    if (currentHook()) {
        currentHook()(kind, text);
        return;
    }
    const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                   : kind == Kind::Warning ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon;
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // file names and typed texts are never markup
    box.exec();
}

} // namespace dialogs
