#include "kronodex/emulator/ClockStore.h"

#include "kronodex/emulator/StoreFiles.h"

#include "kronodex/protocol/AfdTally.h"
#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/Registration.h"
#include "kronodex/protocol/Wire.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kronodex {

namespace {

const char *const kRecordsFile = "afd.txt";
const char *const kMarkFile = "coletado.txt";
const char *const kClockFile = "relogio.txt";   // ClockStore::ClockFile
const char *const kLockFile = "relogio.lock";   // held while a clock or a seed works on the folder
const char *const kLayoutFile = "portaria.txt"; // "671": a 671 clock; none (or "1510"): a 1510 one
const char *const kZoneFile = "fuso.txt";       // the clock's zone, "-03:00"
constexpr std::uint64_t kIndexStep = 4096;      // records between two index entries
constexpr std::size_t kChunk = 1 << 20;         // bytes read from disk at a time
constexpr std::uint64_t kPunchBatch = 65536;    // markings written, and flushed, at a time

std::runtime_error systemError(const std::string &what)
{
    return std::runtime_error(what + ": " + storefiles::lastError());
}

std::string readSmallFile(const std::string &path)
{
    std::string bytes;
    const storefiles::Reader file(path);
    char buffer[256];
    for (std::int64_t got;
         file.valid() && bytes.size() < 4096 && (got = file.read(buffer, sizeof buffer, bytes.size())) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

// Every whole CR LF line of file from offset on, with where it starts, until
// line returns false; the offset after the last whole line seen. Read by
// chunks of at most kChunk, no larger than the few bytes a caller needs:
// a part of a few records costs no megabyte to fill.
template <typename Line>
std::uint64_t forEachLine(const storefiles::Reader &file, std::uint64_t offset, Line &&line,
                          std::uint64_t chunkSize = kChunk)
{
    std::string buffer;
    std::string chunk(static_cast<std::size_t>(std::clamp<std::uint64_t>(chunkSize, 4096, kChunk)), '\0');
    std::uint64_t bufferOffset = offset;
    for (;;) {
        const std::int64_t got = file.read(chunk.data(), chunk.size(), bufferOffset + buffer.size());
        if (got < 0)
            throw systemError("não foi possível ler os registros");
        if (got == 0)
            return bufferOffset;
        buffer.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t at = 0;
        for (std::size_t end; (end = buffer.find("\r\n", at)) != std::string::npos; at = end + 2)
            if (!line(bufferOffset + at, std::string_view(buffer).substr(at, end - at)))
                return bufferOffset + end + 2;
        buffer.erase(0, at);
        bufferOffset += at;
    }
}

std::uint64_t trailerLine(afd::Layout layout) { return afd::recordLength(layout, '9') + 2; }

// The times the clock can hold: none before the machines it would run
// beside, none past four-digit years.
std::time_t clockTimeBound(const char *text)
{
    std::time_t value = 0;
    afd::parseDateTime(text, value);
    return value;
}
std::time_t latestClockTime()
{
    static const std::time_t latest = clockTimeBound("311299992359");
    return latest;
}
bool withinClockRange(std::time_t moment)
{
    static const std::time_t earliest = clockTimeBound("010120000000");
    return moment >= earliest && moment <= latestClockTime();
}

// Where the fields a clock reads back lie in each layout (1-based): the
// employer's (type 2) and the employee's (type 5, whose 12 positions hold a 0
// and the 11 digits: those are read).
struct RecordFields {
    std::size_t employerType, identifier, cei, companyName, address; // 1, 14, 12, 150 and 100 positions
    std::size_t operation, employee, employeeName;                   // 1, 11 and 52 positions
};
// The 671 layout's CNO field (64 to 77) holds the CEI's 12 digits after two zeros.
constexpr RecordFields kFields1510{23, 24, 38, 50, 200, 23, 25, 36};
constexpr RecordFields kFields671{49, 50, 66, 78, 228, 35, 37, 48};

// The longest record line of a layout (a type 2 with its CR LF).
std::uint64_t longestRecordLine(afd::Layout layout) { return afd::recordLength(layout, '2') + 2; }
constexpr std::int64_t kMaxOffset = 10000LL * 366 * 86400;

} // namespace

ClockStore::ClockStore(std::string folder, std::optional<afd::Layout> layout, std::optional<afd::Zone> zone)
    : m_folder(folder.empty() ? std::string(".") : std::move(folder)), m_recordsPath(m_folder + "/" + kRecordsFile)
{
    if (!storefiles::makeFolder(m_folder))
        throw systemError("não foi possível criar a pasta " + m_folder);
    // Two writers would give two records one NSR, and the clock would never start again.
    if (!m_lock.take(m_folder + "/" + kLockFile))
        throw std::runtime_error("a pasta " + m_folder + " está em uso por outro SimKronodex, ou não pode ser gravada");
    loadLayout(layout);
    loadZone(zone);
    load();
}

void ClockStore::loadLayout(std::optional<afd::Layout> wanted)
{
    const std::string path = m_folder + "/" + kLayoutFile;
    const std::string text = readSmallFile(path);
    const auto name = [](afd::Layout layout) { return layout == afd::Layout::P671 ? "671" : "1510"; };
    if (text == "671\n" || text == "1510\n") {
        m_layout = text == "671\n" ? afd::Layout::P671 : afd::Layout::P1510;
    } else if (!text.empty()) {
        throw std::runtime_error("portaria inválida em " + path + " (1510 ou 671)");
    } else {
        // Records without the file are a 1510 clock's, from before there were two.
        const auto size = storefiles::sizeOf(m_recordsPath);
        m_layout = size && *size > 0 ? afd::Layout::P1510 : wanted.value_or(afd::Layout::P1510);
        if (m_layout == afd::Layout::P671 && !writeWholeFile(path, path + ".tmp", std::string(name(m_layout)) + "\n"))
            throw systemError("não foi possível gravar " + path);
    }
    if (wanted && *wanted != m_layout)
        throw std::runtime_error("o relógio em " + m_folder + " é da Portaria " + name(m_layout) +
                                 " e continua assim: para um relógio da Portaria " + name(*wanted) +
                                 ", use outra pasta");
}

void ClockStore::loadZone(std::optional<afd::Zone> wanted)
{
    const std::string path = m_folder + "/" + kZoneFile;
    const std::string text = readSmallFile(path);
    std::optional<afd::Zone> kept;
    if (!text.empty()) {
        // Written by a person too: with Notepad's CR LF, or with no line end.
        std::string_view zone = text;
        while (!zone.empty() && (zone.back() == '\n' || zone.back() == '\r'))
            zone.remove_suffix(1);
        kept = afd::parseZone(zone);
        if (!kept)
            throw std::runtime_error("fuso inválido em " + path + " (por exemplo, -03:00)");
    }
    const auto size = storefiles::sizeOf(m_recordsPath);
    if (size && *size > 0) {
        // Records without the file are a clock's from before clocks had a
        // zone: a 1510 one showed the computer's time, a 671 one labelled
        // every time -0300. Each goes on as it was.
        m_zone = kept.value_or(m_layout == afd::Layout::P671 ? afd::kBrasilia : afd::machineZone());
        if (wanted && *wanted != m_zone)
            throw std::runtime_error("o relógio em " + m_folder + " está no fuso " + afd::zoneText(m_zone) +
                                     " e continua assim: para um relógio no fuso " + afd::zoneText(*wanted) +
                                     ", use outra pasta");
    } else {
        // Nothing is stamped yet: the clock takes the zone it is given.
        m_zone = wanted.value_or(kept.value_or(afd::machineZone()));
    }
    if (kept != m_zone && !writeWholeFile(path, path + ".tmp", afd::zoneText(m_zone) + "\n"))
        throw systemError("não foi possível gravar " + path);
}

void ClockStore::load()
{
    const std::optional<ClockFile> clockFile = loadClockFile();
    std::int64_t adjusted = 0; // what type 4 records the clock file does not yet hold moved the clock
    const storefiles::Reader file(m_recordsPath);
    if (!file.valid()) {
        if (!file.missing())
            throw systemError("não foi possível abrir " + m_recordsPath);
    } else {
        m_size = forEachLine(file, 0, [&](std::uint64_t offset, std::string_view record) {
            if (afd::nsrOf(record) != m_count + 1)
                throw std::runtime_error("registro fora de ordem em " + m_recordsPath);
            apply(record);
            noteRecord(offset, record);
            if (afd::typeOf(record) == '4' && m_count > (clockFile ? clockFile->nsr : 0)) {
                std::time_t before = 0, after = 0;
                if (afd::timesOf(m_layout, record, before, after))
                    adjusted += after - before;
                m_adjustedNsr = m_count;
            }
            return true;
        });
        repairTail();
    }
    if (m_count > 0 && !afd::clockTimeAfter(m_layout, m_lastRecord, m_lastStamp))
        throw std::runtime_error("registro sem data e hora válidas em " + m_recordsPath);

    // A new clock shows its zone's time, and keeps it as its own; one
    // without records has never been adjusted.
    m_offset = clockFile && m_count > 0 ? clockFile->offset : std::int64_t{m_zone.minutes} * 60;
    m_offset += adjusted;
    if (clockFile)
        m_adjustedNsr = std::max(m_adjustedNsr, clockFile->nsr);
    if (!withinClockRange(static_cast<std::time_t>(std::time(nullptr) + m_offset)))
        throw std::runtime_error("hora do relógio inválida em " + m_folder + "/" + kClockFile);
    if ((!clockFile || m_offset != clockFile->offset) && !saveClockFile())
        throw systemError("não foi possível gravar " + m_folder + "/" + kClockFile);

    std::uint64_t mark = 0;
    const std::string markText = readSmallFile(m_folder + "/" + kMarkFile);
    const auto [end, error] = std::from_chars(markText.data(), markText.data() + markText.size(), mark);
    if (error == std::errc() && end != markText.data() && mark <= m_count)
        m_collected = mark;
}

void ClockStore::repairTail()
{
    // A kill while records were written leaves one cut short, never
    // acknowledged: a few bytes with no line end, dropped here. Anything else
    // after the last whole record (lines that lost their CR, a copy gone
    // wrong) is the clock's data: the clock does not start rather than lose it.
    const auto size = storefiles::sizeOf(m_recordsPath);
    if (!size || *size == m_size)
        return;
    const std::uint64_t longest = longestRecordLine(m_layout);
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(*size - m_size, longest)), '\0');
    const storefiles::Reader file(m_recordsPath);
    const std::int64_t got = file.valid() ? file.read(tail.data(), tail.size(), m_size) : -1;
    if (got != static_cast<std::int64_t>(tail.size()))
        throw systemError("não foi possível ler " + m_recordsPath);
    if (*size - m_size >= longest || tail.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("registros ilegíveis em " + m_recordsPath + " depois do NSR " +
                                 std::to_string(m_count) + " (linhas sem CR LF?); nada foi alterado");
    if (!storefiles::cutTo(m_recordsPath, m_size))
        throw systemError("não foi possível reparar " + m_recordsPath);
}

std::optional<ClockStore::ClockFile> ClockStore::loadClockFile() const
{
    const std::string path = m_folder + "/" + kClockFile;
    const std::string text = readSmallFile(path);
    if (text.empty())
        return std::nullopt;
    ClockFile clock;
    const char *const last = text.data() + text.size();
    const auto [offsetEnd, offsetError] = std::from_chars(text.data(), last, clock.offset);
    const auto [nsrEnd, nsrError] = offsetEnd < last && *offsetEnd == ' '
                                        ? std::from_chars(offsetEnd + 1, last, clock.nsr)
                                        : std::from_chars_result{offsetEnd, std::errc::invalid_argument};
    // An offset past every date the clock can show was not written by it
    // (and would overflow the machine's time).
    if (offsetError != std::errc() || nsrError != std::errc() || std::string_view(nsrEnd, last - nsrEnd) != "\n" ||
        clock.offset > kMaxOffset || clock.offset < -kMaxOffset)
        throw std::runtime_error("hora do relógio inválida em " + path);
    return clock;
}

bool ClockStore::saveClockFile()
{
    const std::string path = m_folder + "/" + kClockFile;
    return writeWholeFile(path, path + ".tmp", std::to_string(m_offset) + " " + std::to_string(m_adjustedNsr) + "\n");
}

void ClockStore::keepClockFile()
{
    // After the records are on disk the request has its answer: a clock file
    // that cannot be written is said in the log, not in the answer.
    if (!saveClockFile())
        std::fprintf(stderr, "SimKronodex: %s\n",
                     systemError("não foi possível gravar " + m_folder + "/" + kClockFile).what());
}

std::time_t ClockStore::clockTimeLocked() const
{
    // Its calendar ends with the year 9999: there it stands still.
    return std::min(std::max<std::time_t>(std::time(nullptr) + static_cast<std::time_t>(m_offset), m_lastStamp),
                    latestClockTime());
}

std::time_t ClockStore::clockTime()
{
    std::lock_guard lock(m_mutex);
    return clockTimeLocked();
}

std::time_t ClockStore::stampAt(std::optional<std::time_t> at) const
{
    return std::max(at.value_or(clockTimeLocked()), m_lastStamp);
}

void ClockStore::noteRecord(std::uint64_t offset, std::string_view record)
{
    if (m_count % kIndexStep == 0)
        m_index.push_back(offset);
    ++m_count;
    m_lastRecord.assign(record);
}

void ClockStore::apply(std::string_view record)
{
    const RecordFields &fields = m_layout == afd::Layout::P671 ? kFields671 : kFields1510;
    switch (afd::typeOf(record)) {
    case '2': {
        afd::Employer employer;
        employer.type = afd::field(record, fields.employerType, 1);
        employer.identifier = afd::field(record, fields.identifier, 14);
        if (employer.type == "2")
            employer.identifier = employer.identifier.substr(3); // a CPF, zero-filled
        employer.cei = afd::field(record, fields.cei, 12);
        employer.companyName = afd::field(record, fields.companyName, 150);
        employer.address = afd::field(record, fields.address, 100);
        m_employer = employer;
        break;
    }
    case '5': {
        const std::string employee = afd::field(record, fields.employee, 11);
        if (afd::field(record, fields.operation, 1) == "E")
            m_employees.erase(employee);
        else
            m_employees[employee] = afd::field(record, fields.employeeName, 52);
        break;
    }
    default: break;
    }
}

void ClockStore::appendRecords(const std::string &bytes, std::uint64_t count)
{
    ++m_changes;
    if (const auto error = storefiles::append(m_recordsPath, bytes, m_size))
        throw std::runtime_error("não foi possível gravar " + m_recordsPath + ": " + *error);
    if (m_count == 0)
        (void)flushFolder(m_folder); // the file itself is new; its records are flushed already
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::string_view record = std::string_view(bytes).substr(at, end - at);
        apply(record);
        noteRecord(m_size + at, record);
        at = end + 2;
    }
    m_size += bytes.size();
    std::time_t last = 0;
    if (afd::clockTimeAfter(m_layout, m_lastRecord, last))
        m_lastStamp = afd::startOfMinute(last);
}

