#pragma once

#include <string>

namespace kronodex {

// The system's own words for an error code, in its language (UTF-8): a Windows
// code (GetLastError, WSAGetLastError) through FormatMessage on Windows, an
// errno value elsewhere; "erro N" when the system has none.
std::string systemMessage(unsigned long code);

// The same for the error of the last call that failed on this thread.
std::string lastSystemMessage();
std::string lastSocketMessage();

} // namespace kronodex
