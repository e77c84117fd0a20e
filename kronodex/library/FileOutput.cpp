#include "kronodex/library/FileOutput.h"

#include "dll1510/ResultCodes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kronodex {

namespace {

constexpr std::string_view kWorkSuffix = ".part";

// This process's work files are numbered from 0 on; a file under our own
// process number that no live call of ours holds was left by an earlier
// process that had the same number (a number reused, as in a container).
std::mutex g_workFiles;
std::uint64_t g_sequence = 0;        // the next to give out, under g_workFiles
std::set<std::uint64_t> g_liveCalls; // the sequences of calls still writing, likewise

struct Place {
    std::string folder; // with its separator, or empty for the current directory
    std::string base;
};

Place placeOf(const std::string &fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash == std::string::npos)
        return {{}, fileName};
    return {fileName.substr(0, slash + 1), fileName.substr(slash + 1)};
}

#ifdef _WIN32
unsigned long currentProcess() { return ::GetCurrentProcessId(); }

bool processRunning(unsigned long id)
{
    if (id == 0) // the idle process: never a collector
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) // no such process, or one we may not look at: only the first is gone
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

std::vector<std::string> entriesStartingWith(const Place &place, const std::string &prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const std::string pattern = place.folder + prefix + "*";
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(found.cFileName);
    while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

void removeEntry(const std::string &path) { ::DeleteFileA(path.c_str()); }
#else
unsigned long currentProcess() { return static_cast<unsigned long>(::getpid()); }

bool processRunning(unsigned long id)
{
    // 0 and numbers past pid_t's would name a process group, or every process.
    if (id == 0 || id > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

std::vector<std::string> entriesStartingWith(const Place &place, const std::string &prefix)
{
    std::vector<std::string> names;
    DIR *folder = ::opendir(place.folder.empty() ? "." : place.folder.c_str());
    if (!folder)
        return names;
    while (const dirent *entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) == prefix)
            names.emplace_back(name);
    }
    ::closedir(folder);
    return names;
}

void removeEntry(const std::string &path) { ::unlink(path.c_str()); }
#endif

struct Owner {
    unsigned long process = 0;
    unsigned long long sequence = 0;
};

// The process that owns a work file of base and its sequence, from its name;
// none when the name is not one of ours.
std::optional<Owner> ownerOf(std::string_view name, std::string_view base)
{
    if (name.size() <= base.size() + 1 + kWorkSuffix.size() || name.substr(0, base.size()) != base ||
        name[base.size()] != '.' || name.substr(name.size() - kWorkSuffix.size()) != kWorkSuffix)
        return std::nullopt;
    const std::string_view middle = name.substr(base.size() + 1, name.size() - base.size() - 1 - kWorkSuffix.size());
    const std::size_t dash = middle.find('-');
    Owner owner;
    const auto digits = [](std::string_view text, auto &value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    };
    if (dash == std::string_view::npos || !digits(middle.substr(0, dash), owner.process) ||
        !digits(middle.substr(dash + 1), owner.sequence))
        return std::nullopt;
    return owner;
}

} // namespace

int checkOutputName(std::string_view fileName)
{
    if (fileName.empty())
        return coleta::kArquivoVazio;
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == base.size())
        return coleta::kFaltaExtensao;
    std::string extension(base.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".txt")
        return coleta::kExtensaoInvalida;
    return 0;
}

namespace {

// The work files of fileName that a process no longer running left behind,
// or that an earlier process with this one's number left; a live call's
// work file is never touched. Under g_workFiles.
void removeStaleWorkFiles(const std::string &fileName)
{
    const Place place = placeOf(fileName);
    const unsigned long self = currentProcess();
    for (const std::string &name : entriesStartingWith(place, place.base + ".")) {
        const auto owner = ownerOf(name, place.base);
        if (!owner)
            continue;
        const bool stale = owner->process == self ? !g_liveCalls.count(owner->sequence)
                                                  : !processRunning(owner->process);
        if (stale)
            removeEntry(place.folder + name);
    }
}

} // namespace

WorkFileClaim::~WorkFileClaim()
{
    const std::lock_guard lock(g_workFiles);
    g_liveCalls.erase(m_sequence);
}

std::optional<WorkFileClaim> openWorkFile(AtomicFile &output, const std::string &fileName)
{
    const std::lock_guard lock(g_workFiles);
    removeStaleWorkFiles(fileName);
    // No live call has this name: whatever stands under it is a leftover.
    const std::uint64_t sequence = g_sequence++;
    const std::string name = fileName + "." + std::to_string(currentProcess()) + "-" + std::to_string(sequence) +
                             std::string(kWorkSuffix);
    if (!output.open(name))
        return std::nullopt;
    g_liveCalls.insert(sequence);
    return std::optional<WorkFileClaim>(std::in_place, sequence);
}

} // namespace kronodex
