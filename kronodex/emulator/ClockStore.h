#pragma once

#include "AfdRecords.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kronodex {

// What the emulated clock keeps: the employer, the employees and every AFD record,
// in a folder. A record is on disk (flushed) before the request that made it is
// acknowledged, so a restart or a kill loses nothing that was answered.
class ClockStore {
public:
    // Loads the folder, creating it when needed; throws std::runtime_error when it cannot.
    explicit ClockStore(std::string folder);

    std::int32_t registerEmployer(const afd::Employer &employer);
    std::int32_t registerEmployee(char operation, const std::string &pis, const std::string &name);

    // Appends count markings one minute apart from first. 0 when recorded, 1 for a
    // PIS the clock does not know.
    std::int32_t punch(const std::string &pis, std::time_t first, std::uint64_t count);

    struct Collection {
        std::uint64_t lastNsr = 0;
        std::string afd; // header, records, trailer; CR LF lines
    };
    // "N": the records after the collected mark; "T": all. Nothing when there are none.
    std::optional<Collection> collect(bool onlyNew);

    // Moves the collected mark to lastNsr once the collector has the file. False
    // when lastNsr is not a record of this clock.
    bool confirm(std::uint64_t lastNsr);

    std::size_t recordCount();

private:
    void load();
    void appendRecords(const std::vector<std::string> &records); // throws when the disk refuses
    void apply(const std::string &record);

    std::mutex m_mutex;
    std::string m_folder;
    std::vector<std::string> m_records; // in NSR order, NSR = index + 1
    std::optional<afd::Employer> m_employer;
    std::map<std::string, std::string> m_employees; // PIS -> name
    std::uint64_t m_collected = 0;
};

} // namespace kronodex