std::int32_t ClockStore::registerEmployer(const afd::Employer &employer, std::optional<std::time_t> at)
{
    std::lock_guard lock(m_mutex);
    appendRecords(afd::employerRecord(format(), m_count + 1, stampAt(at), employer) + "\r\n", 1);
    return empresa::kAceito;
}

std::int32_t ClockStore::registerEmployee(char operation, const std::string &pis, const std::string &name,
                                          std::optional<std::time_t> at)
{
    std::lock_guard lock(m_mutex);
    const bool known = m_employees.count(pis) > 0;
    if (operation != 'I' && !known)
        return funcionario::kOperacaoInvalida; // nobody to alter or exclude
    if (operation == 'I' && known)
        operation = 'A'; // a repeated send updates the employee
    appendRecords(afd::employeeRecord(format(), m_count + 1, stampAt(at), operation, pis, name) + "\r\n", 1);
    return funcionario::kAceito;
}

void ClockStore::recordEvent(const std::string &code, std::optional<std::time_t> at)
{
    std::lock_guard lock(m_mutex);
    if (m_layout == afd::Layout::P671)
        appendRecords(afd::eventRecord(m_zone, m_count + 1, stampAt(at), code) + "\r\n", 1);
}

std::int32_t ClockStore::punch(const std::string &pis, std::optional<std::time_t> at, std::uint64_t count)
{
    if (count < 1 || count > kMaxPunchCount)
        return wire::punch::kBadRequest;
    std::lock_guard lock(m_mutex);
    if (!m_employees.count(pis))
        return wire::punch::kUnknownPis;
    const std::time_t machine = std::time(nullptr), present = clockTimeLocked();
    // A clock stamps what happens now: nothing before its last record, nothing
    // still to come.
    if (at && (*at < m_lastStamp || *at > afd::startOfMinute(present)))
        return wire::punch::kBadRequest;
    const std::time_t first = afd::startOfMinute(at.value_or(present));
    const std::time_t last = first + static_cast<std::time_t>(60 * (count - 1));
    if (!withinClockRange(last))
        return wire::punch::kBadRequest;
    std::string bytes;
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t batch = std::min(kPunchBatch, count - done);
        bytes.clear();
        for (std::uint64_t i = 0; i < batch; ++i, ++done)
            bytes
                .append(afd::markingRecord(format(), m_count + 1 + i, first + static_cast<std::time_t>(60 * done), pis))
                .append("\r\n");
        appendRecords(bytes, batch);
    }
    if (last > machine + m_offset) {
        m_offset = last - machine;
        // When it cannot be kept for a restart, the clock still never goes
        // before these markings.
        keepClockFile();
    }
    return wire::punch::kRecorded;
}

