// libKronodex.so: the clock library for Linux, speaking to SimKronodex or any
// clock that speaks its protocol.

#include "Kronodex.h"

#include "ClockCall.h"
#include "FileOutput.h"
#include "Registration.h"

#include <string>

using namespace kronodex;

namespace {

std::string text(const char *value) { return value ? std::string(value) : std::string(); }

// The code a clock answered, or fallback when the answer was not a result.
std::int32_t resultCode(const std::optional<wire::Message> &answer, std::int32_t fallback)
{
    if (!answer || answer->kind != wire::kResultado)
        return fallback;
    return static_cast<std::int32_t>(*wire::decimalField(answer->fields[0]));
}

std::int32_t sendRegistration(const char *host, const char *port, wire::Message request, std::int32_t disconnected,
                              std::int32_t noAnswer)
{
    ClockCall call(text(host), text(port));
    if (!call.connected())
        return disconnected;
    return resultCode(call.exchange(request), noAnswer);
}

} // namespace

extern "C" {

KRONODEX_API int32_t KRONODEX_CALL cadastroEmpresa(const char *host, const char *port, const char *identifierType,
                                                   const char *identifier, const char *cei, const char *companyName,
                                                   const char *address)
{
    wire::Message request{wire::kEmpresa,
                          {text(identifierType), text(identifier), text(cei), text(companyName), text(address)}};
    if (const auto refusal = checkEmpresa(request.fields[0], request.fields[1], request.fields[2],
                                          request.fields[3], request.fields[4]))
        return refusal;
    return sendRegistration(host, port, std::move(request), empresa::kDesconectado, empresa::kSemResposta);
}

KRONODEX_API int32_t KRONODEX_CALL cadastroFuncionario(const char *host, const char *port, const char *operation,
                                                       const char *pis, const char *name, const char *badge)
{
    wire::Message request{wire::kFuncionario, {text(operation), text(pis), text(name), text(badge)}};
    if (const auto refusal = checkFuncionario(request.fields[0], request.fields[1], request.fields[2],
                                              request.fields[3]))
        return refusal;
    return sendRegistration(host, port, std::move(request), funcionario::kDesconectado, funcionario::kSemResposta);
}

KRONODEX_API int32_t KRONODEX_CALL coletaMarcacao(const char *host, const char *port, const char *fileName,
                                                  const char *kind)
{
    const std::string output = text(fileName);
    if (const int refusal = checkOutputName(output))
        return refusal;
    const std::string collectionKind = text(kind);
    if (collectionKind != "N" && collectionKind != "T")
        return coleta::kTipoInvalido;

    ClockCall call(text(host), text(port));
    if (!call.connected())
        return coleta::kDesconectado;
    const auto answer = call.exchange({wire::kColeta, {collectionKind}});
    if (!answer)
        return coleta::kSemResposta;
    if (answer->kind == wire::kResultado)
        return resultCode(answer, coleta::kSemResposta);

    // The clock keeps these markings as not yet collected until it hears that
    // they are safely in the file: nothing is lost if the write or the line fails.
    const std::string &lastNsr = answer->fields[0];
    if (!writeWholeFile(output, answer->fields[1]))
        return coleta::kSemResposta;
    return resultCode(call.exchange({wire::kConfirmacao, {lastNsr}}), coleta::kSemResposta);
}

} // extern "C"
