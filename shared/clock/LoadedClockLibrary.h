#pragma once

#include "dll1510/Kronodex.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/DynamicLibrary.h"

#include <QString>

#include <memory>
#include <optional>

// The clock library found at run time beside the programs (Kronodex.dll,
// libKronodex.so), not imported when a program starts: a missing file, one
// of the other width or one without the three functions is a Portuguese
// message of ours, not the loader's box and an exit code the host cannot
// read; one the system will not load, ours with the system's own reason.
// Each function is looked up by its plain name and then by its
// __stdcall-decorated forms (coletaMarcacao@16, _coletaMarcacao@16), as
// makers' DLLs differ.
class LoadedClockLibrary final : public ClockLibrary {
public:
    struct Loaded {
        std::unique_ptr<LoadedClockLibrary> library; // or
        QString error;                               // why it cannot be used, naming the file
    };
    static Loaded load(const QString &folder);
    static QString fileName(); // "Kronodex.dll", "libKronodex.so"

    std::int32_t cadastroEmpresa(const QByteArray &host, const QByteArray &port, const QByteArray &identifierType,
                                 const QByteArray &identifier, const QByteArray &cei, const QByteArray &companyName,
                                 const QByteArray &address) override;
    std::int32_t cadastroFuncionario(const QByteArray &host, const QByteArray &port, const QByteArray &operation,
                                     const QByteArray &pis, const QByteArray &name, const QByteArray &badge) override;
    std::int32_t coletaMarcacao(const QByteArray &host, const QByteArray &port, const QByteArray &fileName,
                                const QByteArray &kind) override;

private:
    LoadedClockLibrary() = default;

    std::optional<DynamicLibrary> m_library;
    using Empresa = std::int32_t(KRONODEX_CALL *)(const char *, const char *, const char *, const char *, const char *,
                                                  const char *, const char *);
    using Funcionario = std::int32_t(KRONODEX_CALL *)(const char *, const char *, const char *, const char *,
                                                      const char *, const char *);
    using Coleta = std::int32_t(KRONODEX_CALL *)(const char *, const char *, const char *, const char *);
    Empresa m_empresa = nullptr;
    Funcionario m_funcionario = nullptr;
    Coleta m_coleta = nullptr;
};
