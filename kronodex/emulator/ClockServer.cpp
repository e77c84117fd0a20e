#include "kronodex/emulator/ClockServer.h"

#include "kronodex/protocol/AfdTally.h"
#include "kronodex/protocol/Registration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kronodex {

using namespace std::chrono_literals;

static constexpr int kMaxConnections = 64;
// A request comes whole within this, or the peer is let go: idle and slow
// clients cannot hold the clock's few connections.
static constexpr auto kClientRequest = 2s;
// After a collection, the collector writes its file before it confirms.
static constexpr auto kClientConfirmation = 60s;
static constexpr auto kClientSilence = 10s; // for each send of an answer

void logRequest(const char *kind, long long code) { std::fprintf(stderr, "SimKronodex: %s -> %lld\n", kind, code); }

static std::string result(std::int32_t code) { return wire::encode({wire::kResultado, {std::to_string(code)}}); }

ClockServer::ClockServer(ClockStore &store, Faults faults) : m_store(store), m_faults(faults) {}

void ClockServer::listen(const std::string &address, std::uint16_t port)
{
    net::Listener listener = net::listenOn(address, port);
    if (!listener.socket.valid())
        throw std::runtime_error(listener.error);
    m_address = listener.address;
    m_port = listener.port;
    m_listener = std::move(listener.socket);
}

void ClockServer::run()
{
    for (;;) {
        net::Socket connection = net::acceptNext(m_listener);
        if (!connection.valid()) {
            std::this_thread::sleep_for(10ms); // out of descriptors, say: let some close
            continue;
        }
        if (m_connections.load() >= kMaxConnections)
            continue; // closed at once: the clock is busy
        ++m_connections;
        std::thread([this, socket = std::move(connection)]() mutable {
            serve(std::move(socket));
            --m_connections;
        }).detach();
    }
}

void ClockServer::serve(net::Socket connection)
{
    std::uint64_t offeredNsr = 0; // what this connection was sent and may confirm
    // The part after it, made while it was on its way.
    std::optional<ClockStore::Collection> prepared;
    std::size_t dropBudget = m_faults.dropAfterBytes.value_or(SIZE_MAX);
    for (;;) {
        std::string payload;
        const auto within = offeredNsr != 0 ? kClientConfirmation : kClientRequest;
        if (net::receiveFrame(connection, wire::kMaxRequestBytes, within, within, payload) != net::Status::Ok)
            return;
        const auto request = wire::decodeRequest(payload);
        if (!request) {
            logRequest("mensagem inválida", -1);
            return;
        }
        if (m_faults.silent) {
            logRequest("sem resposta", -1);
            std::string ignored;
            net::receiveFrame(connection, wire::kMaxRequestBytes, 60s, 60s, ignored); // until the peer leaves
            return;
        }
        if (m_faults.delay.count() > 0)
            std::this_thread::sleep_for(m_faults.delay);
        if (request->kind == wire::kColeta) { // streamed, not answered in one piece
            if (!sendCollection(connection, request->fields[0], offeredNsr, prepared, dropBudget))
                return;
            continue;
        }
        std::optional<std::string> reply = answer(*request, offeredNsr);
        if (!reply || net::sendAll(connection, *reply, kClientSilence) != net::Status::Ok)
            return;
    }
}

