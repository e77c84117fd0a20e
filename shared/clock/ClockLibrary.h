#pragma once

#include <QByteArray>

#include <cstdint>

// The three operations of the time-clock library, as the windows use them. Each
// program's main block binds this to the library beside it (LoadedClockLibrary.h);
// tests script the codes.
// Every text is Windows-1252.
class ClockLibrary {
public:
    virtual ~ClockLibrary() = default;

    virtual std::int32_t cadastroEmpresa(const QByteArray &host, const QByteArray &port,
                                         const QByteArray &identifierType, const QByteArray &identifier,
                                         const QByteArray &cei, const QByteArray &companyName,
                                         const QByteArray &address) = 0;
    virtual std::int32_t cadastroFuncionario(const QByteArray &host, const QByteArray &port,
                                             const QByteArray &operation, const QByteArray &pis, const QByteArray &name,
                                             const QByteArray &badge) = 0;
    virtual std::int32_t coletaMarcacao(const QByteArray &host, const QByteArray &port, const QByteArray &fileName,
                                        const QByteArray &kind) = 0;
};
