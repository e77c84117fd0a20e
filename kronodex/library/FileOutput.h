#pragma once

#include "kronodex/protocol/AtomicFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex {

// The collection's checks on the output file name: 0, or the refusal code.
int checkOutputName(std::string_view fileName);

// Marks a work file (openWorkFile) as a live call's for as long as it lives:
// no other call takes it for a leftover and removes it.
class WorkFileClaim {
public:
    explicit WorkFileClaim(std::uint64_t sequence) : m_sequence(sequence) {}
    ~WorkFileClaim();
    WorkFileClaim(const WorkFileClaim &) = delete;
    WorkFileClaim &operator=(const WorkFileClaim &) = delete;

private:
    std::uint64_t m_sequence;
};

// Opens output's work file: a name beside fileName that is this call's alone
// (fileName + "." + process + "-" + sequence + ".part"), so that two calls
// writing the same file never touch each other's work. Work files that calls
// of processes no longer running left behind, or that an earlier process with
// this one's number left, are removed first. The work file's claim, to keep
// while the call writes; nothing when no work file can be created.
std::optional<WorkFileClaim> openWorkFile(AtomicFile &output, const std::string &fileName);

} // namespace kronodex
