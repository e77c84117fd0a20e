#pragma once

// The records of the AFD file, in either layout (AfdLayout.h): every record is
// one line that starts with its NSR (9 digits) and its type (position 10).

#include "kronodex/emulator/ClockTime.h"
#include "kronodex/protocol/AfdLayout.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kronodex::afd {

struct Employer {
    std::string type = "1"; // "1" CNPJ, "2" CPF
    std::string identifier, cei, companyName, address;
};

// The 671 layout's fixed parts: the CPF of the person every record names as
// responsible (the clock's keeper, fictitious) and the maker's CNPJ
// (fictitious too).
inline constexpr std::string_view kKeeperCpf = "11144477735";
inline constexpr std::string_view kMakerCnpj = "99900000000105";

// How a clock writes its records: its layout, and the zone of its clock,
// which the 671 layout writes beside every time.
struct Format {
    Layout layout = Layout::P1510;
    Zone zone;
};

// Every time below is the clock's own, in its zone.
// The header of a file whose records run from first to last (their dates only count).
std::string header(Format format, const Employer &employer, std::time_t first, std::time_t last, std::time_t generated);
std::string employerRecord(Format format, std::uint64_t nsr, std::time_t at, const Employer &employer);
// The employee by PIS (1510) or by CPF (671).
std::string markingRecord(Format format, std::uint64_t nsr, std::time_t at, std::string_view employee);
std::string employeeRecord(Format format, std::uint64_t nsr, std::time_t at, char operation, std::string_view employee,
                           std::string_view name);
// A clock adjustment: the clock's time before it and after it.
std::string adjustmentRecord(Format format, std::uint64_t nsr, std::time_t before, std::time_t after);
// A 671 event (type 6), code "01" to "06".
std::string eventRecord(Zone zone, std::uint64_t nsr, std::time_t at, std::string_view code);

// "AAAA-MM-ddThh:mm:00-0300" of a clock time in its zone, and back, the
// zone aside (false when it is not one).
std::string zonedDateTime(std::time_t wall, Zone zone);
bool parseZonedDateTime(std::string_view text, std::time_t &wall);

// The parts of a stored record, read back when the clock starts.
std::uint64_t nsrOf(std::string_view record); // 0 when the record has none
char typeOf(std::string_view record);         // position 10
// The times a record holds: its stamp twice, or for a type 4 the time before
// and the time set. False when it holds no valid one.
bool timesOf(Layout layout, std::string_view record, std::time_t &first, std::time_t &second);
// The clock's time once record was made: its own for most types, the time set
// for type 4.
bool clockTimeAfter(Layout layout, std::string_view record, std::time_t &moment);
std::string field(std::string_view record, std::size_t position, std::size_t length); // 1-based, right blanks cut

} // namespace kronodex::afd
