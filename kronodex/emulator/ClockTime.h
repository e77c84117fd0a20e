#pragma once

// The clock's time as its face shows it: seconds of a plain calendar, with no
// time zone and no daylight saving, so that its minutes run one after another
// whatever the machine's zone does. Counted from 01/01/1970 00:00.

#include <ctime>
#include <string>
#include <string_view>

namespace kronodex::afd {

// "DDMMAAAAHHMM" of a clock time, and back (false when it is no real date and
// time: digits only, 31/02 and 24:00 refused).
std::string dateTime(std::time_t wall);
bool parseDateTime(std::string_view text, std::time_t &wall);

// The machine's own local time now, on that calendar.
std::time_t machineWallTime();

// Midnight of the day of wall, and the start of its minute.
std::time_t startOfDay(std::time_t wall);
std::time_t startOfMinute(std::time_t wall);

} // namespace kronodex::afd
