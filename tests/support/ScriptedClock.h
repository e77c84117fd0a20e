#pragma once

#include "shared/clock/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QByteArrayList>
#include <QList>

#include <functional>

// A clock whose answers a test writes in advance. Every call is recorded as its
// function name followed by its arguments.
class ScriptedClock final : public ClockLibrary {
public:
    QList<QByteArrayList> calls;
    QList<std::int32_t> codes; // answered in order; then fallbackCode
    std::int32_t fallbackCode = 0;
    std::function<void()> duringCall; // runs inside each call, as the window waits

    std::int32_t cadastroEmpresa(const QByteArray &host, const QByteArray &port, const QByteArray &identifierType,
                                 const QByteArray &identifier, const QByteArray &cei, const QByteArray &companyName,
                                 const QByteArray &address) override
    {
        return answer({"cadastroEmpresa", host, port, identifierType, identifier, cei, companyName, address});
    }
    std::int32_t cadastroFuncionario(const QByteArray &host, const QByteArray &port, const QByteArray &operation,
                                     const QByteArray &pis, const QByteArray &name, const QByteArray &badge) override
    {
        return answer({"cadastroFuncionario", host, port, operation, pis, name, badge});
    }
    std::int32_t coletaMarcacao(const QByteArray &host, const QByteArray &port, const QByteArray &fileName,
                                const QByteArray &kind) override
    {
        return answer({"coletaMarcacao", host, port, fileName, kind});
    }

private:
    std::int32_t answer(const QByteArrayList &call)
    {
        calls.append(call);
        if (duringCall)
            duringCall();
        return codes.isEmpty() ? fallbackCode : codes.takeFirst();
    }
};

// Pauses that are counted, not slept.
struct RecordedPauses {
    QList<int> milliseconds;
    PauseFunction function()
    {
        return [this](int ms) { milliseconds.append(ms); };
    }
};
