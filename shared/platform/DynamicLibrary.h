#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct LoadedLibrary;

// A library the system loads from a file, for the rest of the process: it is
// never unloaded, as a call given up on may still be inside it.
class DynamicLibrary {
public:
    static LoadedLibrary load(const QString &path);

    // The function the library exports under symbol; null when there is none.
    QFunctionPointer resolve(const char *symbol) const;

private:
    explicit DynamicLibrary(void *handle) : m_handle(handle) {}
    void *m_handle;
};

struct LoadedLibrary {
    std::optional<DynamicLibrary> library; // or
    // Why the system would not load it, in its own words and language: on
    // Windows its message for the error code (as reasonFromWindowsError gives
    // it), elsewhere the loader's.
    QString reason;
};
