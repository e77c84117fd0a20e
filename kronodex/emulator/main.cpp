// SimKronodex: a time clock on this machine, for libKronodex.so to talk to.
//
//   SimKronodex [--listen ADDRESS] [--port PORT] [--port-file FILE] [--data DIR] [faults...]
//   SimKronodex punch [--host HOST] --port PORT --pis PIS [--at "DD/MM/AAAA HH:MM"] [--count N]
//   SimKronodex adjust [--host HOST] --port PORT --to "DD/MM/AAAA HH:MM"
//   SimKronodex seed --data DIR [--portaria 1510|671] [--fuso -03:00] [--exports DIR]

#include "kronodex/emulator/ClockCommands.h"
#include "kronodex/emulator/ClockServer.h"
#include "kronodex/emulator/ClockStore.h"
#include "kronodex/emulator/DemoData.h"
#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kronodex;

namespace {

// Goes to stdout with status 0 for --help, and to stderr after the problem when the clock's own
// options are refused. The ranges of the fault options are not stated in it; runClock checks them.
const char *const kUsage =
    "uso: SimKronodex [--listen ENDEREÇO] [--port PORTA] [--port-file ARQUIVO] [--data PASTA]\n"
    "                 [--silent] [--refuse-writes] [--drop-after BYTES] [--delay MS]\n"
    "                 [--confirm-delay MS] [--bad-afd empty|trailer] [--part-bytes BYTES]\n"
    "                 [--lose-confirmations]\n"
    "     SimKronodex punch [--host ENDEREÇO] --port PORTA --pis PIS [--at \"DD/MM/AAAA HH:MM\"] [--count N]\n"
    "     SimKronodex adjust [--host ENDEREÇO] --port PORTA --to \"DD/MM/AAAA HH:MM\"\n"
    "     SimKronodex seed --data PASTA [--portaria 1510|671] [--fuso -03:00] [--exports PASTA]\n"
    "\n"
    "O relógio tem a sua própria hora: a do seu fuso, mudada a cada ajuste\n"
    "(adjust grava um registro de tipo 4, com a hora anterior e a nova, e a hora\n"
    "ajustada continua valendo depois de reiniciar). Os registros levam essa hora\n"
    "e só voltam no tempo depois de um ajuste: punch --at antes do último registro\n"
    "do relógio, ou depois da hora atual do relógio, é recusado e nada é gravado.\n"
    "As N marcações de --count ficam a um minuto uma da outra; as que passam da\n"
    "hora do relógio o adiantam até a última, como se esses minutos tivessem\n"
    "passado. O relógio aceita datas de 01/01/2000 a 31/12/9999.\n"
    "\n"
    "seed --portaria 671 cria um relógio da Portaria 671 (REP-C): registros no\n"
    "leiaute dela e funcionários identificados pelo CPF, informado no lugar do PIS\n"
    "(também em punch --pis). Sem --portaria, o relógio é da Portaria 1510. Um\n"
    "relógio fica para sempre com a portaria com que foi criado; para ter outro,\n"
    "use outra pasta.\n"
    "\n"
    "seed --fuso cria o relógio em um fuso, dado pela diferença para o UTC:\n"
    "-03:00 (Brasília), -02:00 (Fernando de Noronha), -04:00 (Manaus), -05:00\n"
    "(Rio Branco). Sem --fuso, o relógio fica no fuso do computador. Os registros\n"
    "levam a hora do relógio nesse fuso, e os da Portaria 671 trazem o fuso junto\n"
    "(2026-12-17T22:03:00-0300). O relógio fica no fuso com que foi criado, mesmo\n"
    "que o do computador mude depois; para outro fuso, use outra pasta.\n";

int usage(const std::string &problem)
{
    std::fprintf(stderr, "SimKronodex: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// True only when the whole text is an unsigned decimal number that fits: empty text, a sign, a
// space, 12x and an overflow are refused. from_chars stops at the first character it cannot use,
// hence the test that it reached the end. For 12x it has already stored 12, so value means nothing
// after false.
bool number(std::string_view text, unsigned long long &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Reads the clock's options, opens the store, listens and then serves until run returns. The whole
// command line is checked before the store or the network is touched, so nothing is opened for a
// mistyped one.
int runClock(int argc, char **argv)
{
    std::string address = "127.0.0.1";
    std::string port = "7510";
    std::string data = "SimKronodex-dados";
    std::string portFile;
    Faults faults;
    // Options with a value step over it with a second ++i, done only once the value is accepted. A
    // missing or unacceptable value therefore matches no branch and ends in the last else, which
    // names the option: --delay 700000 is reported as an invalid --delay.
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long value = 0;
        if (option == "--silent") {
            faults.silent = true;
        } else if (option == "--refuse-writes") {
            faults.refuseWrites = true;
        } else if (option == "--lose-confirmations") {
            faults.loseConfirmations = true;
        } else if (option == "--listen" && hasValue) {
            address = argv[++i];
        } else if (option == "--port" && hasValue) {
            port = argv[++i];
        } else if (option == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (option == "--data" && hasValue) {
            data = argv[++i];
        } else if (option == "--drop-after" && hasValue && number(argv[i + 1], value)) {
            faults.dropAfterBytes = static_cast<std::size_t>(value);
            ++i;
        } else if (option == "--delay" && hasValue && number(argv[i + 1], value) && value <= 600000) {
            faults.delay = std::chrono::milliseconds(value);
            ++i;
        } else if (option == "--confirm-delay" && hasValue && number(argv[i + 1], value) && value <= 600000) {
            faults.confirmDelay = std::chrono::milliseconds(value);
            ++i;
        } else if (option == "--bad-afd" && hasValue &&
                   (argv[i + 1] == std::string_view("empty") || argv[i + 1] == std::string_view("trailer"))) {
            faults.badAfd = argv[++i] == std::string_view("empty") ? Faults::BadAfd::Empty : Faults::BadAfd::Trailer;
        } else if (option == "--part-bytes" && hasValue && number(argv[i + 1], value) && value >= 1024 &&
                   value <= wire::kMaxAnswerBytes) {
            faults.partBytes = value;
            ++i;
        } else {
            return usage("opção inválida: " + std::string(option));
        }
    }
    unsigned long long portNumber = 0;
    // Port 0 passes, leaving the choice to the system; the upper bound also keeps the cast to 16
    // bits below exact.
    if (!number(port, portNumber) || portNumber > 65535)
        return usage("porta inválida: " + port);

    ClockStore store(data);
    ClockServer server(store, faults);
    server.listen(address, static_cast<std::uint16_t>(portNumber));
    // Scripts and tests that asked for port 0 learn it from the port file,
    // written whole once the clock listens.
    if (!portFile.empty() && !writeWholeFile(portFile, portFile + ".tmp", std::to_string(server.port()) + "\n"))
        throw std::runtime_error("não foi possível gravar " + portFile);
    // Address and port come from the server, not from the options, so the line shows the port
    // really in use when 0 was asked for.
    std::printf("SimKronodex escutando em %s porta %u\n", server.address().c_str(), unsigned(server.port()));
    // stdout is usually fully buffered when it is a pipe or a file; without the flush, a script
    // waiting for this line could see nothing while run keeps serving.
    std::fflush(stdout);
    server.run();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Its messages are UTF-8; a Windows console shows them so once told.
    SetConsoleOutputCP(CP_UTF8);
#else
    // The system's reasons it quotes, in the user's language where the system has it.
    std::setlocale(LC_MESSAGES, "");
#endif
    try {
        // Shifted by one, so the command word takes the place of the program name and the options
        // start at index 1, as runPunch expects. Only the first argument is looked at: in --port
        // 7510 punch, the word reaches runClock and is refused as an invalid option. The same goes
        // for --help after another option.
        if (argc > 1 && std::strcmp(argv[1], "punch") == 0)
            return runPunch(argc - 1, argv + 1);
        if (argc > 1 && std::strcmp(argv[1], "adjust") == 0)
            return runAdjust(argc - 1, argv + 1);
        if (argc > 1 && std::strcmp(argv[1], "seed") == 0)
            return runSeed(argc - 1, argv + 1);
        if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return runClock(argc, argv);
    } catch (const std::exception &error) {
        // Reached by exceptions derived from std::exception, such as the one for a port file that
        // could not be written; status 1 sets them apart from the 2 of a bad command line.
        std::fprintf(stderr, "SimKronodex: %s\n", error.what());
        return 1;
    }
}
