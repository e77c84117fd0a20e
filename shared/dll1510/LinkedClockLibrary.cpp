#include "shared/dll1510/ClockLibrary.h"

#include "shared/dll1510/Kronodex.h"

// QByteArray always keeps a NUL after its data, so constData() is a C string.
// A text holding a NUL byte reaches the library cut there, as any C caller would send it.

std::int32_t LinkedClockLibrary::cadastroEmpresa(const QByteArray &host, const QByteArray &port,
                                                 const QByteArray &identifierType, const QByteArray &identifier,
                                                 const QByteArray &cei, const QByteArray &companyName,
                                                 const QByteArray &address)
{
    return ::cadastroEmpresa(host.constData(), port.constData(), identifierType.constData(), identifier.constData(),
                             cei.constData(), companyName.constData(), address.constData());
}

std::int32_t LinkedClockLibrary::cadastroFuncionario(const QByteArray &host, const QByteArray &port,
                                                     const QByteArray &operation, const QByteArray &pis,
                                                     const QByteArray &name, const QByteArray &badge)
{
    return ::cadastroFuncionario(host.constData(), port.constData(), operation.constData(), pis.constData(),
                                 name.constData(), badge.constData());
}

std::int32_t LinkedClockLibrary::coletaMarcacao(const QByteArray &host, const QByteArray &port,
                                                const QByteArray &fileName, const QByteArray &kind)
{
    return ::coletaMarcacao(host.constData(), port.constData(), fileName.constData(), kind.constData());
}
