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

// One collection of a clock's markings into the folder's batidas.txt, without
// widgets: the folder's lock, what earlier runs left, up to six calls to the
// library, the hand-over and the log. The window shows what it says.
class CollectionRun {
public:
    static constexpr std::chrono::milliseconds kCallBound{10 * 60 * 1000};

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
        std::chrono::milliseconds outcomeShownFor{2000}; // the outcome's pause before the end
    };

    struct Outcome {
        enum class Kind {
            Collected,     // markings handed over, or none to collect: status 0
            NotDelivered,  // six answers that end nothing: status 1
            Abandoned,     // a call never returned: status 1, the call left running
            AnotherRunning // the folder's lock is taken: status 1, nothing touched
        };
        Kind kind = Kind::NotDelivered;
        std::int32_t code = 0;         // the clock's last answer
        qint64 handedOver = 0;         // markings in batidas.txt
        qint64 setAsideHandedOver = 0; // of them, set aside by earlier runs
        ExitStatus exitStatus() const;
        QString statusText() const; // for the window's status label
    };

    CollectionRun(const EquipmentSettings &settings, const QByteArray &equipment, ClockLibrary &clock, RunLog &log,
                  Options options);

    // The run up to its outcome. showStatus takes the texts the window shows
    // meanwhile. Raises IoError (status 2).
    Outcome collect(const std::function<void(const QString &)> &showStatus);

    // Ends the run with status: the log's last line, then its last change of
    // the folder, then (Options::endProcess) the process, with nothing between.
    // A status-0 run that cannot complete raises IoError before any of that.
    void finish(ExitStatus status);

    // The folder's free space, when it is too low for the library or the
    // hand-over to write ("restam 12 KB livres na pasta ..."); empty otherwise.
    QString lowSpaceText() const;

private:
    std::optional<std::int32_t> callTheLibrary(const std::function<void(const QString &)> &showStatus);

    const EquipmentSettings &m_settings;
    QByteArray m_equipment;
    ClockLibrary &m_clock;
    RunLog &m_log;
    Options m_options;
    MarkingHandover m_handover;
    std::unique_ptr<ExclusiveLock> m_lock; // held from the first call to the end
    bool m_begun = false;                  // batidas.txt is this run's to write
    bool m_abandonedCall = false;
    bool m_handedOver = false;
};