std::int32_t ClockStore::adjust(std::time_t to)
{
    if (!withinClockRange(to))
        return wire::punch::kBadRequest;
    std::lock_guard lock(m_mutex);
    appendRecords(afd::adjustmentRecord(format(), m_count + 1, clockTimeLocked(), to) + "\r\n", 1);
    // The record is the adjustment: a clock file not written now is made
    // good from it when the clock starts.
    m_offset = to - std::time(nullptr);
    m_adjustedNsr = m_count;
    keepClockFile();
    return wire::punch::kRecorded;
}

ClockStore::Located ClockStore::locate(std::uint64_t nsr) const
{
    const std::uint64_t entry = (nsr - 1) / kIndexStep;
    std::uint64_t skip = (nsr - 1) % kIndexStep;
    Located found;
    const storefiles::Reader file(m_recordsPath);
    if (!file.valid())
        throw systemError("não foi possível abrir " + m_recordsPath);
    const std::uint64_t needed = (skip + 1) * longestRecordLine(m_layout);
    forEachLine(
        file, m_index[entry],
        [&](std::uint64_t offset, std::string_view record) {
            if (skip-- > 0)
                return true;
            found = {offset, std::string(record)};
            return false;
        },
        needed);
    return found;
}

std::uint64_t ClockStore::Collection::size() const
{
    return header.size() + (endOffset - beginOffset) + trailerLine(layout);
}

