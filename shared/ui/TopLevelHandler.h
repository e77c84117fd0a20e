#pragma once

#include "shared/Errors.h"
#include "shared/platform/SystemReason.h"
#include "shared/ui/Dialogs.h"

#include <QString>

#include <exception>
#include <new>
#include <system_error>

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
    } catch (const std::bad_alloc &) {
        dialogs::show(parent, dialogs::Kind::Error,
                      QStringLiteral("Não há memória suficiente; a operação foi interrompida."));
    } catch (const std::system_error &error) {
        // Its what() is the C library's English; its code has our words.
        dialogs::show(parent, dialogs::Kind::Error,
                      error.code().category() == std::generic_category()
                          ? QStringLiteral("Erro inesperado: %1.").arg(reasonFromErrno(error.code().value()))
                          : QStringLiteral("Erro inesperado."));
    } catch (...) { // what() of any other is a programmer's English
        dialogs::show(parent, dialogs::Kind::Error, QStringLiteral("Erro inesperado."));
    }
    return false;
}
