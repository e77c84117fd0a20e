#pragma once

#include "shared/EquipmentSettings.h"
#include "shared/RunLog.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/ExclusiveLock.h"
#include "shared/platform/Platform.h"

#include <QByteArray>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class MarkingHandover;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The collector's status window: about a second after it is created it collects
// the clock's markings, filters them, shows the outcome for two seconds and ends
// the program.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    // callBound: how long one call to the clock library may take before the
    // run gives it up (kCallBound; tests make it short).
    TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
           ClockLibrary &clock, PauseFunction pause, std::chrono::milliseconds callBound = kCallBound,
           QWidget *parent = nullptr);
    ~TForm1() override;
    static constexpr std::chrono::milliseconds kCallBound{10 * 60 * 1000};

    bool startupFailed() const { return m_startupFailed; }
    // Set once the run has ended and asked the application to exit.
    std::optional<int> exitStatus() const { return m_exitStatus; }
    // A call to the library never returned: it is still running, and the
    // process must end without waiting for it.
    bool abandonedCall() const { return m_abandonedCall; }

private:
    void FormCreate(const QByteArray &firstArgument, const QString &executableFolder);
    void Timer1Timer();
    void Button1Click();
    struct Collected {
        std::int32_t code = 0;         // the clock's last answer
        qint64 setAsideHandedOver = 0; // markings of earlier runs in batidas.txt
    };
    // The lock, what earlier runs left, the calls, the filter and the file for
    // the host; nothing when another run holds the folder. Raises IoError.
    std::optional<Collected> collectAndHandOver(MarkingHandover &handover);
    std::optional<std::int32_t> collect(); // the clock's last answer; none when a call never returned
    void showStatus(const QString &text);
    void finish(int status);

    EquipmentSettings &m_settings;
    ClockLibrary &m_clock;
    PauseFunction m_pause;
    std::chrono::milliseconds m_callBound;
    RunLog m_log;
    QLabel *Label3;
    QLabel *Label2;
    QLabel *lblNUM;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    QTimer *Timer1;
    std::unique_ptr<ExclusiveLock> m_collectionLock; // held from the first call to the end
    QByteArray m_equipment;                          // from the argument: whose markings batidas.txt holds
    bool m_startupFailed = false;
    bool m_abandonedCall = false;
    std::optional<int> m_exitStatus;
};
