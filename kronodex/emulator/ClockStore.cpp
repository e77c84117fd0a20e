#include "ClockStore.h"

#include "AtomicFile.h"
#include "Registration.h"
#include "Wire.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kronodex {

static const char *const kRecordsFile = "afd.txt";
static const char *const kMarkFile = "coletado.txt";

static std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

static std::string readFile(const std::string &path)
{
    std::string bytes;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

static void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

ClockStore::ClockStore(std::string folder) : m_folder(folder.empty() ? std::string(".") : std::move(folder))
{
    if (::mkdir(m_folder.c_str(), 0755) != 0 && errno != EEXIST)
        throw systemError("não foi possível criar a pasta " + m_folder);
    load();
}

void ClockStore::load()
{
    const std::string path = m_folder + "/" + kRecordsFile;
    const std::string bytes = readFile(path);
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string record = bytes.substr(at, end - at);
        if (afd::nsrOf(record) != m_records.size() + 1)
            throw std::runtime_error("registro fora de ordem em " + path);
        apply(record);
        m_records.push_back(std::move(record));
    }
    // A record cut short by a kill was never acknowledged: drop it.
    if (at != bytes.size() && ::truncate(path.c_str(), static_cast<off_t>(at)) != 0)
        throw systemError("não foi possível reparar " + path);

    std::uint64_t mark = 0;
    const std::string markText = readFile(m_folder + "/" + kMarkFile);
    if (std::sscanf(markText.c_str(), "%lu", &mark) == 1 && mark <= m_records.size())
        m_collected = mark;
}

void ClockStore::apply(const std::string &record)
{
    switch (afd::typeOf(record)) {
    case '2': {
        afd::Employer employer;
        employer.type = afd::field(record, 23, 1);
        employer.identifier = afd::field(record, 24, 14);
        if (employer.type == "2")
            employer.identifier = employer.identifier.substr(3);
        employer.cei = afd::field(record, 38, 12);
        employer.companyName = afd::field(record, 50, 150);
        employer.address = afd::field(record, 200, 100);
        m_employer = employer;
        break;
    }
    case '5': {
        const std::string pis = afd::field(record, 24, 12).substr(1);
        if (afd::field(record, 23, 1) == "E")
            m_employees.erase(pis);
        else
            m_employees[pis] = afd::field(record, 36, 52);
        break;
    }
    default:
        break;
    }
}

void ClockStore::appendRecords(const std::vector<std::string> &records)
{
    std::string bytes;
    for (const std::string &record : records)
        bytes += record + "\r\n";
    const std::string path = m_folder + "/" + kRecordsFile;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw systemError("não foi possível abrir " + path);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int saved = errno;
            // Take back what did get in, so the file keeps whole records only.
            struct stat info {};
            if (::fstat(fd, &info) == 0)
                (void)::ftruncate(fd, info.st_size - static_cast<off_t>(written));
            ::close(fd);
            errno = saved;
            throw systemError("não foi possível gravar " + path);
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        throw systemError("não foi possível gravar " + path);
    if (m_records.empty())
        syncFolder(m_folder); // the file itself is new
    for (const std::string &record : records) {
        apply(record);
        m_records.push_back(record);
    }
}

std::int32_t ClockStore::registerEmployer(const afd::Employer &employer)
{
    std::lock_guard lock(m_mutex);
    appendRecords({afd::employerRecord(m_records.size() + 1, std::time(nullptr), employer)});
    return empresa::kAceito;
}

std::int32_t ClockStore::registerEmployee(char operation, const std::string &pis, const std::string &name)
{
    std::lock_guard lock(m_mutex);
    const bool known = m_employees.count(pis) > 0;
    if (operation != 'I' && !known)
        return funcionario::kOperacaoInvalida; // nobody to alter or exclude
    if (operation == 'I' && known)
        operation = 'A'; // a repeated send updates the employee
    appendRecords({afd::employeeRecord(m_records.size() + 1, std::time(nullptr), operation, pis, name)});
    return funcionario::kAceito;
}

std::int32_t ClockStore::punch(const std::string &pis, std::time_t first, std::uint64_t count)
{
    std::lock_guard lock(m_mutex);
    if (!m_employees.count(pis))
        return wire::punch::kUnknownPis;
    std::vector<std::string> records;
    records.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i)
        records.push_back(afd::markingRecord(m_records.size() + 1 + i, first + static_cast<std::time_t>(60 * i), pis));
    appendRecords(records);
    return wire::punch::kRecorded;
}

std::optional<ClockStore::Collection> ClockStore::collect(bool onlyNew)
{
    std::lock_guard lock(m_mutex);
    const std::size_t from = onlyNew ? m_collected : 0;
    if (from >= m_records.size())
        return std::nullopt;
    std::uint64_t counts[10] = {};
    std::size_t size = 0;
    for (std::size_t i = from; i < m_records.size(); ++i) {
        if (const char type = afd::typeOf(m_records[i]); type >= '0' && type <= '9')
            ++counts[type - '0'];
        size += m_records[i].size() + 2;
    }
    Collection collection;
    collection.lastNsr = m_records.size();
    collection.afd.reserve(size + 512);
    collection.afd += afd::header(m_employer.value_or(afd::Employer{}), afd::dateOf(m_records[from]),
                                  afd::dateOf(m_records.back()), std::time(nullptr)) +
                      "\r\n";
    for (std::size_t i = from; i < m_records.size(); ++i)
        collection.afd.append(m_records[i]).append("\r\n");
    collection.afd += afd::trailer(counts[2], counts[3], counts[4], counts[5]) + "\r\n";
    return collection;
}

bool ClockStore::confirm(std::uint64_t lastNsr)
{
    std::lock_guard lock(m_mutex);
    if (lastNsr > m_records.size())
        return false;
    if (lastNsr <= m_collected)
        return true;
    const std::string path = m_folder + "/" + kMarkFile;
    if (!writeWholeFile(path, path + ".tmp", std::to_string(lastNsr) + "\n"))
        return false;
    m_collected = lastNsr;
    return true;
}

std::size_t ClockStore::recordCount()
{
    std::lock_guard lock(m_mutex);
    return m_records.size();
}

} // namespace kronodex
