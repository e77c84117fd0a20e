/*
 * Sends one punch request to a running clock and turns the reply into an exit status. Option
 * values are gathered as text, checked for shape and range, packed into a single wire message and
 * answered by a single frame. Status 2 means the command line was rejected before connecting, 1
 * that the clock gave no usable reply or did not record the markings, 0 that it did.
 */
#include "kronodex/emulator/PunchCommand.h"

#include "kronodex/emulator/ClockStore.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace kronodex {

// "DD/MM/AAAA HH:MM" into the wire's "DDMMAAAAHHMM"; empty when the shape is wrong.
static std::string compactDateTime(std::string_view text)
{
    // Only the length and separators are checked, so 99/99/2026 10:00 passes here as 999920261000;
    // the digits themselves travel as given.
    if (text.size() != 16 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':')
        return {};
    std::string compact;
    // Skips the separators at 2, 5, 10 and 13: 17/12/2026 22:03 becomes 171220262203.
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15})
        compact.push_back(text[i]);
    return compact;
}

int runPunch(int argc, char **argv)
{
    std::string host = "127.0.0.1", port, pis, at, count = "1";
    // argv[0] is the word punch, so pairs start at 1 and a complete command line has an odd argc.
    // A last option without a value is never read here; the even-argc test below refuses it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        std::string *target = option == "--host"    ? &host
                              : option == "--port"  ? &port
                              : option == "--pis"   ? &pis
                              : option == "--at"    ? &at
                              : option == "--count" ? &count
                                                    : nullptr;
        if (!target) {
            std::fprintf(stderr, "SimKronodex punch: opção inválida: %s\n", argv[i]);
            return 2;
        }
        *target = argv[i + 1];
    }
    if (argc % 2 == 0 || pis.empty() || !net::parsePort(port)) {
        std::fprintf(stderr, "uso: SimKronodex punch [--host ENDEREÇO] --port PORTA --pis PIS "
                             "[--at \"DD/MM/AAAA HH:MM\"] [--count N]\n");
        return 2;
    }
    const std::string when = at.empty() ? std::string() : compactDateTime(at);
    if (!at.empty() && when.empty()) {
        std::fprintf(stderr, "SimKronodex punch: data e hora devem ser DD/MM/AAAA HH:MM\n");
        return 2;
    }

    const auto markings = wire::decimalField(count);
    if (!markings || *markings < 1 || std::uint64_t(*markings) > ClockStore::kMaxPunchCount) {
        std::fprintf(stderr, "SimKronodex punch: --count vai de 1 a %llu marcações por pedido\n",
                     static_cast<unsigned long long>(ClockStore::kMaxPunchCount));
        return 2;
    }

    using namespace std::chrono_literals;
    net::Socket socket = net::connectTo(host, *net::parsePort(port), 3s);
    std::string payload;
    if (!socket.valid() || net::sendAll(socket, wire::encode({wire::kMarcacao, {pis, when, count}}), 5s) !=
                               net::Status::Ok ||
        net::receiveFrame(socket, wire::kMaxRequestBytes, 60s, 600s, payload) != net::Status::Ok) {
        std::fprintf(stderr, "SimKronodex punch: relógio sem resposta em %s:%s\n", host.c_str(), port.c_str());
        return 1;
    }
    const auto answer = wire::decodeAnswer(payload);
    const auto code = answer ? wire::decimalField(answer->fields[0]) : std::nullopt;
    // No code covers both a frame that does not decode and a first field that is not a number.
    if (!code || *code != wire::punch::kRecorded) {
        std::fprintf(stderr, "SimKronodex punch: marcação recusada (%s)\n",
                     !code ? "resposta inválida" : *code == wire::punch::kUnknownPis ? "PIS não cadastrado" : "data, hora ou quantidade inválida");
        return 1;
    }
    return 0;
}

} // namespace kronodex
