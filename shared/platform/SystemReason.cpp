#include "shared/platform/SystemReason.h"

#include <cerrno>

#ifdef _WIN32
#include <QRegularExpression>

#include <windows.h>
#endif

static QString fallback(long long code)
{
    return code == 0 ? QStringLiteral("erro do sistema") : QStringLiteral("erro do sistema %1").arg(code);
}

QString missingPath()
{
    // Said of a file and of a folder alike, and of a name whose folder is missing.
    return QStringLiteral("o caminho não existe");
}

#ifdef _WIN32
// Windows' own message for code, in its user's language, as one phrase that
// a sentence of ours can hold; empty when it has none.
static QString systemMessage(DWORD code, const QString &subject)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length == 0 || !text)
        return {};
    QString message = QString::fromWCharArray(text, int(length));
    ::LocalFree(text);
    // "%1 não é um aplicativo Win32 válido.": the name it stands for is ours to
    // give. Its escapes (%n, %0, %%) come through as written, too.
    static const QRegularExpression insert(QStringLiteral("%[1-9][0-9]*(![^!]*!)?"));
    static const QRegularExpression layout(QStringLiteral("%[0nrtb]"));
    static const QRegularExpression escaped(QStringLiteral("%([%.!])"));
    message.replace(insert, subject).replace(layout, QStringLiteral(" ")).replace(escaped, QStringLiteral("\\1"));
    message = message.simplified();
    while (message.endsWith(QLatin1Char('.')))
        message = message.chopped(1).trimmed();
    return message;
}
#endif

QString reasonFromErrno(int code)
{
    switch (code) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("não há espaço no disco");
    case EFBIG: return QStringLiteral("o arquivo passou do tamanho permitido");
    case EACCES:
    case EPERM: return QStringLiteral("permissão negada");
    case EISDIR: return QStringLiteral("é uma pasta");
    case EROFS: return QStringLiteral("sistema de arquivos somente leitura");
    case ENOENT: return missingPath();
    case ENOTDIR: return QStringLiteral("parte do caminho não é uma pasta");
    case EEXIST: return QStringLiteral("o arquivo já existe");
    case ENAMETOOLONG: return QStringLiteral("nome de arquivo longo demais");
    case EIO: return QStringLiteral("erro de leitura ou gravação no disco");
    case EMFILE:
    case ENFILE: return QStringLiteral("arquivos abertos demais");
    case EBUSY: return QStringLiteral("o arquivo está em uso");
#ifdef ELOOP
    case ELOOP: return QStringLiteral("links simbólicos demais no caminho");
#endif
    default: return fallback(code);
    }
}

QString reasonFromWindowsError(unsigned long code, [[maybe_unused]] const QString &subject)
{
    // The values of winerror.h, so that the table holds on every platform.
    switch (code) {
    case 2: // ERROR_FILE_NOT_FOUND
    case 3: // ERROR_PATH_NOT_FOUND
        return missingPath();
    case 5: return QStringLiteral("permissão negada");                 // ERROR_ACCESS_DENIED
    case 19: return QStringLiteral("disco protegido contra gravação"); // ERROR_WRITE_PROTECT
    case 32:                                                           // ERROR_SHARING_VIOLATION
    case 33:                                                           // ERROR_LOCK_VIOLATION
        return QStringLiteral("o arquivo está em uso por outro programa");
    case 39:  // ERROR_HANDLE_DISK_FULL
    case 112: // ERROR_DISK_FULL
        return QStringLiteral("não há espaço no disco");
    case 80:  // ERROR_FILE_EXISTS
    case 183: // ERROR_ALREADY_EXISTS
        return QStringLiteral("o arquivo já existe");
    case 206: return QStringLiteral("nome de arquivo longo demais");     // ERROR_FILENAME_EXCED_RANGE
    case 123: return QStringLiteral("nome de arquivo inválido");         // ERROR_INVALID_NAME
    case 267: return QStringLiteral("parte do caminho não é uma pasta"); // ERROR_DIRECTORY
    case 4: return QStringLiteral("arquivos abertos demais");            // ERROR_TOO_MANY_OPEN_FILES
    case 21: return QStringLiteral("a unidade não está pronta");         // ERROR_NOT_READY
    case 23:                                                             // ERROR_CRC
    case 1117:                                                           // ERROR_IO_DEVICE
        return QStringLiteral("erro de leitura ou gravação no disco");
    case 53: // ERROR_BAD_NETPATH
    case 64: // ERROR_NETNAME_DELETED
    case 67: // ERROR_BAD_NET_NAME
        return QStringLiteral("a pasta de rede não está acessível");
    default:
#ifdef _WIN32
        if (const QString message = systemMessage(static_cast<DWORD>(code), subject); !message.isEmpty())
            return message;
#endif
        return fallback(static_cast<long long>(code));
    }
}

QString lastSystemReason()
{
#ifdef _WIN32
    if (const DWORD code = ::GetLastError(); code != 0)
        return reasonFromWindowsError(code);
#endif
    return reasonFromErrno(errno);
}
