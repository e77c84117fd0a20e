// SimKronodex as an integrator meets it, on Linux and under Wine: seeded with
// the demo table and the host's exports of it, keeping time like a real clock,
// and serving our clock library a sound AFD file.

#include "kronodex/emulator/ClockStore.h"
#include "sender/RegistrationRecords.h"
#include "tests/support/AfdReader.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArrayList crLfLines(const QByteArray &file)
{
    QByteArrayList lines = file.split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

using afdreader::recordsOfType;

// A seed in machineZone (a TZ value) when one is given, else in the test's.
void seed(const QStringList &arguments, const QString &machineZone = {})
{
    QProcess seed;
    if (!machineZone.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), machineZone);
        seed.setProcessEnvironment(environment);
    }
    seed.start(Emulator::program(), QStringList{"seed"} + arguments);
    ASSERT_TRUE(seed.waitForFinished(60000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
}

QString clockTime(const QDateTime &at) { return at.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

} // namespace

TEST(SimKronodex, aSeededClockKeepsItsTimeAndServesASoundAfdOfThePeopleItsExportsName)
{
    TestFolder folder;
    QProcess seed;
    seed.start(Emulator::program(), {"seed", "--data", folder.file("relogio"), "--exports", folder.path()});
    ASSERT_TRUE(seed.waitForFinished(60000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();

    Emulator clock(folder.file("relogio"));
    const QByteArray pis = "12345678900";
    ASSERT_TRUE(clock.punch(pis, {}, 3));
    const QDateTime back = QDateTime::currentDateTime().addSecs(-2 * 3600);
    ASSERT_TRUE(clock.adjust(back.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    EXPECT_FALSE(clock.punch(pis, back.addSecs(-60).toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    ASSERT_TRUE(clock.punch(pis));
    ASSERT_EQ(builtClockLibrary().coletaMarcacao("127.0.0.1", clock.port(), folder.file("batidas.txt").toLocal8Bit(),
                                                 "T"),
              7);

    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_EQ(afdreader::problems(afd).join(QStringLiteral("; ")).toStdString(), "");
    const QByteArrayList adjustments = recordsOfType(afd, '4');
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_EQ(adjustments[0].mid(22, 12), back.toString(QStringLiteral("ddMMyyyyHHmm")).toLatin1());
    const QByteArrayList markings = recordsOfType(afd, '3');
    ASSERT_EQ(markings.size(), 16 + 3 + 1);
    EXPECT_LE(qAbs(afdreader::dateTimeAt(markings.last(), 11).secsTo(back)),
              120); // stamped with the clock's time, two hours back

    // The exports name the clock's employer and employees, in the host's layout.
    const QByteArrayList employer = crLfLines(folder.read("emp_sai.txt"));
    ASSERT_EQ(employer.size(), 1);
    EXPECT_EQ(empresaFromLine(employer[0]).Identificador, recordsOfType(afd, '2').value(0).mid(23, 14));
    QByteArrayList exported, registered;
    for (const QByteArray &line : crLfLines(folder.read("fun_sai.txt")))
        exported << funcionarioFromLine(line).PIS.rightJustified(12, '0');
    for (const QByteArray &record : recordsOfType(afd, '5'))
        registered << record.mid(23, 12);
    std::sort(exported.begin(), exported.end());
    std::sort(registered.begin(), registered.end());
    EXPECT_EQ(exported, registered);
    EXPECT_EQ(exported.size(), 4);
}

// A 671 clock as an integrator drives it: the host's exports, with CPFs, sent
// as the sender sends them; hundreds of markings; adjustments back and
// forward; "N" and "T" collections in many parts. Every file our library
// hands over passes a strict reader of the 671 layout.
TEST(SimKronodex, a671ClockHandsOverFilesAStrictReaderTakes)
{
    TestFolder folder;
    seed({"--data", folder.file("relogio"), "--portaria", "671", "--exports", folder.path()});
    Emulator clock(folder.file("relogio"), {"--part-bytes", "2048"});
    ClockLibrary &library = builtClockLibrary();
    const auto collect = [&](const char *kind) {
        EXPECT_EQ(library.coletaMarcacao("127.0.0.1", clock.port(), folder.file("batidas.txt").toLocal8Bit(), kind), 7);
        const QByteArray afd = folder.read("batidas.txt");
        EXPECT_EQ(afdreader::problems671(afd).join(QStringLiteral("; ")).toStdString(), "") << kind;
        return afd;
    };

    const EmpresaRecord employer = empresaFromLine(crLfLines(folder.read("emp_sai.txt")).value(0));
    EXPECT_EQ(library.cadastroEmpresa("127.0.0.1", clock.port(), employer.TipoIdentificador, employer.Identificador, "",
                                      employer.RazaoSocial, employer.Endereco),
              15);
    QByteArrayList cpfs;
    for (const QByteArray &line : crLfLines(folder.read("fun_sai.txt"))) {
        const FuncionarioRecord employee = funcionarioFromLine(line);
        cpfs << employee.PIS;
        EXPECT_TRUE(afdreader::validCpf(employee.PIS)) << employee.PIS.toStdString();
        EXPECT_EQ(library.cadastroFuncionario("127.0.0.1", clock.port(), employee.Operacao, employee.PIS, employee.Nome,
                                              employee.Cracha.right(8)),
                  13);
    }
    ASSERT_EQ(cpfs.size(), 4);
    const QByteArray seeded = collect("N");
    EXPECT_EQ(recordsOfType(seeded, '2').size(), 2);
    EXPECT_EQ(recordsOfType(seeded, '5').size(), 8); // a repeated inclusion is an alteration
    EXPECT_EQ(recordsOfType(seeded, '6').size(), 1);
    for (const QByteArray &marking : recordsOfType(seeded, '3'))
        EXPECT_TRUE(cpfs.contains(marking.mid(35, 11))) << marking.toStdString();

    ASSERT_TRUE(clock.punch(cpfs[1], {}, 300)); // five hours on
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(clock.adjust(clockTime(now.addDays(-3))));
    ASSERT_TRUE(clock.punch(cpfs[2], {}, 5));
    ASSERT_TRUE(clock.adjust(clockTime(now.addDays(4))));
    ASSERT_TRUE(clock.punch(cpfs[3]));
    const QByteArray later = collect("N");
    EXPECT_EQ(recordsOfType(later, '3').size(), 306);
    EXPECT_EQ(recordsOfType(later, '4').size(), 2);
    const QByteArrayList seededLines = crLfLines(seeded);
    EXPECT_EQ(crLfLines(later).value(1).left(9).toLongLong(),
              seededLines.value(seededLines.size() - 2).left(9).toLongLong() + 1);
    EXPECT_EQ(recordsOfType(collect("T"), '3').size(), 16 + 306);
}

// Each clock refuses what its layout has no room for, with the code the
// contract has for it, and records nothing: a 1510 clock a CPF and a lettered
// CNPJ, a 671 clock a PIS, a CPF with wrong check digits, a lettered CNPJ
// (its layout 003 has digits only) and the Windows-1252 characters ISO 8859-1
// lacks.
TEST(SimKronodex, eachClockRefusesWhatItsLayoutCannotHold)
{
    TestFolder folder;
    {
        kronodex::ClockStore made(folder.file("671").toStdString(), kronodex::afd::Layout::P671);
    }
    Emulator p1510(folder.file("1510")), p671(folder.file("671"));
    struct Case {
        const char *name;
        const Emulator &clock;
        bool employer;
        QByteArray identifier, name_;
        int code;
    } cases[] = {
        {"aCpfAt1510", p1510, false, "39053344705", "Ana", 3},
        {"aLetteredCnpjAt1510", p1510, true, "12ABC34501DE35", "Padaria", 1},
        {"aPisAt671", p671, false, "12012345672", "Ana", 3},
        {"aCpfWithWrongCheckDigitsAt671", p671, false, "39053344704", "Ana", 3},
        {"aLetteredCnpjAt671", p671, true, "12ABC34501DE35", "Padaria", 1},
        {"aWindows1252QuoteInANameAt671", p671, false, "39053344705", "Ana \x93Nina\x94", 6},
        {"aEuroSignInACompanyNameAt671", p671, true, "11222333000181", "Padaria \x80 1", 10},
    };
    ClockLibrary &library = builtClockLibrary();
    for (const Case &c : cases)
        EXPECT_EQ(c.employer
                      ? library.cadastroEmpresa("127.0.0.1", c.clock.port(), "1", c.identifier, "", c.name_, "Rua A, 1")
                      : library.cadastroFuncionario("127.0.0.1", c.clock.port(), "I", c.identifier, c.name_,
                                                    "00001001"),
                  c.code)
            << c.name;
    for (const Emulator *clock : {&p1510, &p671})
        EXPECT_EQ(library.coletaMarcacao("127.0.0.1", clock->port(), folder.file("nada.txt").toLocal8Bit(), "T"), 8);
}

// A clock is in the zone it was seeded with, whatever the machine's: on a
// machine kept in UTC, a Brasília clock stamps a marking with the instant it
// was punched three hours back (the evening before, past 21:00 UTC), and a
// 671 clock writes -0300 beside it; so with an adjustment's time before, and
// with the seeded day, the day before the clock's.
TEST(SimKronodex, aClockStampsTheInstantInItsZoneOnAMachineInUtc)
{
    struct MachineInUtc { // for the clocks started here
        QByteArray saved = qgetenv("TZ");
        MachineInUtc() { qputenv("TZ", "UTC0"); }
        ~MachineInUtc() { saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved); }
    } machine;
    struct Case {
        const char *name, *portaria;
        QStringList zone;
        int minutes;
        QByteArray written;
    } cases[] = {
        {"brasilia1510", "1510", {"--fuso", "-03:00"}, -180, ""},
        {"brasilia671", "671", {"--fuso", "-03:00"}, -180, "-0300"},
    };
    ClockLibrary &library = builtClockLibrary();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool p671 = QByteArray(c.portaria) == "671";
        TestFolder folder;
        seed(QStringList{"--data", folder.file("relogio"), "--portaria", c.portaria} + c.zone, QStringLiteral("UTC0"));
        Emulator clock(folder.file("relogio"));
        // The clock's time now, as the test reads it from UTC.
        const auto clockNow = [&] { return QDateTime::currentDateTimeUtc().addSecs(c.minutes * 60); };
        const QDateTime punched = clockNow();
        ASSERT_TRUE(clock.punch(p671 ? "05185738502" : "12345678900"));
        const QDateTime set = punched.addDays(-1);
        ASSERT_TRUE(clock.adjust(set.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        ASSERT_EQ(library.coletaMarcacao("127.0.0.1", clock.port(), folder.file("batidas.txt").toLocal8Bit(), "T"), 7);

        const QByteArray afd = folder.read("batidas.txt");
        EXPECT_EQ(afdreader::problems(afd).join(QStringLiteral("; ")).toStdString(), "");
        // A time of the file at position, as the clock's wall time.
        const auto at = [&](const QByteArray &record, int position) {
            const QDateTime wall = p671 ? afdreader::zonedDateTimeAt(record, position)
                                        : afdreader::dateTimeAt(record, position);
            return QDateTime(wall.date(), wall.time(), Qt::UTC);
        };
        const QByteArrayList markings = recordsOfType(afd, '3'), adjustments = recordsOfType(afd, '4');
        ASSERT_EQ(markings.size(), 16 + 1);
        ASSERT_EQ(adjustments.size(), 1);
        EXPECT_LE(qAbs(at(markings.last(), 11).secsTo(punched)), 90) << markings.last().toStdString();
        EXPECT_LE(qAbs(at(adjustments[0], 11).secsTo(clockNow())), 90) << adjustments[0].toStdString();
        EXPECT_EQ(at(markings.first(), 11).date(), punched.date().addDays(-1)) << markings.first().toStdString();
        if (p671) {
            for (const QByteArray &record : markings + adjustments)
                EXPECT_EQ(record.mid(29, 5), c.written) << record.toStdString();
            EXPECT_EQ(adjustments[0].mid(53, 5), c.written);
            EXPECT_EQ(afd.mid(245, 5), c.written) << "the header's generation";
        }
    }
}
