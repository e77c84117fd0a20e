/*
 * Turns the details of a failure into the one Portuguese sentence its exception carries. The
 * derived constructors compose the sentence and hand it to KronodexError, which keeps it as a
 * QString for message() and as UTF-8 bytes for what(). IoError::of serves a Qt file that has just
 * failed: it fetches the system's reason first and then goes through the ordinary constructor.
 */
#include "shared/Errors.h"

#include "shared/Cp1252.h"
#include "shared/platform/SystemReason.h"

#include <QDir>

KronodexError::KronodexError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

ConversionError::ConversionError(const QByteArray &text)
    : KronodexError(QStringLiteral("'%1' não é um número inteiro válido").arg(cp1252::toUnicode(text)))
{
}

static QString actionText(IoError::Action action)
{
    // There is no default, so a compiler that checks switches can point at an Action added without
    // a verb. EnterFolder has its own sentence in ioErrorText and does not get here from there.
    switch (action) {
    case IoError::Action::Open: return QStringLiteral("abrir");
    case IoError::Action::Read: return QStringLiteral("ler");
    case IoError::Action::Write: return QStringLiteral("gravar");
    case IoError::Action::Replace: return QStringLiteral("substituir");
    case IoError::Action::Remove: return QStringLiteral("excluir");
    case IoError::Action::EnterFolder: break;
    }
    return QStringLiteral("usar");
}

static QString ioErrorText(IoError::Action action, const QString &path, const QString &reason)
{
    const QString name = path.isEmpty() ? QStringLiteral("(sem nome)") : path;
    if (action == IoError::Action::EnterFolder)
        return QStringLiteral("Não foi possível acessar a pasta '%1': %2").arg(name, reason);
    // One arg() call with all the texts fills the places in a single pass, so a path that itself
    // holds "%3" stays as it is. Chained calls would substitute inside it.
    return QStringLiteral("Não foi possível %1 o arquivo '%2': %3").arg(actionText(action), name, reason);
}

IoError::IoError(Action action, const QString &path, const QString &reason)
    : KronodexError(ioErrorText(action, path, reason))
{
}

IoError IoError::of(Action action, const QFileDevice &file)
{
    const QString reason = lastSystemReason(); // before anything else can touch errno
    return IoError(action, QDir::toNativeSeparators(file.fileName()), reason);
}

UnsafeArgumentError::UnsafeArgumentError(const QByteArray &argument)
    : KronodexError(QStringLiteral("Número do equipamento inválido: '%1'. Informe apenas o número, sem barras, "
                                   "sem '?' e sem caracteres invisíveis (como a tabulação); '.' e '..' sozinhos "
                                   "também não são aceitos, nem letras ou símbolos que aparecem aqui como '?'.")
                        .arg(cp1252::toUnicode(argument)))
{
}

SettingsFileError::SettingsFileError(const QString &path, int line, const QString &value, const QString &problem)
    : KronodexError(QStringLiteral("O arquivo de configurações '%1' não pode ser usado: a linha %2 (%3) %4.")
                        .arg(QDir::toNativeSeparators(path), QString::number(line), value, problem))
{
}
