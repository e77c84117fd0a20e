#pragma once

#include <string>
#include <string_view>

namespace kronodex {

// Writes the collected records to path whole or not at all: a temporary file
// beside it, flushed to disk, then renamed over it. False when anything failed;
// then path is as it was and no temporary file is left.
bool writeWholeFile(const std::string &path, std::string_view bytes);

// The collection's checks on the output file name: 0, or the refusal code.
int checkOutputName(std::string_view fileName);

} // namespace kronodex
