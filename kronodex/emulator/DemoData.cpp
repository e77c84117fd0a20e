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

std::time_t today(int hour, int minute)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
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
    store.registerEmployer({"1", "11222333000181", "", "Padaria S\xe3o Jo\xe3o Ltda",
                            "Rua das Flores, 100 - S\xe3o Paulo/SP"});
    for (const DemoEmployee &employee : kEmployees)
        store.registerEmployee('I', employee.pis, employee.name);
    const int punches[][2] = {{8, 0}, {12, 0}, {13, 0}, {17, 0}};
    int offset = 0;
    for (const auto &at : punches)
        for (const DemoEmployee &employee : kEmployees)
            store.punch(employee.pis, today(at[0], at[1] + offset++ % 7), 1);
    std::printf("SimKronodex seed: 1 empregador, %zu empregados e %zu marcações em %s\n", std::size(kEmployees),
                std::size(kEmployees) * std::size(punches), data.c_str());
    return 0;
}

} // namespace kronodex
