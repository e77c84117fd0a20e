#include "kronodex/emulator/AfdRecords.h"

#include "kronodex/emulator/ClockTime.h"
#include "kronodex/protocol/AfdTally.h"

#include <charconv>

namespace kronodex::afd {

static std::string digitsField(std::string_view value, std::size_t width)
{
    std::string text(value.substr(0, width));
    return std::string(width - text.size(), '0') + text;
}

static std::string textField(std::string_view value, std::size_t width)
{
    std::string text(value.substr(0, width));
    return text + std::string(width - text.size(), ' ');
}

// The emulator's fabrication number: a numeric field of 17 digits, fictitious.
static const std::string kSerialNumber = "99900000000000001";

std::string header(const Employer &employer, std::string_view firstDate, std::string_view lastDate,
                   std::time_t generated)
{
    return "000000000"
           "1" +
           employer.type + digitsField(employer.identifier, 14) + digitsField(employer.cei, 12) +
           textField(employer.companyName, 150) + kSerialNumber + digitsField(firstDate, 8) + digitsField(lastDate, 8) +
           dateTime(generated);
}

std::string employerRecord(std::uint64_t nsr, std::time_t at, const Employer &employer)
{
    return number(nsr, 9) + "2" + dateTime(at) + employer.type + digitsField(employer.identifier, 14) +
           digitsField(employer.cei, 12) + textField(employer.companyName, 150) + textField(employer.address, 100);
}

std::string markingRecord(std::uint64_t nsr, std::time_t at, std::string_view pis)
{
    return number(nsr, 9) + "3" + dateTime(at) + digitsField(pis, 12);
}

std::string employeeRecord(std::uint64_t nsr, std::time_t at, char operation, std::string_view pis,
                           std::string_view name)
{
    return number(nsr, 9) + "5" + dateTime(at) + operation + digitsField(pis, 12) + textField(name, 52);
}

std::string adjustmentRecord(std::uint64_t nsr, std::time_t before, std::time_t after)
{
    return number(nsr, 9) + "4" + dateTime(before) + dateTime(after);
}

std::uint64_t nsrOf(std::string_view record)
{
    std::uint64_t nsr = 0;
    if (record.size() < 10)
        return 0;
    const auto [end, error] = std::from_chars(record.data(), record.data() + 9, nsr);
    return error == std::errc() && end == record.data() + 9 ? nsr : 0;
}

char typeOf(std::string_view record) { return record.size() >= 10 ? record[9] : '\0'; }

std::string_view dateOf(std::string_view record) { return record.size() >= 18 ? record.substr(10, 8) : ""; }

bool clockTimeAfter(std::string_view record, std::time_t &moment)
{
    const std::size_t at = typeOf(record) == '4' ? 22 : 10;
    return record.size() >= at + 12 && parseDateTime(record.substr(at, 12), moment);
}

std::string field(std::string_view record, std::size_t position, std::size_t length)
{
    if (position - 1 >= record.size())
        return {};
    std::string value(record.substr(position - 1, length));
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

} // namespace kronodex::afd