std::optional<ClockStore::Collection> ClockStore::collect(bool onlyNew, std::uint64_t maxBytes, std::uint64_t after)
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t from = std::max(onlyNew ? m_collected : 0, after);
    if (from >= m_count)
        return std::nullopt;
    const std::uint64_t firstNsr = from + 1;
    const Located first = locate(firstNsr);
    Collection collection;
    collection.layout = m_layout;
    collection.lastNsr = firstNsr; // at least one record, however large
    collection.beginOffset = first.offset;
    collection.endOffset = first.offset + first.record.size() + 2;
    std::time_t earliest = 0, latest = 0;
    if (!afd::timesOf(m_layout, first.record, earliest, latest))
        throw std::runtime_error("registro sem data e hora válidas em " + m_recordsPath);
    std::time_t afterLast = latest; // the clock's time after the part's last record
    if (latest < earliest)
        std::swap(earliest, latest);
    // A backlog larger than one part goes in parts of whole records, as many
    // as fit; the rest comes with the next request. The header's period covers
    // every record of the part, so the part is read once before it is sent:
    // it is at most maxBytes.
    const std::uint64_t budget = maxBytes - std::min<std::uint64_t>(maxBytes, 512 + trailerLine(m_layout));
    const std::uint64_t limit = first.offset + budget;
    const storefiles::Reader file(m_recordsPath);
    if (!file.valid())
        throw systemError("não foi possível abrir " + m_recordsPath);
    std::uint64_t nsr = firstNsr;
    forEachLine(
        file, collection.endOffset,
        [&](std::uint64_t at, std::string_view record) {
            const std::uint64_t end = at + record.size() + 2;
            if (end > limit || nsr >= m_count)
                return false;
            std::time_t one = 0, two = 0;
            if (afd::timesOf(m_layout, record, one, two)) {
                earliest = std::min({earliest, one, two});
                latest = std::max({latest, one, two});
                afterLast = two;
            }
            collection.lastNsr = ++nsr;
            collection.endOffset = end;
            return true;
        },
        limit - std::min(limit, collection.endOffset) + longestRecordLine(m_layout));
    // Generated at the clock's time, and never before the part's last record:
    // after an adjustment back, a part of the records before it would be.
    const std::time_t generated = clockTimeLocked();
    collection.header = afd::header(format(), m_employer.value_or(afd::Employer{}), earliest, latest,
                                    std::max(generated, afterLast)) +
                        "\r\n";
    collection.onlyNew = onlyNew;
    collection.after = after;
    collection.changes = m_changes;
    collection.minute = afd::startOfMinute(generated);
    return collection;
}

