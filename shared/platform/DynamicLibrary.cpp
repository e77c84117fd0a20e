/*
 * Loads a library through the system's own loader and looks up its functions, with one
 * implementation for Windows and one for the dlopen family. Either way load gives a library or a
 * reason, and resolve then works on the handle that load stored.
 */
#include "shared/platform/DynamicLibrary.h"

#ifdef _WIN32
#include "shared/platform/SystemReason.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>
#else
#include <QFile>

#include <dlfcn.h>
#endif

#ifdef _WIN32

LoadedLibrary DynamicLibrary::load(const QString &path)
{
    // A dependency the library lacks is our message, not a box of the system's.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    // Read before the old error mode is restored, since a later system call may overwrite the
    // thread's last error.
    const DWORD error = ::GetLastError();
    ::SetErrorMode(oldMode);
    if (!module)
        return {std::nullopt, reasonFromWindowsError(error, QFileInfo(path).fileName())};
    return {DynamicLibrary(module), {}};
}

QFunctionPointer DynamicLibrary::resolve(const char *symbol) const
{
    return reinterpret_cast<QFunctionPointer>(::GetProcAddress(static_cast<HMODULE>(m_handle), symbol));
}

#else

LoadedLibrary DynamicLibrary::load(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    if (void *handle = ::dlopen(file.constData(), RTLD_LAZY | RTLD_LOCAL))
        return {DynamicLibrary(handle), {}};
    // The text may be null; the reason is then empty.
    const char *error = ::dlerror();
    QString reason = error ? QString::fromLocal8Bit(error) : QString();
    // The loader starts with the file's name, which the caller names already.
    const QString named = path + QStringLiteral(": ");
    // For "/a/x.so", "/a/x.so: bad header" becomes "bad header"; a text that starts otherwise
    // stays whole.
    if (reason.startsWith(named))
        reason.remove(0, named.size());
    return {std::nullopt, reason.trimmed()};
}

QFunctionPointer DynamicLibrary::resolve(const char *symbol) const
{
    return reinterpret_cast<QFunctionPointer>(::dlsym(m_handle, symbol));
}

#endif
