#pragma once

#include "shared/EquipmentSettings.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QByteArrayList>
#include <QString>

// What a send needs of the window it runs in.
class SendProgress {
public:
    virtual ~SendProgress() = default;
    virtual void addMessage(const QString &line) = 0;
    virtual void showMessagesNow() = 0; // paints the list at once, without handling events
    virtual void setBusy(bool busy) = 0;
};

// Sends the employer and the employees of the host's export files to the clock.
// Errors (a badge that is not a number, a file that cannot be read or written)
// are raised; the clock's refusals are messages.
class RegistrationSender {
public:
    RegistrationSender(const EquipmentSettings &settings, ClockLibrary &clock, PauseFunction pause,
                       SendProgress &progress);

    void EnviaEmpresa();
    void EnviaPessoas();

private:
    void envia_lista(const QByteArrayList &lines);

    const EquipmentSettings &m_settings;
    ClockLibrary &m_clock;
    PauseFunction m_pause;
    SendProgress &m_progress;
};
