// The stand-in clock library (libKronodex.so, Kronodex.dll), speaking to
// SimKronodex or any clock that speaks its protocol.

#include "dll1510/Kronodex.h"

#include "kronodex/library/ClockCall.h"
#include "kronodex/library/FileOutput.h"
#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/Registration.h"

#include <string>

using namespace kronodex;

namespace {

std::string text(const char *value) { return value ? std::string(value) : std::string(); }

// A registration's answer is one of the clock's refusals or its acceptance, all
// the codes up to the accepted one but "desconectado" and "sem resposta", which
// are the library's own to say.
std::int32_t sendRegistration(const char *host, const char *port, const wire::Message &request, std::int32_t accepted,
                              std::int32_t disconnected, std::int32_t noAnswer)
{
    ClockCall call(text(host), text(port));
    if (!call.connected())
        return disconnected;
    const auto admits = [&](std::int32_t code) {
        return code >= 1 && code <= accepted && code != disconnected && code != noAnswer;
    };
    return call.result(request, admits).value_or(noAnswer);
}

// Nothing may leave these functions as an exception: they are called through
// a C interface, from programs that may be written in any language, and an
// exception there ends the caller. What can still go wrong inside (memory,
// above all) is answered as a clock that did not answer.
template <typename Call>
std::int32_t answered(std::int32_t noAnswer, Call &&call) noexcept
{
    try {
        return call();
    } catch (...) {
        return noAnswer;
    }
}

} // namespace

extern "C" {

// NOLINTNEXTLINE(readability-function-size): the clock's C contract fixes its seven parameters.
KRONODEX_API int32_t KRONODEX_CALL cadastroEmpresa(const char *host, const char *port, const char *identifierType,
                                                   const char *identifier, const char *cei, const char *companyName,
                                                   const char *address)
{
    return answered(empresa::kSemResposta, [&] {
        const wire::Message request{
            wire::kEmpresa, {text(identifierType), text(identifier), text(cei), text(companyName), text(address)}};
        if (const auto refusal = checkEmpresa(request.fields[0], request.fields[1], request.fields[2],
                                              request.fields[3], request.fields[4]))
            return refusal;
        return sendRegistration(host, port, request, empresa::kAceito, empresa::kDesconectado, empresa::kSemResposta);
    });
}

KRONODEX_API int32_t KRONODEX_CALL cadastroFuncionario(const char *host, const char *port, const char *operation,
                                                       const char *pis, const char *name, const char *badge)
{
    return answered(funcionario::kSemResposta, [&] {
        const wire::Message request{wire::kFuncionario, {text(operation), text(pis), text(name), text(badge)}};
        if (const auto refusal = checkFuncionario(request.fields[0], request.fields[1], request.fields[2],
                                                  request.fields[3]))
            return refusal;
        return sendRegistration(host, port, request, funcionario::kAceito, funcionario::kDesconectado,
                                funcionario::kSemResposta);
    });
}

KRONODEX_API int32_t KRONODEX_CALL coletaMarcacao(const char *host, const char *port, const char *fileName,
                                                  const char *kind)
{
    return answered(coleta::kSemResposta, [&]() -> std::int32_t {
        const std::string output = text(fileName);
        if (const int refusal = checkOutputName(output))
            return refusal;
        const std::string collectionKind = text(kind);
        if (collectionKind != "N" && collectionKind != "T")
            return coleta::kTipoInvalido;

        ClockCall call(text(host), text(port));
        if (!call.connected())
            return coleta::kDesconectado;
        AtomicFile file(output);
        const auto workFile = openWorkFile(file, output);
        if (!workFile)
            return coleta::kSemResposta;
        const auto answer = call.collect(collectionKind, file, [](std::int32_t code) {
            return code == coleta::kTipoInvalido || code == coleta::kNadaAColetar;
        });
        if (!answer)
            return coleta::kSemResposta;
        if (answer->code)
            return *answer->code;

        // The clock keeps these markings as not yet collected until it hears that
        // they are safely on disk: nothing is lost if the write or the line fails.
        if (!file.commit())
            return coleta::kSemResposta;
        // The commit point: the markings are the host's now. Whatever becomes of
        // the confirmation (late, lost, a broken line, even an exception), the
        // worst is that the clock offers them again next time, each with its
        // NSR; answering anything but "received" could have the host drop a
        // file whose markings the clock no longer offers.
        // The parts before one that broke off are confirmed on a connection of
        // their own: a link that always breaks at the same place still drains the
        // backlog, run after run.
        try {
            if (answer->confirmable)
                call.confirm(answer->lastNsr);
            else
                ClockCall(text(host), text(port)).confirm(answer->lastNsr);
        } catch (...) {
        }
        return coleta::kRecebido;
    });
}

} // extern "C"
