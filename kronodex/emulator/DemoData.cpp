#include "kronodex/emulator/DemoData.h"

#include "kronodex/emulator/ClockStore.h"
#include "kronodex/protocol/AtomicFile.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex {

namespace {

struct DemoEmployee {
    const char *pis;
    const char *cpf;  // what a 671 clock knows them by
    const char *name; // Windows-1252, and ISO 8859-1 too
    const char *badge;
};

// A fictitious employer, and people with valid PIS and CPF check digits: what
// the clock holds after a seed, and what the host's exports say of them.
const afd::Employer kEmployer{"1", "11222333000181", "", "Padaria S\xe3o Jo\xe3o Ltda",
                              "Rua das Flores, 100 - S\xe3o Paulo/SP"};
const DemoEmployee kEmployees[] = {
    {"12012345672", "39053344705", "Jos\xe9 da Silva", "1001"},
    {"12345678900", "05185738502", "Maria da Concei\xe7\xe3o", "1002"},
    {"20012345673", "71460238001", "Jo\xe3o Gon\xe7\x61lves", "1003"},
    {"17000000013", "98765432100", "Ana L\xfa\x63ia Ara\xfajo", "1004"},
};

const char *identifierOf(const DemoEmployee &employee, afd::Layout layout)
{
    return layout == afd::Layout::P671 ? employee.cpf : employee.pis;
}

std::string leftAligned(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    return field + std::string(width - field.size(), ' ');
}

std::string zeroFilled(std::string_view digits, std::size_t width)
{
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + std::string(digits);
}

// The host's fixed-width exports of the same people: emp_sai.txt (kind flag,
// identifier, company name, address) and fun_sai.txt (badge, 4 unread, name,
// PIS, 9 unread, operation), Windows-1252 with CR LF. For a 671 clock the
// PIS field holds the CPF.
bool writeExports(const std::string &folder, afd::Layout layout)
{
    const std::string employer = std::string(kEmployer.type == "1" ? "0" : "1") +
                                 leftAligned(kEmployer.identifier, 20) + leftAligned(kEmployer.companyName, 50) +
                                 leftAligned(kEmployer.address, 100) + "\r\n";
    std::string employees;
    for (const DemoEmployee &employee : kEmployees)
        employees += zeroFilled(employee.badge, 20) + "    " + leftAligned(employee.name, 50) +
                     leftAligned(identifierOf(employee, layout), 12) + std::string(9, ' ') + "I\r\n";
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    return writeWholeFile(prefix + "emp_sai.txt", prefix + "emp_sai.txt.tmp", employer) &&
           writeWholeFile(prefix + "fun_sai.txt", prefix + "fun_sai.txt.tmp", employees);
}

struct SeedOptions {
    std::string data, exports;
    bool exportsAsked = false;
    std::optional<afd::Layout> layout;
    std::optional<afd::Zone> zone;
};

// The seed's "--name value" pairs; false, and a message, for anything else.
bool readSeedOptions(int argc, char **argv, SeedOptions &options)
{
    bool known = argc % 2 == 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i], value = argv[i + 1];
        if (option == "--data") {
            options.data = value;
        } else if (option == "--exports") {
            options.exports = value, options.exportsAsked = true;
        } else if (option == "--portaria" && (value == "1510" || value == "671")) {
            options.layout = value == "671" ? afd::Layout::P671 : afd::Layout::P1510;
        } else if (option == "--fuso") {
            options.zone = afd::parseZone(value);
            if (!options.zone) {
                std::fprintf(stderr,
                             "SimKronodex seed: fuso inválido: %s (a diferença para o UTC, de -12:00 a +14:00; por "
                             "exemplo, -03:00 para Brasília)\n",
                             argv[i + 1]);
                return false;
            }
        } else {
            known = false;
        }
    }
    if (options.data.empty() || !known) {
        std::fputs("uso: SimKronodex seed --data PASTA [--portaria 1510|671] [--fuso -03:00] [--exports PASTA]\n",
                   stderr);
        return false;
    }
    return true;
}

} // namespace

int runSeed(int argc, char **argv)
{
    SeedOptions options;
    if (!readSeedOptions(argc, argv, options))
        return 2;
    const std::string &data = options.data, &exports = options.exports;
    // The folder says what a clock that is there already keeps.
    ClockStore store(data, options.layout, options.zone);
    if (options.exportsAsked && !writeExports(exports, store.layout())) {
        std::fprintf(stderr, "SimKronodex seed: não foi possível gravar emp_sai.txt e fun_sai.txt em %s\n",
                     exports.c_str());
        return 1;
    }
    if (store.recordCount() > 0) {
        std::fprintf(stderr, "SimKronodex seed: o relógio em %s já tem registros; nada foi acrescentado\n",
                     data.c_str());
        return 0;
    }
    // Every record lies in the day before the clock's today, read once: a
    // seed across its midnight would stamp markings still to come.
    const std::time_t dayBefore = afd::startOfDay(store.clockTime()) - 86400;
    const auto yesterday = [&](int hour, int minute) {
        return dayBefore + std::time_t{hour} * 3600 + std::time_t{minute} * 60;
    };
    // The records follow one another in time as in NSR: the registrations
    // first thing in the morning, then each employee a few minutes after the
    // one before at each of the day's four markings.
    // A 671 clock's day opens with an event, so that its file holds every
    // record type a REP-C writes.
    store.recordEvent("02", yesterday(6, 59));
    store.registerEmployer(kEmployer, yesterday(7, 0));
    int minute = 1;
    for (const DemoEmployee &employee : kEmployees)
        store.registerEmployee('I', identifierOf(employee, store.layout()), employee.name, yesterday(7, minute++));
    const int hours[] = {8, 12, 13, 17};
    for (const int hour : hours) {
        minute = 0;
        for (const DemoEmployee &employee : kEmployees)
            store.punch(identifierOf(employee, store.layout()), yesterday(hour, minute += 3), 1);
    }
    std::printf("SimKronodex seed: 1 empresa, %zu funcionários e %zu marcações em %s (fuso %s)\n",
                std::size(kEmployees), std::size(kEmployees) * std::size(hours), data.c_str(),
                afd::zoneText(store.zone()).c_str());
    return 0;
}

} // namespace kronodex