bool ClockStore::isCurrent(const Collection &collection, bool onlyNew, std::uint64_t after)
{
    std::lock_guard lock(m_mutex);
    return collection.onlyNew == onlyNew && collection.after == after && collection.changes == m_changes &&
           collection.minute == afd::startOfMinute(clockTimeLocked());
}

bool ClockStore::stream(const Collection &collection, const Sink &sink) const
{
    // The records file only grows: the collection's stretch of it stays as it
    // is while it is read, without holding up the clock.
    const storefiles::Reader file(m_recordsPath);
    if (!file.valid() || !sink(collection.header))
        return false;
    afd::RecordTally tally;
    std::string chunk(
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, collection.endOffset - collection.beginOffset)), '\0');
    for (std::uint64_t offset = collection.beginOffset; offset < collection.endOffset;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, collection.endOffset - offset));
        const std::int64_t got = file.read(chunk.data(), wanted, offset);
        if (got <= 0)
            return false;
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        tally.feed(bytes);
        if (!sink(bytes))
            return false;
        offset += bytes.size();
    }
    if (collection.layout == afd::Layout::P671)
        return sink(afd::trailer671({tally.count('2'), tally.count('3'), tally.count('4'), tally.count('5'),
                                     tally.count('6'), tally.count('7')}) +
                    "\r\n");
    return sink(afd::trailer(tally.count('2'), tally.count('3'), tally.count('4'), tally.count('5')) + "\r\n");
}

bool ClockStore::confirm(std::uint64_t lastNsr)
{
    std::lock_guard lock(m_mutex);
    if (lastNsr > m_count)
        return false;
    if (lastNsr <= m_collected)
        return true;
    const std::string path = m_folder + "/" + kMarkFile;
    if (!writeWholeFile(path, path + ".tmp", std::to_string(lastNsr) + "\n"))
        return false;
    m_collected = lastNsr;
    ++m_changes;
    return true;
}

std::uint64_t ClockStore::recordCount()
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

} // namespace kronodex
