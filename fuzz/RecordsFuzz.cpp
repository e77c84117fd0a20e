// The host's export lines: no input may crash the parsers or break their rules.

#include "sender/RegistrationRecords.h"
#include "shared/Errors.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Splitting gives at least one element even for empty input, so first() is valid.
    const QByteArrayList lines = input.split('\n');
    (void)empresaFromLine(lines.first());
    const EmployeeBatches batches = divideIntoBatches(lines);
    for (const QByteArray &line : batches.exclusions + batches.others) {
        // A line of 95 bytes or fewer must not reach either batch.
        if (line.size() <= 95)
            __builtin_trap();
        if (isSkippedZeroBadge(line))
            continue;
        // ConversionError is a proper refusal; a record that does come back must have its minimum
        // lengths, and another exception ends the run.
        try {
            const FuncionarioRecord record = funcionarioFromLine(line);
            if (record.Cracha.size() < 8 || record.PIS.size() < 11 || record.Nome.isEmpty())
                __builtin_trap();
        } catch (const ConversionError &) {
        }
    }
    return 0;
}
