#pragma once

#include "shared/Errors.h"
#include "shared/ui/Dialogs.h"

#include <QString>

#include <exception>

// Every event handler runs its work through here: an error ends the work, is
// shown in the error box, and the program goes back to waiting for events.
// An exception must never leave a Qt slot. Returns whether the work ended normally.
template <typename Work>
bool runHandler(QWidget *parent, Work &&work)
{
    try {
        work();
        return true;
    } catch (const KronodexError &error) {
        dialogs::show(parent, dialogs::Kind::Error, error.message());
    } catch (const std::exception &error) {
        dialogs::show(parent, dialogs::Kind::Error,
                      QStringLiteral("Erro inesperado: %1").arg(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        dialogs::show(parent, dialogs::Kind::Error, QStringLiteral("Erro inesperado."));
    }
    return false;
}
