// SimKronodex as an integrator meets it, on Linux and under Wine: seeded with
// the demo table and the host's exports of it, keeping time like a real clock,
// and serving our clock library a sound AFD file.

#include "sender/RegistrationRecords.h"
#include "tests/support/AfdReader.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"

#include <QDateTime>
#include <QProcess>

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
