#pragma once

#include "sender/RegistrationSender.h"
#include "shared/EquipmentSettings.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QByteArray>
#include <QWidget>

class QListWidget;
class QPushButton;

// The registration sender's window: sends the employer or the employees to the
// clock and lists every step and refusal.
class TfrmEnvia final : public QWidget, private SendProgress {
    Q_OBJECT

public:
    TfrmEnvia(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
              ClockLibrary &clock, PauseFunction pause, QWidget *parent = nullptr);

    // True once the window closed itself because the program cannot work.
    bool startupFailed() const { return m_startupFailed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const QByteArray &firstArgument, const QString &executableFolder);
    void FormShow();
    void HabilitaBotoes(bool enabled);
    void cmdEMPRESAClick();
    void cmdFUNCIONARIOSClick();
    void runSend(const QString &firstLine, void (RegistrationSender::*send)());

    void addMessage(const QString &line) override;
    void showMessagesNow() override;
    void setBusy(bool busy) override;

    EquipmentSettings &m_settings;
    RegistrationSender m_sender;
    QPushButton *cmdFUNCIONARIOS;
    QPushButton *cmdEMPRESA;
    QPushButton *cmdFECHAR;
    QListWidget *lst;
    bool m_shown = false;
    bool m_startupFailed = false;
    bool m_settingsRefused = false;
};
