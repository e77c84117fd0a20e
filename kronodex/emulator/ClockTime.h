#pragma once

// The clock's time as its face shows it, in its own zone: seconds of a plain
// calendar, with no daylight saving, so that its minutes run one after
// another whatever the machine's zone does. Counted from 01/01/1970 00:00.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex::afd {

// "DDMMAAAAHHMM" of a clock time, and back (false when it is no real date and
// time: digits only, 31/02 and 24:00 refused).
std::string dateTime(std::time_t wall);
bool parseDateTime(std::string_view text, std::time_t &wall);

// A clock's time zone: a fixed offset from UTC, in minutes (-180 for
// Brasília). Brazil keeps no daylight saving, so a clock there has one offset
// all year; a clock set to a zone that has one keeps the offset it was set to.
struct Zone {
    int minutes = 0;
    friend bool operator==(Zone, Zone) = default;
};
inline constexpr Zone kBrasilia{-180};

// "-03:00" (or "-0300", "-03", "-3", "UTC-3"), from -12:00 to +14:00; nothing
// when it is not one.
std::optional<Zone> parseZone(std::string_view text);
std::string zoneText(Zone zone); // "-03:00"

// The computer's own zone now: the offset its local time has from UTC.
Zone machineZone();

// Midnight of the day of wall, and the start of its minute.
std::time_t startOfDay(std::time_t wall);
std::time_t startOfMinute(std::time_t wall);

} // namespace kronodex::afd