bool ClockServer::sendCollection(const net::Socket &connection, const std::string &kind, std::uint64_t &offeredNsr,
                                 std::optional<ClockStore::Collection> &prepared, std::size_t &dropBudget)
{
    if (kind != "N" && kind != "T") {
        logRequest("coletaMarcacao", coleta::kTipoInvalido);
        return net::sendAll(connection, result(coleta::kTipoInvalido), kClientSilence) == net::Status::Ok;
    }
    std::optional<ClockStore::Collection> collection;
    try {
        // Once a part went out on this connection, the next request brings the next part.
        std::optional<ClockStore::Collection> ahead = std::exchange(prepared, std::nullopt);
        if (ahead && m_store.isCurrent(*ahead, kind == "N", offeredNsr))
            collection = std::move(ahead);
        else
            collection = m_store.collect(kind == "N", m_faults.partBytes, offeredNsr);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "SimKronodex: %s\n", error.what());
        return false;
    }
    if (!collection) {
        logRequest("coletaMarcacao", coleta::kNadaAColetar);
        return net::sendAll(connection, result(coleta::kNadaAColetar), kClientSilence) == net::Status::Ok;
    }
    offeredNsr = collection->lastNsr;
    std::uint64_t seen = m_offered.load();
    while (seen < offeredNsr && !m_offered.compare_exchange_weak(seen, offeredNsr)) {
    }
    logRequest("coletaMarcacao (envio)", static_cast<long long>(collection->lastNsr));

    // The answer's head, then the records straight from the store: the first
    // byte leaves at once and memory stays bounded, whatever the backlog.
    const std::string lastNsr = std::to_string(collection->lastNsr);
    if (m_faults.badAfd == Faults::BadAfd::Empty)
        return net::sendAll(connection, wire::encodeDataHead(lastNsr, 0), kClientSilence) == net::Status::Ok;
    const std::string head = wire::encodeDataHead(lastNsr, static_cast<std::uint32_t>(collection->size()));
    auto send = [&](std::string_view bytes) {
        std::string lie;
        if (m_faults.badAfd == Faults::BadAfd::Trailer &&
            bytes.size() == afd::recordLength(m_store.layout(), '9') + 2 && bytes.substr(0, 9) == "999999999") {
            lie.assign(bytes);
            lie[26] = lie[26] == '9' ? '8' : char(lie[26] + 1); // a marking count that is not the one sent
            bytes = lie;
        }
        const std::size_t now = std::min(bytes.size(), dropBudget); // a transfer cut short, for tests
        dropBudget -= now;
        return net::sendAll(connection, bytes.substr(0, now), kClientSilence) == net::Status::Ok && now == bytes.size();
    };
    if (!send(head) || !m_store.stream(*collection, send))
        return false;
    // The next part is read while this one is on its way: a collector that
    // asks for it gets it at once.
    try {
        prepared = m_store.collect(kind == "N", m_faults.partBytes, offeredNsr);
    } catch (const std::exception &) {
        // Made again, and its reason told, if it is asked for.
    }
    return true;
}

std::optional<std::string> ClockServer::answer(const wire::Message &request, std::uint64_t &offeredNsr)
{
    const auto &f = request.fields;
    try {
        switch (request.kind) {
        case wire::kEmpresa: {
            std::int32_t code = checkEmpresa(f[0], f[1], f[2], f[3], f[4], m_store.layout());
            if (code == 0)
                code = m_store.registerEmployer({f[0], f[1], f[2], f[3], f[4]});
            logRequest("cadastroEmpresa", code);
            return result(code);
        }
        case wire::kFuncionario: {
            std::int32_t code = checkFuncionario(f[0], f[1], f[2], f[3], m_store.layout());
            if (code == 0)
                code = m_faults.refuseWrites ? funcionario::kFalhaGravacao
                                             : m_store.registerEmployee(f[0][0], f[1], f[2]);
            logRequest("cadastroFuncionario", code);
            return result(code);
        }
        case wire::kConfirmacao: {
            if (m_faults.loseConfirmations) { // as if it never arrived: the mark stays, no answer comes
                logRequest("confirmação perdida", -1);
                return std::nullopt;
            }
            const auto nsr = wire::decimalField(f[0]);
            // Any NSR the clock has sent out, on this connection or on an
            // earlier one that broke off after whole parts.
            const bool ok = nsr && *nsr >= 1 && std::uint64_t(*nsr) <= std::max(offeredNsr, m_offered.load()) &&
                            m_store.confirm(std::uint64_t(*nsr));
            const std::int32_t code = ok ? coleta::kRecebido : coleta::kSemResposta;
            logRequest("coletaMarcacao", code);
            if (m_faults.confirmDelay.count() > 0)
                std::this_thread::sleep_for(m_faults.confirmDelay);
            return result(code);
        }
        case wire::kMarcacao: {
            std::time_t at = 0;
            const auto count = wire::decimalField(f[2]);
            std::int32_t code = wire::punch::kBadRequest;
            if ((f[1].empty() || afd::parseDateTime(f[1], at)) && count && *count >= 1 &&
                std::uint64_t(*count) <= ClockStore::kMaxPunchCount)
                code = m_store.punch(f[0], f[1].empty() ? std::nullopt : std::optional(at),
                                     static_cast<std::uint64_t>(*count));
            logRequest("marcacao", code);
            return result(code);
        }
        case wire::kAjuste: {
            std::time_t to = 0;
            const std::int32_t code = afd::parseDateTime(f[0], to) ? m_store.adjust(to) : wire::punch::kBadRequest;
            logRequest("ajusteRelogio", code);
            return result(code);
        }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "SimKronodex: %s\n", error.what());
        if (request.kind == wire::kFuncionario)
            return result(funcionario::kFalhaGravacao);
    }
    return std::nullopt; // nothing sensible to answer: the line is dropped
}

} // namespace kronodex
