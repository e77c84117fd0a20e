#include "kronodex/emulator/DemoData.h"

#include "kronodex/emulator/ClockStore.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace kronodex {

namespace {

struct DemoEmployee {
    const char *pis;
    const char *name; // Windows-1252
};

// Fictitious people with valid PIS check digits.
const DemoEmployee kEmployees[] = {
    {"12012345672", "Jos\xe9 da Silva"},
    {"12345678900", "Maria da Concei\xe7\xe3o"},
    {"20012345673", "Jo\xe3o Gon\xe7\x61lves"},
    {"17000000013", "Ana L\xfa\x63ia Ara\xfajo"},
};

// A moment of the day before the run, so that every record lies in the past.
std::time_t yesterday(int hour, int minute)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday -= 1; // mktime brings the 0th of a month back into the one before
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

int runSeed(int argc, char **argv)
{
    std::string data;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string_view(argv[i]) == "--data")
            data = argv[i + 1];
    if (data.empty()) {
        std::fprintf(stderr, "uso: SimKronodex seed --data PASTA\n");
        return 2;
    }
    ClockStore store(data);
    if (store.recordCount() > 0) {
        std::fprintf(stderr, "SimKronodex seed: o relógio em %s já tem registros; nada foi acrescentado\n",
                     data.c_str());
        return 0;
    }
    // The records follow one another in time as in NSR: the registrations
    // first thing in the morning, then each employee a few minutes after the
    // one before at each of the day's four markings.
    store.registerEmployer({"1", "11222333000181", "", "Padaria S\xe3o Jo\xe3o Ltda",
                            "Rua das Flores, 100 - S\xe3o Paulo/SP"},
                           yesterday(7, 0));
    int minute = 1;
    for (const DemoEmployee &employee : kEmployees)
        store.registerEmployee('I', employee.pis, employee.name, yesterday(7, minute++));
    const int hours[] = {8, 12, 13, 17};
    for (const int hour : hours) {
        minute = 0;
        for (const DemoEmployee &employee : kEmployees)
            store.punch(employee.pis, yesterday(hour, minute += 3), 1);
    }
    std::printf("SimKronodex seed: 1 empregador, %zu empregados e %zu marcações em %s\n", std::size(kEmployees),
                std::size(kEmployees) * std::size(hours), data.c_str());
    return 0;
}

} // namespace kronodex
