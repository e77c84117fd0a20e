/*
 * Builds the fixed-width lines of an AFD and reads parts of them back. The record builders join
 * padded fields in file order, in the 1510 or 671 form that Format::layout selects, and leave the
 * CR LF to the caller. ClockStore appends these lines to its records file and reads them back at
 * start to rebuild its state. Writers and readers share positions: a field that changes width
 * breaks timesOf or the offsets ClockStore keeps for each layout.
 */
#include "kronodex/emulator/AfdRecords.h"

#include "kronodex/emulator/ClockTime.h"
#include "kronodex/protocol/AfdTally.h"

#include <charconv>

namespace kronodex::afd {

// Zeros go on the left: an 11-digit CPF at width 12 gains one in front. A longer value loses its
// right end, which also keeps width - text.size() from wrapping below zero.
static std::string digitsField(std::string_view value, std::size_t width)
{
    std::string text(value.substr(0, width));
    return std::string(width - text.size(), '0') + text;
}

// Blanks go on the right, where field() cuts them off again. The width counts bytes.
static std::string textField(std::string_view value, std::size_t width)
{
    std::string text(value.substr(0, width));
    return text + std::string(width - text.size(), ' ');
}

// The checksum covers the record as it stands on entry, so nothing may be added after it but the
// line end.
static std::string withCrc(std::string record)
{
    record += crcText(record);
    return record;
}

// The emulator's fabrication number: a numeric field of 17 digits, fictitious.
static const std::string kSerialNumber = "99900000000000001";

static std::string date1510(std::time_t wall) { return dateTime(wall).substr(0, 8); }
// "AAAA-MM-ddThh:mm:00", the zone still to come.
static std::string dateTime671(std::time_t wall)
{
    const std::string t = dateTime(wall); // DDMMAAAAHHMM
    return t.substr(4, 4) + "-" + t.substr(2, 2) + "-" + t.substr(0, 2) + "T" + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":00";
}

static std::string date671(std::time_t wall) { return dateTime671(wall).substr(0, 10); }

std::string zonedDateTime(std::time_t wall, Zone zone)
{
    std::string text = zoneText(zone); // "-03:00"
    // Without the colon "-03:00" becomes "-0300" and the whole text is 24 characters, the width
    // timesOf cuts out.
    text.erase(3, 1);
    return dateTime671(wall) + text;
}

bool parseZonedDateTime(std::string_view text, std::time_t &wall)
{
    // The length is tested first so that the indexing after it stays in range.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text.substr(17, 2) != "00" || (text[19] != '-' && text[19] != '+'))
        return false;
    for (const std::size_t at : {20, 21, 22, 23})
        if (text[at] < '0' || text[at] > '9')
            return false;
    // Reordered for parseDateTime, which judges the date itself: "2024-03-05T14:07:00-0300"
    // becomes "050320241407".
    const std::string compact = std::string(text.substr(8, 2)) + std::string(text.substr(5, 2)) +
                                std::string(text.substr(0, 4)) + std::string(text.substr(11, 2)) +
                                std::string(text.substr(14, 2));
    return parseDateTime(compact, wall);
}

// A CNO or CAEPF of the 671 header and type 2: the CEI, or blank when there is none.
static std::string workSiteField(std::string_view cei)
{
    // A 12-digit CEI gets two zeros in front, so ClockStore reads it from position 66 of a type 2
    // record, not 64.
    return cei.empty() ? std::string(14, ' ') : digitsField(cei, 14);
}

std::string header(Format format, const Employer &employer, std::time_t first, std::time_t last, std::time_t generated)
{
    if (format.layout == Layout::P1510)
        return "000000000"
               "1" +
               employer.type + digitsField(employer.identifier, 14) + digitsField(employer.cei, 12) +
               textField(employer.companyName, 150) + kSerialNumber + date1510(first) + date1510(last) +
               dateTime(generated);
    return withCrc("000000000"
                   "1" +
                   employer.type + digitsField(employer.identifier, 14) + workSiteField(employer.cei) +
                   textField(employer.companyName, 150) + kSerialNumber + date671(first) + date671(last) +
                   zonedDateTime(generated, format.zone) + "003" + "1" + std::string(kMakerCnpj) +
                   textField("SimKronodex", 30));
}

std::string employerRecord(Format format, std::uint64_t nsr, std::time_t at, const Employer &employer)
{
    // The employer's type falls at position 23 here (after 9 + 1 + 12) and at 49 in the 671 form
    // (after 9 + 1 + 24 + 14), as ClockStore's field tables expect.
    if (format.layout == Layout::P1510)
        return number(nsr, 9) + "2" + dateTime(at) + employer.type + digitsField(employer.identifier, 14) +
               digitsField(employer.cei, 12) + textField(employer.companyName, 150) + textField(employer.address, 100);
    return withCrc(number(nsr, 9) + "2" + zonedDateTime(at, format.zone) + digitsField(kKeeperCpf, 14) + employer.type +
                   digitsField(employer.identifier, 14) + workSiteField(employer.cei) +
                   textField(employer.companyName, 150) + textField(employer.address, 100));
}

std::string markingRecord(Format format, std::uint64_t nsr, std::time_t at, std::string_view employee)
{
    if (format.layout == Layout::P1510)
        return number(nsr, 9) + "3" + dateTime(at) + digitsField(employee, 12);
    return withCrc(number(nsr, 9) + "3" + zonedDateTime(at, format.zone) + digitsField(employee, 12));
}

std::string employeeRecord(Format format, std::uint64_t nsr, std::time_t at, char operation, std::string_view employee,
                           std::string_view name)
{
    // An 11-digit employee number sits behind one zero in its 12 positions; ClockStore reads the
    // 11 digits, from 25 or 37, as the employee's key.
    if (format.layout == Layout::P1510)
        return number(nsr, 9) + "5" + dateTime(at) + operation + digitsField(employee, 12) + textField(name, 52);
    return withCrc(number(nsr, 9) + "5" + zonedDateTime(at, format.zone) + operation + digitsField(employee, 12) +
                   textField(name, 52) + std::string(4, ' ') + std::string(kKeeperCpf));
}

std::string adjustmentRecord(Format format, std::uint64_t nsr, std::time_t before, std::time_t after)
{
    // The order matters: when the clock file lags behind, ClockStore::load adds the second time
    // minus the first to the clock's offset.
    if (format.layout == Layout::P1510)
        return number(nsr, 9) + "4" + dateTime(before) + dateTime(after);
    return withCrc(number(nsr, 9) + "4" + zonedDateTime(before, format.zone) + zonedDateTime(after, format.zone) +
                   std::string(kKeeperCpf));
}

std::string eventRecord(Zone zone, std::uint64_t nsr, std::time_t at, std::string_view code)
{
    // Unlike the other 671 records built here, a type 6 carries no checksum.
    return number(nsr, 9) + "6" + zonedDateTime(at, zone) + digitsField(code, 2);
}

std::uint64_t nsrOf(std::string_view record)
{
    std::uint64_t nsr = 0;
    if (record.size() < 10)
        return 0;
    const auto [end, error] = std::from_chars(record.data(), record.data() + 9, nsr);
    // from_chars stops at the first character that is no digit, so the end is checked too:
    // "00000012x" would otherwise pass as 12. Zero can mean failure because stored records count
    // from 1.
    return error == std::errc() && end == record.data() + 9 ? nsr : 0;
}

char typeOf(std::string_view record) { return record.size() >= 10 ? record[9] : '\0'; }

bool timesOf(Layout layout, std::string_view record, std::time_t &first, std::time_t &second)
{
    // Offsets are 0-based here: the first time starts at 10, and a type 4's second at 22 (1510) or
    // 34 (671).
    const std::size_t width = layout == Layout::P1510 ? 12 : 24;
    const auto parse = [&](std::size_t at, std::time_t &moment) {
        if (record.size() < at + width)
            return false;
        return layout == Layout::P1510 ? parseDateTime(record.substr(at, width), moment)
                                       : parseZonedDateTime(record.substr(at, width), moment);
    };
    if (!parse(10, first))
        return false;
    if (typeOf(record) != '4') {
        second = first;
        return true;
    }
    // By now first is already set, so a caller must go by the result and not by what first holds.
    return parse(10 + width, second);
}

bool clockTimeAfter(Layout layout, std::string_view record, std::time_t &moment)
{
    std::time_t first = 0;
    return timesOf(layout, record, first, moment);
}

std::string field(std::string_view record, std::size_t position, std::size_t length)
{
    // Position 0 wraps to the largest size_t and so gives an empty string, like a position past
    // the end.
    if (position - 1 >= record.size())
        return {};
    std::string value(record.substr(position - 1, length));
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

} // namespace kronodex::afd
