#pragma once

#include "kronodex/emulator/AfdRecords.h"
#include "kronodex/emulator/StoreFiles.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kronodex {

// What the emulated clock keeps: the employer, the employees and every AFD record,
// in a folder. A record is on disk (flushed) before the request that made it is
// acknowledged, so a restart or a kill loses nothing that was answered. The
// records stay on disk: memory holds the employees and a sparse index, however
// many markings pile up.
class ClockStore {
public:
    // Markings one punch request may make.
    static constexpr std::uint64_t kMaxPunchCount = 1'000'000;

    // Loads the folder, creating it when needed; throws std::runtime_error when
    // it cannot. A clock keeps its layout for life: a new one takes layout (by
    // default Portaria 1510's), one that has records or a layout refuses another.
    // So with its zone: a clock without records takes zone (by default the
    // computer's own) and starts at its time there; one with records refuses
    // another.
    explicit ClockStore(std::string folder, std::optional<afd::Layout> layout = std::nullopt,
                        std::optional<afd::Zone> zone = std::nullopt);

    afd::Layout layout() const { return m_layout; }
    afd::Zone zone() const { return m_zone; }

    // The clock keeps its own time: its zone's, moved by every adjustment,
    // and never before its last record. Records are stamped with it.
    std::time_t clockTime();

    // Registrations are dated at, by default the clock's time.
    std::int32_t registerEmployer(const afd::Employer &employer, std::optional<std::time_t> at = {});
    // The employee by PIS at a 1510 clock, by CPF at a 671 one.
    std::int32_t registerEmployee(char operation, const std::string &pis, const std::string &name,
                                  std::optional<std::time_t> at = {});
    // A 671 clock's event (type 6), code "01" to "06"; nothing at a 1510 clock.
    void recordEvent(const std::string &code, std::optional<std::time_t> at = {});

    // Appends count (1 to kMaxPunchCount) markings one minute apart from first,
    // by default the clock's time. A first before the clock's last record or
    // after its present minute is refused, as on a real clock; markings that
    // run past the present move the clock on to the last of them, as if the
    // minutes had gone by. The emulator's punch codes (Wire.h).
    std::int32_t punch(const std::string &pis, std::optional<std::time_t> first, std::uint64_t count);

    // Sets the clock's time to to (a type 4 record: the time before, the time
    // after), kept across restarts. The emulator's punch codes.
    std::int32_t adjust(std::time_t to);

    // A collection: the records up to lastNsr, as they lie in the records file
    // from beginOffset to endOffset, between a header and a trailer.
    struct Collection {
        std::uint64_t lastNsr = 0;
        std::uint64_t beginOffset = 0, endOffset = 0;
        std::string header; // type 1, with its CR LF
        afd::Layout layout = afd::Layout::P1510;
        // The whole AFD file's size: header, records, trailer.
        std::uint64_t size() const;

    private:
        friend class ClockStore;
        // What it was made of: the request, the store's changes and the
        // minute of its header's stamp.
        bool onlyNew = false;
        std::uint64_t after = 0, changes = 0;
        std::time_t minute = 0;
    };
    // "N": the records after the collected mark; "T": all; and in either case
    // only those after NSR after (what one connection was already sent). At
    // most maxBytes of AFD: the rest waits for the next request. Nothing when
    // there are none.
    std::optional<Collection> collect(bool onlyNew, std::uint64_t maxBytes, std::uint64_t after = 0);
    // Whether collection, made earlier, is what collect would make now: no
    // record, mark or minute since.
    bool isCurrent(const Collection &collection, bool onlyNew, std::uint64_t after);

    // The records of collection, read from disk a chunk at a time into sink (false
    // from sink stops), then the trailer. False when the disk or the sink failed.
    using Sink = std::function<bool(std::string_view bytes)>;
    bool stream(const Collection &collection, const Sink &sink) const;

    // Moves the collected mark to lastNsr once the collector has the file. False
    // when lastNsr is not a record of this clock.
    bool confirm(std::uint64_t lastNsr);

    std::uint64_t recordCount();

private:
    struct Located {
        std::uint64_t offset = 0;
        std::string record;
    };
    // DIR/relogio.txt: the clock's time less the machine's (UTC) in seconds,
    // and the NSR of the last type 4 record that offset holds.
    struct ClockFile {
        std::int64_t offset = 0;
        std::uint64_t nsr = 0;
    };
    void load();
    void loadLayout(std::optional<afd::Layout> wanted);
    void loadZone(std::optional<afd::Zone> wanted);
    void repairTail();
    std::optional<ClockFile> loadClockFile() const; // nothing when there is none; throws when it is not one
    bool saveClockFile();
    void keepClockFile(); // saveClockFile, or a line in the log
    std::time_t clockTimeLocked() const;
    // A record's stamp: what was asked, never before the clock's last record.
    std::time_t stampAt(std::optional<std::time_t> at) const;
    void appendRecords(const std::string &bytes, std::uint64_t count); // throws when the disk refuses
    void apply(std::string_view record);
    afd::Format format() const { return {m_layout, m_zone}; }
    void noteRecord(std::uint64_t offset, std::string_view record);
    Located locate(std::uint64_t nsr) const; // record nsr (1 to m_count) and where it starts

    std::mutex m_mutex;
    std::string m_folder;
    storefiles::FolderLock m_lock;
    std::string m_recordsPath;
    afd::Layout m_layout = afd::Layout::P1510;
    afd::Zone m_zone;
    std::uint64_t m_count = 0;          // records, NSR 1 to m_count
    std::uint64_t m_size = 0;           // bytes of whole records in the records file
    std::vector<std::uint64_t> m_index; // where record 1 + k * kIndexStep starts
    std::string m_lastRecord;
    std::time_t m_lastStamp = 0;     // the clock's time after its last record, to the minute
    std::int64_t m_offset = 0;       // the clock's time less the machine's (UTC), in seconds
    std::uint64_t m_adjustedNsr = 0; // the last type 4 record m_offset holds
    std::optional<afd::Employer> m_employer;
    std::map<std::string, std::string> m_employees; // PIS (or CPF) -> name
    std::uint64_t m_collected = 0;
    std::uint64_t m_changes = 0; // of the records and the mark: what a collection is made of
};

} // namespace kronodex
