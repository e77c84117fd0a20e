// The emulated clock's store on its own: a backlog larger than one answer may
// carry is collected in whole-record parts, and nothing is skipped or repeated;
// the clock keeps its time and its folder whole.

#include "kronodex/emulator/ClockStore.h"
#include "kronodex/protocol/SystemMessage.h"
#include "tests/support/AfdReader.h"
#include "tests/support/TestFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kronodex;

namespace {

// The AFD a collection streams, whole.
std::string streamed(const ClockStore &store, const ClockStore::Collection &collection)
{
    std::string afd;
    EXPECT_TRUE(store.stream(collection, [&](std::string_view bytes) {
        afd.append(bytes);
        return true;
    }));
    EXPECT_EQ(afd.size(), collection.size());
    return afd;
}

} // namespace

TEST(ClockStore, aBacklogLargerThanOneAnswerComesInWholeParts)
{
    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    ASSERT_EQ(store.registerEmployee('I', "12012345672", "Nome"), 13);
    ASSERT_EQ(store.punch("12012345672", std::nullopt, 20000), 0);

    std::uint64_t next = 1, parts = 0;
    while (const auto collection = store.collect(true, 200000)) {
        const std::string afd = streamed(store, *collection);
        ASSERT_LE(afd.size(), 200000u);
        std::size_t at = afd.find("\r\n") + 2; // after the header
        std::uint64_t markings = 0;
        for (std::size_t end; (end = afd.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string record = afd.substr(at, end - at);
            if (record.rfind("999999999", 0) == 0) { // the trailer counts this part's markings
                EXPECT_EQ(std::stoull(record.substr(18, 9)), markings) << record;
                break;
            }
            ASSERT_EQ(std::stoull(record.substr(0, 9)), next) << "records in order, none skipped";
            markings += record[9] == '3';
            ++next;
        }
        EXPECT_EQ(next - 1, collection->lastNsr);
        ASSERT_TRUE(store.confirm(collection->lastNsr));
        ++parts;
    }
    EXPECT_EQ(next - 1, store.recordCount());
    EXPECT_GT(parts, 2u);

    // "T" starts again from the first record.
    const auto all = store.collect(false, 1 << 30);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->lastNsr, store.recordCount());
}

// A part made ahead, while the one before it is on its way, is sent only if
// nothing it was made of changed: a new record, the mark, the request.
TEST(ClockStore, aPartMadeAheadIsCurrentUntilARecordOrTheMarkMoves)
{
    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    ASSERT_EQ(store.registerEmployee('I', "12012345672", "Nome"), 13);
    ASSERT_EQ(store.punch("12012345672", std::nullopt, 100), 0);
    const auto ahead = store.collect(true, 1 << 20, 50);
    ASSERT_TRUE(ahead);
    EXPECT_TRUE(store.isCurrent(*ahead, true, 50));
    EXPECT_FALSE(store.isCurrent(*ahead, false, 50));
    EXPECT_FALSE(store.isCurrent(*ahead, true, 60));
    ASSERT_EQ(store.punch("12012345672", std::nullopt, 1), 0);
    EXPECT_FALSE(store.isCurrent(*ahead, true, 50)) << "a new record";
    const auto again = store.collect(true, 1 << 20, 50);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lastNsr, ahead->lastNsr + 1);
    ASSERT_TRUE(store.confirm(10));
    EXPECT_FALSE(store.isCurrent(*again, true, 50)) << "the mark moved";
}

// The type 1 header has its 232 characters with or without an employer.
TEST(ClockStore, theHeaderIsWholeWhateverTheEmployer)
{
    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    ASSERT_EQ(store.registerEmployee('I', "12012345672", "Nome"), 13);
    const auto headerNow = [&] { return store.collect(false, 1 << 20)->header; };
    for (const afd::Employer &employer : {afd::Employer{"1", "11222333000181", "", "Padaria", "Rua A"},
                                          afd::Employer{"2", "12345678909", "", "Ana", "Rua B"}}) {
        const std::string header = headerNow();
        EXPECT_EQ(header.size(), 232u + 2) << header;
        EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
        ASSERT_EQ(store.registerEmployer(employer), 15);
    }
    EXPECT_EQ(headerNow().size(), 232u + 2);
}

