#pragma once

#include "kronodex/protocol/AtomicFile.h"

#include <string>
#include <string_view>

namespace kronodex {

// The collection's checks on the output file name: 0, or the refusal code.
int checkOutputName(std::string_view fileName);

// Opens output's work file: a name beside fileName that is this call's alone
// (fileName + "." + process + "-" + sequence + ".part"), created exclusively,
// so that two calls writing the same file never touch each other's work.
// Work files that calls of processes no longer running left behind are
// removed first. False when no work file can be created.
bool openWorkFile(AtomicFile &output, const std::string &fileName);

// The work files of fileName that a process no longer running left behind,
// removed; a live call's work file is never touched.
void removeStaleWorkFiles(const std::string &fileName);

} // namespace kronodex
