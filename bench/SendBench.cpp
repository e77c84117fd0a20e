// A send of many employees to the emulator through the sender's own code, beside
// its floor: the 100 ms pause after every call.
//
//   bench_send [EMPLOYEES]     (default 1000)

#include "sender/RegistrationSender.h"
#include "shared/EquipmentSettings.h"
#include "shared/platform/Platform.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct SilentProgress final : SendProgress {
    int refusals = 0;
    // The bool adds 1 for a line that starts with "Falha" and 0 for any other, so main() can
    // report refusals without keeping the messages.
    void addMessage(const QString &line) override { refusals += line.startsWith(QStringLiteral("Falha")); }
    void showMessagesNow() override {}
    void setBusy(bool) override {}
};

// A valid PIS from ten digits.
QByteArray pis(qint64 base)
{
    // The check digit is 11 minus the weighted sum modulo 11, with 10 and 11 written as 0. For
    // 1200000000 the sum is 1*3 + 2*2 = 7, so the digit is 4 and the result 12000000004.
    QByteArray digits = QByteArray::number(base).rightJustified(10, '0');
    static const int weights[] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += (digits[i] - '0') * weights[i];
    const int check = 11 - sum % 11;
    return digits + QByteArray::number(check >= 10 ? 0 : check);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int employees = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir folder;
    Emulator clock(folder.filePath(QStringLiteral("relogio")));

    EquipmentSettings settings;
    settings.Caminho = folder.path() + QLatin1Char('/');
    settings.IP = "127.0.0.1";
    settings.Porta = clock.port();
    QFile exportFile(settings.pathOf(QStringLiteral("fun_sai.txt")));
    exportFile.open(QIODevice::WriteOnly);
    // Fixed-width records: 24 bytes of number, 50 of name, 21 of PIS and the letter I, 96 in all
    // before the line end. The padding keeps each field at its offset whatever the length of i.
    for (int i = 0; i < employees; ++i)
        exportFile.write(QByteArray::number(1000 + i).leftJustified(24) +
                         QByteArray("Empregado ").append(QByteArray::number(i)).leftJustified(50) +
                         pis(1200000000 + i).leftJustified(21) + "I\r\n");
    exportFile.close();
    // Leaves an empty file: the temporary QFile closes it at the end of the statement.
    QFile(settings.pathOf(QStringLiteral("envio_ok.txt"))).open(QIODevice::WriteOnly);

    ClockLibrary &library = builtClockLibrary();
    SilentProgress progress;
    // The real sleep is passed in, so the sender's pauses count in the measured time.
    RegistrationSender sender(settings, library, &platform::sleep, progress);
    QElapsedTimer timer;
    timer.start();
    sender.EnviaPessoas();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // In seconds: 1000 employees give 100, and a run of 102.5 s would then print 2.50 ms of
    // overhead each.
    const double floor = employees * 0.1;
    std::printf("%d employees sent, %d refused\n", employees, progress.refusals);
    std::printf("%-20s %8.2f s\n", "EnviaPessoas", seconds);
    std::printf("%-20s %8.2f s (100 ms x N)\n", "floor", floor);
    std::printf("overhead per employee: %.2f ms\n", (seconds - floor) * 1000 / employees);
    return 0;
}