namespace {

const char *const kPis = "12012345672";

std::string readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

TEST(ClockTime, readsOnlyRealDatesAndTimes)
{
    struct Case {
        const char *text;
        bool valid;
    } cases[] = {{"290220240000", true},
                 {"311229992359", true},
                 {"010120000000", true},
                 {"290220270800", false},
                 {"310420260800", false},
                 {"010120302400", false},
                 {"010120300060", false},
                 {"00012030"
                  "0800",
                  false},
                 {"01012030-0-0", false},
                 {"0101203008", false},
                 {"01/01/203008", false}};
    for (const Case &c : cases) {
        std::time_t moment = 0;
        EXPECT_EQ(afd::parseDateTime(c.text, moment), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(afd::dateTime(moment), c.text);
        }
    }
}

// A zone is the offset from UTC an integrator types, within the zones there
// are; the machine's own is the one its local time shows.
TEST(ClockTime, readsZonesAsTheyAreWrittenAndTheMachinesOwn)
{
    struct Case {
        const char *text;
        std::optional<int> minutes;
    } cases[] = {{"-03:00", -180},
                 {"-0300", -180},
                 {"-03", -180},
                 {"-3", -180},
                 {"UTC-3", -180},
                 {"+05:30", 330},
                 {"+00:00", 0},
                 {"-12:00", -720},
                 {"+14:00", 840},
                 {"-12:01", std::nullopt},
                 {"+14:30", std::nullopt},
                 {"03:00", std::nullopt},
                 {"-03:60", std::nullopt},
                 {"-3:0", std::nullopt},
                 {"-030", std::nullopt},
                 {"-03:00 ", std::nullopt},
                 {"", std::nullopt},
                 {"Brasília", std::nullopt}};
    for (const Case &c : cases) {
        const std::optional<afd::Zone> zone = afd::parseZone(c.text);
        EXPECT_EQ(zone ? std::optional<int>(zone->minutes) : std::nullopt, c.minutes) << c.text;
    }
    EXPECT_EQ(afd::zoneText(afd::Zone{-180}), "-03:00");
    EXPECT_EQ(afd::zoneText(afd::Zone{330}), "+05:30");
    EXPECT_EQ(afd::zoneText(afd::Zone{0}), "+00:00");
    EXPECT_EQ(afd::machineZone().minutes, QDateTime::currentDateTime().offsetFromUtc() / 60);
}

// The clock's minutes run on whatever the machine's time zone does: a night
// when the clocks go back an hour brings no stamp back.
#ifndef _WIN32
namespace {

// The clock's time stamped on the markings of a collection, in order.
std::vector<std::time_t> markingTimes(ClockStore &store)
{
    std::vector<std::time_t> times;
    const std::string afd = streamed(store, *store.collect(false, 1 << 30));
    for (std::size_t at = 0, end; (end = afd.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::time_t moment = 0;
        if (afd[at + 9] == '3' && afd::parseDateTime(afd.substr(at + 10, 12), moment))
            times.push_back(moment);
    }
    return times;
}

// The machine's time zone set to tz (a TZ value) for as long as it lives.
class MachineZone {
public:
    explicit MachineZone(const char *tz) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~MachineZone()
    {
        m_saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", m_saved);
        tzset();
    }
    MachineZone(const MachineZone &) = delete;
    MachineZone &operator=(const MachineZone &) = delete;

private:
    QByteArray m_saved;
};

} // namespace

TEST(ClockStore, stampsNeverGoBackWhenTheMachinesZoneChangesHour)
{
    {
        const MachineZone berlin("Europe/Berlin");
        TestFolder folder;
        ClockStore store(folder.file("relogio").toStdString());
        ASSERT_EQ(store.registerEmployee('I', kPis, "Nome"), 13);
        std::time_t night = 0;
        ASSERT_TRUE(afd::parseDateTime("271020240130", night));
        ASSERT_EQ(store.adjust(night), 0);
        ASSERT_EQ(store.punch(kPis, std::nullopt, 150), 0);
        const std::vector<std::time_t> times = markingTimes(store);
        ASSERT_EQ(times.size(), 150u);
        for (std::size_t i = 1; i < times.size(); ++i)
            ASSERT_EQ(times[i] - times[i - 1], 60) << afd::dateTime(times[i]);
    }
}

namespace {

// A time of an AFD as a reader of its layout finds it: the record's type, the
// clock's time it shows and, in the 671 layout, the zone written beside it.
struct Stamp {
    char type;
    std::time_t wall;
    std::string zone;
};

std::vector<Stamp> stampsOf(const std::string &afd, bool p671)
{
    std::vector<Stamp> stamps;
    const auto take = [&](char type, const std::string &text) {
        // 671: "AAAA-MM-ddThh:mm:00-0300"; 1510: "DDMMAAAAHHMM".
        const std::string compact = p671 ? text.substr(8, 2) + text.substr(5, 2) + text.substr(0, 4) +
                                               text.substr(11, 2) + text.substr(14, 2)
                                         : text;
        Stamp stamp{type, 0, p671 ? text.substr(19) : std::string()};
        EXPECT_TRUE(afd::parseDateTime(compact, stamp.wall)) << text;
        stamps.push_back(stamp);
    };
    const std::size_t width = p671 ? 24 : 12;
    for (std::size_t at = 0, end; (end = afd.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = afd.substr(at, end - at);
        if (line.rfind("999999999", 0) == 0) // the trailer
            continue;
        if (line[9] == '1')
            take('1', line.substr(p671 ? 226 : 220, width)); // the generation
        else
            take(line[9], line.substr(10, width));
        if (line[9] == '4')
            take('=', line.substr(10 + width, width)); // the time the adjustment set
    }
    return stamps;
}

} // namespace

// Every stamp of either layout is the clock's own time in its zone: the zone
// it was made with, or else the machine's. The 671 layout writes that zone
// beside every time. A clock in Brasília on a machine kept in UTC stamps a
// marking punched at 01:01 UTC 22:01, the evening before.
TEST(ClockStore, everyStampIsTheClocksTimeInItsZone)
{
    struct Case {
        const char *name;
        const char *machine; // TZ
        std::optional<afd::Zone> asked;
        int minutes;
        const char *written;
    } cases[] = {
        {"brasiliaOnAMachineInUtc", "UTC0", afd::Zone{-180}, -180, "-0300"},
        {"theMachinesUtc", "UTC0", std::nullopt, 0, "+0000"},
        {"kolkataOnAMachineInBrasilia", "BRT3", afd::Zone{330}, 330, "+0530"},
        {"theMachinesManaus", "AMT4", std::nullopt, -240, "-0400"},
    };
    for (const Case &c : cases)
        for (const afd::Layout layout : {afd::Layout::P1510, afd::Layout::P671}) {
            const bool p671 = layout == afd::Layout::P671;
            SCOPED_TRACE(std::string(c.name) + (p671 ? " 671" : " 1510"));
            const MachineZone machine(c.machine);
            TestFolder folder;
            ClockStore store(folder.file("relogio").toStdString(), layout, c.asked);
            EXPECT_EQ(store.zone().minutes, c.minutes);
            const std::string employee = p671 ? "05185738502" : kPis;
            const std::time_t shift = std::time_t{c.minutes} * 60,
                              from = afd::startOfMinute(std::time(nullptr) + shift);
            store.recordEvent("02");
            ASSERT_EQ(store.registerEmployee('I', employee, "Nome"), 13);
            ASSERT_EQ(store.punch(employee, std::nullopt, 1), 0);
            const std::time_t set = from - 2 * 86400;
            ASSERT_EQ(store.adjust(set), 0);
            const std::string afd = streamed(store, *store.collect(false, 1 << 20));
            const std::time_t to = afd::startOfMinute(std::time(nullptr) + shift);

            const std::vector<Stamp> stamps = stampsOf(afd, p671);
            ASSERT_EQ(stamps.size(), p671 ? 6u : 5u) << afd;
            for (const Stamp &stamp : stamps) {
                EXPECT_EQ(stamp.zone, p671 ? c.written : "") << stamp.type;
                if (stamp.type == '=' || stamp.type == '1') // the time set, and the header made after it
                    EXPECT_EQ(stamp.wall, set) << stamp.type;
                else
                    EXPECT_TRUE(stamp.wall >= from && stamp.wall <= to)
                        << stamp.type << ": " << afd::dateTime(stamp.wall) << ", not " << afd::dateTime(from);
            }
        }
}
#endif

// What the clock keeps in its folder is its own: one clock at a time works on
// it; a record cut short by a kill goes, but lines it cannot read stop it
// rather than go; a clock file that no clock could hold stops it too.
TEST(ClockStore, itsFolderIsKeptWholeWhateverIsFoundInIt)
{
    struct Case {
        const char *name;
        std::string records; // after one whole record
        std::string clockFile;
        bool starts;
    } cases[] = {
        {"aRecordCutShort", "0000000023", "", true},
        {"linesWithoutTheirCr", "000000002312122026080001201234567\n", "", false},
        {"aLongTailWithoutLineEnds", std::string(400, '0'), "", false},
        {"anOffsetOfTheAges", "", "1000000000000 0\n", false},
        {"anOffsetBeforeTheClocksCalendar", "", "-1000000000 0\n", false},
        {"notAnOffset", "", "abc\n", false},
        {"anOffsetOfHours", "", "-9728 0\n", true},
    };
    const std::string first = "000000001312122026080001201234567"
                              "2\r\n";
    for (const Case &c : cases) {
        TestFolder folder;
        QDir(folder.path()).mkpath(QStringLiteral("relogio"));
        folder.write("relogio/afd.txt", QByteArray::fromStdString(first + c.records));
        if (!std::string(c.clockFile).empty())
            folder.write("relogio/relogio.txt", QByteArray::fromStdString(c.clockFile));
        bool started = true;
        try {
            ClockStore store(folder.file("relogio").toStdString());
        } catch (const std::runtime_error &) {
            started = false;
        }
        EXPECT_EQ(started, c.starts) << c.name;
        EXPECT_EQ(readAll(folder.file("relogio/afd.txt")), c.starts ? first : first + c.records) << c.name;
    }

    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    EXPECT_THROW(ClockStore(folder.file("relogio").toStdString()), std::runtime_error);
}

// An adjustment is its type 4 record: a clock file left as it was before it
// (a kill, a full disk) is made good from the record when the clock starts.
TEST(ClockStore, anAdjustmentHoldsAcrossARestartThroughItsRecord)
{
    TestFolder folder;
    const std::string data = folder.file("relogio").toStdString();
    std::time_t to = 0;
    ASSERT_TRUE(afd::parseDateTime("01032026"
                                   "0800",
                                   to));
    std::string before;
    {
        ClockStore store(data);
        ASSERT_EQ(store.registerEmployee('I', kPis, "Nome"), 13);
        before = readAll(folder.file("relogio/relogio.txt"));
        ASSERT_EQ(store.adjust(to), 0);
    }
    folder.write("relogio/relogio.txt", QByteArray::fromStdString(before));
    {
        ClockStore store(data);
        EXPECT_GE(store.clockTime(), to);
        EXPECT_LE(store.clockTime(), to + 120);
        // As far as its calendar goes, and back again.
        ASSERT_TRUE(afd::parseDateTime("311299992300", to));
        ASSERT_EQ(store.adjust(to), 0);
    }
    ClockStore store(data);
    EXPECT_GE(store.clockTime(), to);
}

namespace {

std::time_t moment(const char *ddmmaaaahhmm)
{
    std::time_t at = 0;
    EXPECT_TRUE(afd::parseDateTime(ddmmaaaahhmm, at)) << ddmmaaaahhmm;
    return at;
}

} // namespace

// Whatever the adjustments did, a header's period runs from the earliest to
// the latest date of its records (a type 4 counting by both its times), and
// it is not generated before its last record: in the whole file and in every
// part, in either layout, for a strict reader of that layout. A dozen records
// show it: adjustments back, from the present and from the day after a
// midnight the markings ran across, and every run of one to a few records as
// a part.
TEST(ClockStore, everyPartsHeaderCoversItsRecordsInEitherLayout)
{
    for (const afd::Layout layout : {afd::Layout::P1510, afd::Layout::P671}) {
        const bool p671 = layout == afd::Layout::P671;
        SCOPED_TRACE(p671 ? "671" : "1510");
        TestFolder folder;
        ClockStore store(folder.file("relogio").toStdString(), layout);
        const std::string employee = p671 ? "05185738502" : kPis;
        ASSERT_EQ(store.registerEmployer({"1", "11222333000181", "", "Padaria", "Rua A"}, moment("011120260800")), 15);
        store.recordEvent("02", moment("011120260801"));
        ASSERT_EQ(store.registerEmployee('I', employee, "Jos\xe9", moment("011120260802")), 13);
        const std::time_t present = store.clockTime(); // the first adjustment's time before
        ASSERT_EQ(store.adjust(moment("051120260800")), 0);
        ASSERT_EQ(store.adjust(moment("211220262358")), 0);
        ASSERT_EQ(store.punch(employee, std::nullopt, 4), 0); // to 22/12 00:01
        ASSERT_EQ(store.adjust(moment("101220260800")), 0);
        ASSERT_EQ(store.punch(employee, std::nullopt, 3), 0);

        const std::string all = streamed(store, *store.collect(false, 1 << 30));
        EXPECT_EQ(afdreader::problems(QByteArray::fromStdString(all)).join("; ").toStdString(), "");
        const auto date = [&](std::time_t at) {
            const std::string text = afd::dateTime(at); // DDMMAAAAHHMM
            return p671 ? text.substr(4, 4) + "-" + text.substr(2, 2) + "-" + text.substr(0, 2) : text.substr(0, 8);
        };
        EXPECT_EQ(all.substr(p671 ? 206 : 204, p671 ? 20 : 16),
                  date(std::min(moment("011120260800"), present)) + date(std::max(moment("221220260001"), present)));

        for (std::uint64_t after = 0; after < store.recordCount(); ++after)
            for (const std::uint64_t maxBytes : {1, 700, 900}) {
                const auto part = store.collect(false, maxBytes, after);
                ASSERT_TRUE(part);
                if (maxBytes == 1) {
                    EXPECT_EQ(part->lastNsr, after + 1) << "a part of one record";
                }
                const std::string afd = streamed(store, *part);
                EXPECT_EQ(afdreader::problems(QByteArray::fromStdString(afd)).join("; ").toStdString(), "")
                    << "the part after NSR " << after << " of at most " << maxBytes << " bytes";
            }
    }
}

// A clock keeps the layout it was made with; a folder of 1510 records from
// before there were two layouts stays a 1510 clock.
TEST(ClockStore, keepsItsLayoutForLife)
{
    TestFolder folder;
    const std::string p671 = folder.file("671").toStdString(), p1510 = folder.file("1510").toStdString();
    {
        ClockStore store(p671, afd::Layout::P671);
    }
    {
        ClockStore store(p1510);
        ASSERT_EQ(store.registerEmployee('I', kPis, "Nome"), 13);
    }
    EXPECT_EQ(ClockStore(p671).layout(), afd::Layout::P671);
    EXPECT_EQ(ClockStore(p1510).layout(), afd::Layout::P1510);
    EXPECT_EQ(ClockStore(p1510, afd::Layout::P1510).layout(), afd::Layout::P1510);
    EXPECT_THROW(ClockStore(p671, afd::Layout::P1510), std::runtime_error);
    EXPECT_THROW(ClockStore(p1510, afd::Layout::P671), std::runtime_error);
    EXPECT_EQ(readAll(folder.file("1510/afd.txt")).size(), 87u + 2); // untouched
}

// A clock knows its employer and employees from their records, in either
// layout, as they were registered and when it starts again: the header names
// the employer, an excluded employee punches no more, an included one is
// altered by a repeated inclusion.
TEST(ClockStore, readsItsEmployerAndEmployeesBackFromTheirRecords)
{
    const auto filled = [](const std::string &text, std::size_t width, char fill) {
        return fill == '0' ? std::string(width - text.size(), '0') + text
                           : text + std::string(width - text.size(), ' ');
    };
    for (const afd::Layout layout : {afd::Layout::P1510, afd::Layout::P671}) {
        const bool p671 = layout == afd::Layout::P671;
        const std::string kept = p671 ? "39053344705" : kPis, gone = p671 ? "05185738502" : "12345678900";
        for (const afd::Employer &employer : {afd::Employer{"1", "11222333000181", "123456789012", "Padaria", "Rua A"},
                                              afd::Employer{"2", "12345678909", "", "Ana", "Rua B"}}) {
            SCOPED_TRACE(std::string(p671 ? "671 " : "1510 ") + employer.identifier);
            // The header's employer: type, identifier, CEI (a CNO field of 14 at 671), name.
            const std::string cei = p671 ? (employer.cei.empty() ? std::string(14, ' ') : "00" + employer.cei)
                                         : filled(employer.cei, 12, '0');
            const std::string named = "0000000001" + employer.type + filled(employer.identifier, 14, '0') + cei +
                                      filled(employer.companyName, 150, ' ');
            TestFolder folder;
            const std::string data = folder.file("relogio").toStdString();
            {
                ClockStore store(data, layout);
                ASSERT_EQ(store.registerEmployer(employer), 15);
                ASSERT_EQ(store.registerEmployee('I', kept, "Jos\xe9"), 13);
                ASSERT_EQ(store.registerEmployee('I', gone, "Maria"), 13);
                ASSERT_EQ(store.registerEmployee('A', kept, "Jos\xe9 Silva"), 13);
                ASSERT_EQ(store.registerEmployee('E', gone, "Maria"), 13);
                EXPECT_EQ(store.collect(false, 1 << 20)->header.substr(0, named.size()), named);
            }
            ClockStore store(data);
            EXPECT_EQ(store.collect(false, 1 << 20)->header.substr(0, named.size()), named);
            EXPECT_EQ(store.punch(gone, std::nullopt, 1), 1);
            EXPECT_EQ(store.registerEmployee('A', gone, "Maria"), 1) << "nobody to alter";
            ASSERT_EQ(store.punch(kept, std::nullopt, 1), 0);
            ASSERT_EQ(store.registerEmployee('I', kept, "Jos\xe9"), 13);
            const std::string afd = streamed(store, *store.collect(false, 1 << 20));
            const std::size_t trailer = afd.rfind("\r\n", afd.size() - 3) + 2;
            const std::size_t last = afd.rfind("\r\n", trailer - 3) + 2;
            EXPECT_EQ(afd.substr(last + 9, 1), "5");
            EXPECT_EQ(afd.substr(last + (p671 ? 34 : 22), 1), "A") << "a repeated inclusion alters";
        }
    }
}

// A clock's zone is set when it is made: one that has stamped nothing takes
// another (and that zone's time), one with records keeps its own. A folder of
// a clock from before clocks had zones goes on with the time it had, in the
// zone its records were stamped in: -03:00, which its 671 records named, or
// the computer's, whose time a 1510 clock showed.
TEST(ClockStore, keepsItsZoneOnceItHasRecords)
{
    TestFolder folder;
    const std::string data = folder.file("relogio").toStdString();
    {
        ClockStore made(data, std::nullopt, afd::Zone{330});
    }
    {
        ClockStore store(data, std::nullopt, afd::kBrasilia);
        EXPECT_EQ(store.zone(), afd::kBrasilia);
        EXPECT_LE(std::abs(store.clockTime() - (std::time(nullptr) - 3 * 3600)), 5);
        ASSERT_EQ(store.registerEmployee('I', kPis, "Nome"), 13);
    }
    EXPECT_EQ(readAll(folder.file("relogio/fuso.txt")), "-03:00\n");
    EXPECT_EQ(ClockStore(data).zone(), afd::kBrasilia);
    EXPECT_EQ(ClockStore(data, std::nullopt, afd::kBrasilia).zone(), afd::kBrasilia);
    EXPECT_THROW(ClockStore(data, std::nullopt, afd::Zone{-240}), std::runtime_error);
    // As a person may write it.
    for (const QByteArray &written : {QByteArray("-03:00\r\n"), QByteArray("-03:00")}) {
        folder.write("relogio/fuso.txt", written);
        EXPECT_EQ(ClockStore(data).zone(), afd::kBrasilia) << written.toStdString();
    }
    folder.write("relogio/fuso.txt", "-03:00 horas\n");
    EXPECT_THROW(ClockStore{data}, std::runtime_error);

    for (const afd::Layout layout : {afd::Layout::P1510, afd::Layout::P671}) {
        const bool p671 = layout == afd::Layout::P671;
        SCOPED_TRACE(p671 ? "671" : "1510");
        TestFolder earlier;
        QDir(earlier.path()).mkpath(QStringLiteral("relogio"));
        const std::string employee = p671 ? "05185738502" : kPis;
        earlier.write("relogio/afd.txt",
                      QByteArray::fromStdString(afd::employeeRecord({layout, afd::kBrasilia}, 1, moment("010120260800"),
                                                                    'I', employee, "Nome") +
                                                "\r\n"));
        if (p671)
            earlier.write("relogio/portaria.txt", "671\n");
        earlier.write("relogio/relogio.txt", "3600 0\n"); // an hour ahead of UTC
        ClockStore store(earlier.file("relogio").toStdString());
        EXPECT_EQ(store.zone(), p671 ? afd::kBrasilia : afd::machineZone());
        EXPECT_LE(std::abs(store.clockTime() - (std::time(nullptr) + 3600)), 5) << "its time goes on";
        ASSERT_EQ(store.punch(employee, std::nullopt, 1), 0);
        const std::string afd = streamed(store, *store.collect(false, 1 << 20));
        if (p671) {
            EXPECT_EQ(afd.substr(afd.find("\r\n000000002") + 2 + 29, 5), "-0300");
        }
        EXPECT_EQ(readAll(earlier.file("relogio/fuso.txt")), afd::zoneText(store.zone()) + "\n");
    }
}

TEST(Crc16, isModbusInBothTheClockAndTheReader)
{
    EXPECT_EQ(afd::crcText("123456789"), "4B37");
    EXPECT_EQ(afdreader::crc16("123456789"), 0x4B37);
}

// The reasons the stand-in quotes are the system's own sentences, ready to go
// inside ours: no line end, no full stop, never a bare number where the
// system has words.
TEST(SystemMessage, isTheSystemsOwnSentence)
{
#ifdef _WIN32
    const unsigned long notFound = ERROR_FILE_NOT_FOUND;
#else
    const unsigned long notFound = ENOENT;
#endif
    const std::string message = kronodex::systemMessage(notFound);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message, "erro " + std::to_string(notFound));
    EXPECT_NE(message.back(), '.');
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos);
}
