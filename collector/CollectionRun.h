#pragma once

#include "collector/CollectionOutcome.h"
#include "collector/MarkingHandover.h"
#include "shared/EquipmentSettings.h"
#include "shared/RunLog.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/ExclusiveLock.h"
#include "shared/platform/Platform.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// One collection of a clock's markings into the folder's batidas.txt, from its
// start to its end, without widgets: the log, the folder, the argument, the
// settings, the folder's lock, what earlier runs left, up to six calls to the
// library, the hand-over, and every decision about what the user is told.
// The window shows what it says.
class CollectionRun {
public:
    static constexpr std::chrono::milliseconds kCallBound{10 * 60 * 1000};

    // The run's steps, in their order, for whoever watches them (tests).
    enum class Step {
        Locked,            // the folder's lock taken
        LeftoversSetAside, // what earlier runs left, set aside for their numbers
        Begun,             // the host's earlier file gone, the record written
        Called,            // one call returned, what it wrote set aside
        HandedOver,        // batidas.txt written: the merge, or nothing
        SetAsideRemoved,   // a status-0 run: batidas.txt holds it all
        LastLineWritten,   // the log's "Fim"
        RecordRemoved,     // the last step
    };

    struct Options {
        explicit Options(PauseFunction pauseWith = {}, std::chrono::milliseconds bound = kCallBound,
                         std::function<void(int status)> end = {})
            : pause(std::move(pauseWith)), callBound(bound), endProcess(std::move(end))
        {
        }
        PauseFunction pause;                 // after each call and while the outcome shows
        std::chrono::milliseconds callBound; // one call given up on after this
        // Ends the process right after the run's last step. None (tests): the
        // caller goes on.
        std::function<void(int status)> endProcess;
        std::chrono::milliseconds outcomeShownFor{2000}; // the outcome's text, before the end
        std::function<void(Step)> afterStep;             // told after each step
        // The folder's free bytes (none: unknown); the system's by default.
        std::function<std::optional<qint64>(const QString &folder)> freeSpace;
    };

    // A box for the user, already in the log.
    struct Notice {
        enum class Kind { Warning, Error };
        Kind kind = Kind::Error;
        QString text;
    };

    struct Outcome {
        enum class Kind {
            Collected,      // markings handed over, or none to collect: status 0
            NotDelivered,   // six answers that end nothing: status 1
            Abandoned,      // a call never returned: status 1, the call left running
            AnotherRunning, // the folder's lock is taken: status 1, nothing touched
            Failed          // the folder, the lock or the hand-over refused: status 2
        };
        Kind kind = Kind::NotDelivered;
        std::int32_t code = 0;         // the clock's last answer
        qint64 handedOver = 0;         // markings in batidas.txt
        qint64 setAsideHandedOver = 0; // of them, set aside by earlier runs
        std::optional<Notice> notice;  // shown after the status text, if any
        ExitStatus exitStatus() const;
        // The status label's text, shown for Options::outcomeShownFor, where
        // showsStatus().
        bool showsStatus() const { return kind == Kind::Collected || kind == Kind::NotDelivered; }
        QString statusText() const;
    };

    CollectionRun(EquipmentSettings &settings, Options options);

    // The run's start, in the executable's folder: the log, the folder as the
    // current directory, the equipment number from the first argument, the
    // settings. Nothing when the run may go on; otherwise what to tell the
    // user, and finish() ends the run with status 2.
    std::optional<Notice> start(const QByteArray &firstArgument, const QString &executableFolder);
    // A run that cannot start (the clock library unusable), instead of
    // start(): what to tell the user, and finish() ends it with status 2.
    Notice refuse(const QByteArray &firstArgument, const QString &executableFolder, const QString &why);

    // The run up to its outcome. showStatus takes the texts the window shows
    // meanwhile.
    Outcome collect(ClockLibrary &clock, const std::function<void(const QString &)> &showStatus);

    // Ends the run, with the status its stage gives: the log's last line,
    // then its last change of the folder, then (Options::endProcess) the
    // process, with nothing between. Once.
    void finish();
    // As finish() ended the run.
    std::optional<ExitStatus> exitStatus() const { return m_exitStatus; }

    const Options &options() const { return m_options; }

private:
    enum class Stage { Created, Started, Refused, AnotherRunning, Begun, Abandoned, NotDelivered, HandedOver, Failed };

    Outcome collectWithin(ClockLibrary &clock, const std::function<void(const QString &)> &showStatus);
    bool takeTheLock(); // false: another run holds it
    // Whatever the clock's last answer: batidas.txt holds only marking lines.
    void FiltrarBatidas(Outcome &outcome);
    void handOver(Outcome &outcome);
    void handNothingOver(Outcome &outcome);
    std::optional<std::int32_t> callTheLibrary(ClockLibrary &clock,
                                               const std::function<void(const QString &)> &showStatus);
    Notice tell(Notice::Kind kind, const QString &text);
    void stepDone(Step step) const;
    ExitStatus statusOfStage() const;
    std::optional<qint64> freeBytes() const;
    // "restam 12 KB livres na pasta ...", when free is too low for the
    // library or the hand-over to write; empty otherwise.
    QString lowSpaceText(std::optional<qint64> free) const;
    void keepTheRecord(const QString &why, ExitStatus &status);

    EquipmentSettings &m_settings;
    Options m_options;
    RunLog m_log;
    QByteArray m_equipment; // as the argument named it: the settings file may give another
    std::unique_ptr<MarkingHandover> m_handover;
    std::unique_ptr<ExclusiveLock> m_lock; // held from the first call to the end
    Stage m_stage = Stage::Created;
    std::optional<qint64> m_leastFreeInACall; // the least free space seen while the library wrote
    std::optional<ExitStatus> m_exitStatus;
};
