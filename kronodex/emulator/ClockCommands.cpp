/*
 * Runs the punch and adjust commands as clients of a clock that is already running. Each command
 * reads its options into a map of defaults, checks what it can before connecting, and sends one
 * request through ask, on a connection of its own. The code that comes back decides the exit
 * status: 0 when the clock recorded it, 1 when it refused or gave no usable answer, 2 when the
 * command line was wrong.
 */
#include "kronodex/emulator/ClockCommands.h"

#include "kronodex/emulator/ClockStore.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex {

namespace {

const char *const kPunchUsage = "uso: SimKronodex punch [--host ENDEREÇO] --port PORTA --pis PIS "
                                "[--at \"DD/MM/AAAA HH:MM\"] [--count N]\n";
const char *const kAdjustUsage = "uso: SimKronodex adjust [--host ENDEREÇO] --port PORTA --to \"DD/MM/AAAA HH:MM\"\n";

// "--name value" pairs into options, each name one of those it holds; false
// (and a message) for any other, or a name without its value.
bool readOptions(const char *command, int argc, char **argv, std::map<std::string_view, std::string> &options)
{
    // Starts after argv[0] and takes two arguments at a time; an option given twice keeps its last
    // value.
    for (int i = 1; i < argc; i += 2) {
        const auto option = options.find(argv[i]);
        if (option == options.end() || i + 1 >= argc) {
            std::fprintf(stderr, "SimKronodex %s: opção inválida: %s\n", command, argv[i]);
            return false;
        }
        option->second = argv[i + 1];
    }
    return true;
}

// "DD/MM/AAAA HH:MM" into the wire's "DDMMAAAAHHMM"; empty when the shape is wrong.
std::string compactDateTime(std::string_view text)
{
    // Only the length and the separators are checked here; whether the rest is a real date is left
    // to the clock.
    if (text.size() != 16 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':')
        return {};
    std::string compact;
    // The positions between the separators: "05/03/2024 14:07" becomes "050320241407".
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15})
        compact.push_back(text[i]);
    return compact;
}

// 1000000 as "1.000.000", as Brazil writes its numbers.
std::string withThousands(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever the digits still to come are a multiple of three: 65536 gets one
        // before its third digit, "65.536". The i > 0 test keeps 123 from becoming ".123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += '.';
        text += digits[i];
    }
    return text;
}

// Sends request to the clock and gives back the code it answered; nothing
// (and a message) when it did not answer.
std::optional<std::int64_t> ask(const char *command, const std::string &host, std::uint16_t port,
                                const wire::Message &request)
{
    using namespace std::chrono_literals;
    net::Socket socket = net::connectTo(host, port, 3s);
    if (!socket.valid()) {
        std::fprintf(stderr, "SimKronodex %s: relógio desconectado em %s:%u\n", command, host.c_str(), unsigned(port));
        return std::nullopt;
    }
    std::string payload;
    // A failure here does not prove that nothing was recorded: the clock writes its records before
    // it answers, so a lost answer leaves them in place, and repeating a punch may add more.
    if (net::sendAll(socket, wire::encode(request), 5s) != net::Status::Ok ||
        net::receiveFrame(socket, wire::kMaxRequestBytes, 60s, 600s, payload) != net::Status::Ok) {
        std::fprintf(stderr, "SimKronodex %s: relógio sem resposta em %s:%u\n", command, host.c_str(), unsigned(port));
        return std::nullopt;
    }
    const auto answer = wire::decodeAnswer(payload);
    // The kind is tested before fields[0] is read, so another sort of answer ends up as no code at
    // all.
    const auto code = answer && answer->kind == wire::kResultado ? wire::decimalField(answer->fields[0]) : std::nullopt;
    if (!code)
        std::fprintf(stderr, "SimKronodex %s: resposta inválida do relógio\n", command);
    return code;
}

} // namespace

int runPunch(int argc, char **argv)
{
    std::map<std::string_view, std::string> options{
        {"--host", "127.0.0.1"}, {"--port", ""}, {"--pis", ""}, {"--at", ""}, {"--count", "1"}};
    // Bad options leave port empty, so the usage text follows the message readOptions has already
    // printed.
    const auto port = readOptions("punch", argc, argv, options) ? net::parsePort(options["--port"]) : std::nullopt;
    if (!port || options["--pis"].empty()) {
        std::fputs(kPunchUsage, stderr);
        return 2;
    }
    const std::string &at = options["--at"];
    const std::string when = at.empty() ? std::string() : compactDateTime(at);
    // Tells a malformed time from one left out: an empty time is sent as it is, and the clock then
    // stamps the markings with its own present time.
    if (!at.empty() && when.empty()) {
        std::fprintf(stderr, "SimKronodex punch: data e hora devem ser DD/MM/AAAA HH:MM\n");
        return 2;
    }
    const auto markings = wire::decimalField(options["--count"]);
    // The lower bound comes first, so the cast to unsigned never sees a negative count.
    if (!markings || *markings < 1 || std::uint64_t(*markings) > ClockStore::kMaxPunchCount) {
        std::fprintf(stderr, "SimKronodex punch: --count vai de 1 a %s marcações por pedido\n",
                     withThousands(ClockStore::kMaxPunchCount).c_str());
        return 2;
    }

    // ClockServer::answer reads these fields by position: employee, time, count. The count goes as
    // the text typed, and the clock parses and checks it again.
    const auto code = ask("punch", options["--host"], *port,
                          {wire::kMarcacao, {options["--pis"], when, options["--count"]}});
    if (!code)
        return 1;
    if (*code != wire::punch::kRecorded) {
        // The clock has one code for a bad time, date or count, so one message has to name them
        // all.
        std::fprintf(stderr, "SimKronodex punch: marcação recusada: %s\n",
                     *code == wire::punch::kUnknownPis
                         ? "PIS ou CPF não cadastrado no relógio"
                         : "a hora é anterior ao último registro do relógio ou posterior à hora atual "
                           "do relógio, ou a data ou a quantidade é inválida");
        return 1;
    }
    return 0;
}

int runAdjust(int argc, char **argv)
{
    std::map<std::string_view, std::string> options{{"--host", "127.0.0.1"}, {"--port", ""}, {"--to", ""}};
    const auto port = readOptions("adjust", argc, argv, options) ? net::parsePort(options["--port"]) : std::nullopt;
    const std::string to = compactDateTime(options["--to"]);
    // A missing --to is an empty string, which compactDateTime turns down like any other wrong
    // shape, so both cases end in the usage text.
    if (!port || to.empty()) {
        std::fputs(kAdjustUsage, stderr);
        return 2;
    }
    const auto code = ask("adjust", options["--host"], *port, {wire::kAjuste, {to}});
    if (!code)
        return 1;
    // Unlike a punch, an adjustment may go back before the last record; the clock checks only the
    // date and its range. If writing the record fails, the clock drops the connection and ask
    // reports that instead.
    if (*code != wire::punch::kRecorded) {
        std::fprintf(stderr, "SimKronodex adjust: ajuste recusado (data e hora inválidas; o relógio aceita datas de "
                             "01/01/2000 a 31/12/9999)\n");
        return 1;
    }
    return 0;
}

} // namespace kronodex
