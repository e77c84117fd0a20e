#pragma once

// The records of the AFD file (Portaria 1510): every record is one line that
// starts with its NSR (9 digits) and its type (position 10).

#include "kronodex/emulator/ClockTime.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kronodex::afd {

struct Employer {
    std::string type = "1"; // "1" CNPJ, "2" CPF
    std::string identifier, cei, companyName, address;
};

std::string header(const Employer &employer, std::string_view firstDate, std::string_view lastDate,
                   std::time_t generated);
std::string employerRecord(std::uint64_t nsr, std::time_t at, const Employer &employer);
std::string markingRecord(std::uint64_t nsr, std::time_t at, std::string_view pis);
std::string employeeRecord(std::uint64_t nsr, std::time_t at, char operation, std::string_view pis,
                           std::string_view name);
// A clock adjustment: the clock's time before it and after it.
std::string adjustmentRecord(std::uint64_t nsr, std::time_t before, std::time_t after);

// The parts of a stored record, read back when the clock starts.
std::uint64_t nsrOf(std::string_view record);     // 0 when the record has none
char typeOf(std::string_view record);             // position 10
std::string_view dateOf(std::string_view record); // DDMMAAAA of types 2 to 5
// The clock's time once record was made: its own for types 2, 3 and 5, the
// time set for type 4. False when the record holds no valid one.
bool clockTimeAfter(std::string_view record, std::time_t &moment);
std::string field(std::string_view record, std::size_t position, std::size_t length); // 1-based, right blanks cut

} // namespace kronodex::afd
