/*
 * Turns a system error number into UTF-8 text that fits inside a longer sentence. The two
 * functions without parameters read the calling thread's current error and hand it to
 * systemMessage, so call them before another system call replaces that value. Outside Windows both
 * read errno.
 */
#include "kronodex/protocol/SystemMessage.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
// Winsock's header first: after windows.h it would not be the one in force.
#include <winsock2.h>

#include <windows.h>
#endif

namespace kronodex {

std::string systemMessage(unsigned long code)
{
    std::string message;
#ifdef _WIN32
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    if (length > 0 && text) {
        // This first call only measures. As the length is passed explicitly, the count includes no
        // terminating null, so the second call fills the string exactly.
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        message.resize(std::size_t(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), message.data(), bytes, nullptr, nullptr);
    }
    // FormatMessageW allocated this buffer itself, so it is released here even when the conversion
    // gave nothing.
    if (text)
        ::LocalFree(text);
#else
    message = std::strerror(int(code));
#endif
    // A sentence inside ours: no line end, no full stop of its own.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    // Text made up only of stripped characters also ends here: code 5 would give "erro 5".
    return message.empty() ? "erro " + std::to_string(code) : message;
}

std::string lastSystemMessage()
{
#ifdef _WIN32
    return systemMessage(::GetLastError());
#else
    return systemMessage(unsigned(errno));
#endif
}

std::string lastSocketMessage()
{
#ifdef _WIN32
    return systemMessage(unsigned(::WSAGetLastError()));
#else
    return systemMessage(unsigned(errno));
#endif
}

} // namespace kronodex
