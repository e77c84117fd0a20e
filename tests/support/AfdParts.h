#pragma once

// AFD parts as a clock sends them, for tests of what the library makes of
// them: one line per record (NSR, type, and for a marking its date, time and
// PIS), each ended by CR LF.

#include "tests/support/AfdReader.h"

#include <cstdio>
#include <string>

namespace afdparts {

inline std::string marking(unsigned nsr, const char *end = "\r\n")
{
    char line[64];
    std::snprintf(line, sizeof line, "%09u3161220260800120123456720%s", nsr, end);
    return line;
}

inline std::string header() { return "0000000001" + std::string(222, '0') + "\r\n"; }

inline std::string trailer(unsigned markings)
{
    char line[64];
    std::snprintf(line, sizeof line, "999999999000000000%09u0000000000000000009\r\n", markings);
    return line;
}

// A whole part: header, the markings first to last, the trailer that counts them.
template <typename Marking, typename Trailer>
std::string wholePart(std::string afd, Marking marking, Trailer trailer, unsigned first, unsigned last)
{
    for (unsigned nsr = first; nsr <= last; ++nsr)
        afd += marking(nsr);
    return afd + trailer(last - first + 1);
}

inline std::string part(unsigned first, unsigned last)
{
    return wholePart(
        header(), [](unsigned nsr) { return marking(nsr); }, trailer, first, last);
}

// The same in the 671 layout: a marking of 50 characters ending with its CRC
// (a wrong one with badCrc), a header of 302 and a trailer of 64 counting six types.
inline std::string withCrc(std::string record)
{
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", unsigned(afdreader::crc16(QByteArray::fromStdString(record))));
    return record + crc;
}

inline std::string marking671(unsigned nsr, bool badCrc = false)
{
    char line[64];
    std::snprintf(line, sizeof line, "%09u32026-12-16T08:00:00-0300039053344705", nsr);
    std::string record = withCrc(line);
    if (badCrc)
        record.back() = record.back() == '0' ? '1' : '0';
    return record + "\r\n";
}

inline std::string header671() { return withCrc("0000000001" + std::string(288, '0')) + "\r\n"; }

inline std::string trailer671(unsigned markings)
{
    char line[80];
    std::snprintf(line, sizeof line, "999999999000000000%09u0000000000000000000000000000000000009\r\n", markings);
    return line;
}

inline std::string part671(unsigned first, unsigned last)
{
    return wholePart(
        header671(), [](unsigned nsr) { return marking671(nsr); }, trailer671, first, last);
}

} // namespace afdparts
