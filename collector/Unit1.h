#pragma once

#include "collector/CollectionRun.h"
#include "shared/EquipmentSettings.h"
#include "shared/RunLog.h"
#include "shared/clock/ClockLibrary.h"

#include <QByteArray>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The collector's status window: about a second after it is created it runs
// the collection (CollectionRun), shows the outcome for two seconds and ends
// the program.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
           ClockLibrary &clock, CollectionRun::Options options, QWidget *parent = nullptr);
    ~TForm1() override;

    bool startupFailed() const { return m_startupFailed; }
    // Set once the run has ended (where the process goes on: in tests).
    std::optional<ExitStatus> exitStatus() const { return m_exitStatus; }

private:
    void FormCreate(const QByteArray &firstArgument, const QString &executableFolder);
    void Timer1Timer();
    void Button1Click();
    void showOutcome(const CollectionRun::Outcome &outcome);
    void showStatus(const QString &text);
    void finish(ExitStatus status);

    EquipmentSettings &m_settings;
    ClockLibrary &m_clock;
    CollectionRun::Options m_options;
    RunLog m_log;
    std::unique_ptr<CollectionRun> m_run;
    QLabel *Label3;
    QLabel *Label2;
    QLabel *lblNUM;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    QTimer *Timer1;
    bool m_startupFailed = false;
    std::optional<ExitStatus> m_exitStatus;
};
