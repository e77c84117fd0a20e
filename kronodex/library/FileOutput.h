#pragma once

#include <string>
#include <string_view>

namespace kronodex {

// The collection's checks on the output file name: 0, or the refusal code.
int checkOutputName(std::string_view fileName);

// Where the collection is written before it replaces the file.
std::string temporaryPathFor(const std::string &fileName);

} // namespace kronodex
