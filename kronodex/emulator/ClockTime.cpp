/*
 * Turns wall-clock times into twelve-digit text and back, and reads, writes and measures zone
 * offsets in minutes. A wall time here is a count of seconds that reads as the local calendar when
 * taken as UTC, so formatting, parsing and rounding apply no zone. Dates pass through a pair of
 * day-count conversions that are inverses of each other, and rounding goes down even before 1970.
 * Nothing is kept between calls; machineZone alone depends on the computer's clock and settings.
 */
#include "kronodex/emulator/ClockTime.h"

#include <cstdint>
#include <cstdio>

namespace kronodex::afd {

namespace {

constexpr std::int64_t kDay = 86400;

// Days from 01/01/1970 of a date of the proleptic Gregorian calendar, and back.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so the leap day falls at the end and January and February
    // belong to the year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
    // April, 61 for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. 01/01/1970 gives era 4 and day 135080 of it: 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t &year, unsigned &month, unsigned &day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day, 146096, which would otherwise give year 400 instead of 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    // Month must be 1 to 12, since it indexes this table unchecked.
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Plain division rounds toward zero; this rounds down for a positive by, so -1 second falls in day
// -1, not day 0.
std::int64_t floorDiv(std::int64_t value, std::int64_t by) { return value / by - (value % by < 0); }

} // namespace

std::string dateTime(std::time_t wall)
{
    // The floor keeps inDay within 0 to 86399: -60 gives day -1 and 86340, that is 23:59 on
    // 31/12/1969.
    const std::int64_t seconds = wall, days = floorDiv(seconds, kDay), inDay = seconds - days * kDay;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[32];
    std::snprintf(text, sizeof text, "%02u%02u%04lld%02u%02u", day, month, static_cast<long long>(year),
                  static_cast<unsigned>(inDay / 3600), static_cast<unsigned>(inDay % 3600 / 60));
    return text;
}

bool parseDateTime(std::string_view text, std::time_t &wall)
{
    if (text.size() != 12)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    const auto number = [&](std::size_t at, std::size_t width) {
        unsigned value = 0;
        for (std::size_t i = at; i < at + width; ++i)
            value = value * 10 + unsigned(text[i] - '0');
        return value;
    };
    const unsigned day = number(0, 2), month = number(2, 2), year = number(4, 4), hour = number(8, 2),
                   minute = number(10, 2);
    // The month is tested before daysInMonth uses it. On any refusal wall keeps its former value.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59)
        return false;
    wall = static_cast<std::time_t>(daysFromCivil(year, month, day) * kDay + std::int64_t{hour} * 3600 +
                                    std::int64_t{minute} * 60);
    return true;
}

std::optional<Zone> parseZone(std::string_view text)
{
    if (text.substr(0, 3) == "UTC")
        text.remove_prefix(3);
    if (text.empty() || (text[0] != '-' && text[0] != '+'))
        return std::nullopt;
    const int sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    // Hours of one or two digits, then the minutes after a colon, or right
    // after two digits of hours.
    const std::size_t colon = text.find(':');
    std::string_view hours = text.substr(0, colon), minutes;
    if (colon != std::string_view::npos)
        minutes = text.substr(colon + 1);
    else if (hours.size() == 4)
        minutes = hours.substr(2), hours = hours.substr(0, 2);
    const auto number = [](std::string_view digits, int &value) {
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int hour = 0, minute = 0;
    // An empty minutes reads as 0, so "-3" passes, while "-3:" and "-300" are refused. Two digits
    // at most also keep number from overflowing.
    if (hours.empty() || hours.size() > 2 || !number(hours, hour) ||
        (colon != std::string_view::npos && minutes.size() != 2) || !number(minutes, minute) || minute > 59)
        return std::nullopt;
    // The sign covers the minutes too: "-03:30" is -210, not -150.
    const int offset = sign * (hour * 60 + minute);
    if (offset < -12 * 60 || offset > 14 * 60)
        return std::nullopt;
    return Zone{offset};
}

std::string zoneText(Zone zone)
{
    const int magnitude = zone.minutes < 0 ? -zone.minutes : zone.minutes;
    char text[16];
    // The sign is written apart from the hours because -30 minutes has 0 hours and would lose it.
    std::snprintf(text, sizeof text, "%c%02d:%02d", zone.minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

Zone machineZone()
{
    // The local calendar's reading of this instant less the instant itself:
    // localtime works alike on every system, where the zone's own fields do not.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    const std::int64_t wall = daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) *
                                  kDay +
                              std::int64_t{local.tm_hour} * 3600 + std::int64_t{local.tm_min} * 60 + local.tm_sec;
    // Adding 30 before the floor rounds to the nearest minute: -10800 seconds gives -10770 / 60,
    // floored to -180.
    return Zone{static_cast<int>(floorDiv(wall - now + 30, 60))};
}

std::time_t startOfDay(std::time_t wall) { return static_cast<std::time_t>(floorDiv(wall, kDay) * kDay); }

std::time_t startOfMinute(std::time_t wall) { return static_cast<std::time_t>(floorDiv(wall, 60) * 60); }

} // namespace kronodex::afd
