#pragma once

#include "collector/CollectionRun.h"
#include "shared/EquipmentSettings.h"
#include "shared/clock/ClockLibrary.h"

#include <QByteArray>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The collector's status window: it asks the run (CollectionRun) to start,
// about a second later to collect, shows what the run says (its texts, the
// outcome for two seconds, its boxes) and has the run end the program.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
           ClockLibrary &clock, CollectionRun::Options options, QWidget *parent = nullptr);

    bool startupFailed() const { return m_startupFailed; }
    // Set once the run has ended (where the process goes on: in tests).
    std::optional<ExitStatus> exitStatus() const { return m_run.exitStatus(); }

private:
    void FormCreate(const QByteArray &firstArgument, const QString &executableFolder);
    void Timer1Timer();
    void Button1Click();
    void showOutcome(const CollectionRun::Outcome &outcome);
    void showNotice(const CollectionRun::Notice &notice);
    void showStatus(const QString &text);
    void finish();

    ClockLibrary &m_clock;
    CollectionRun m_run;
    QLabel *Label3;
    QLabel *Label2;
    QLabel *lblNUM;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    QTimer *Timer1;
    bool m_startupFailed = false;
};
