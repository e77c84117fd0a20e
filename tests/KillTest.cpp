// The collector and the clock killed at random moments of a collection and its
// filter: batidas.txt is always a whole file, and no acknowledged marking is lost.

#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

const QByteArray kPis = "12012345672";

// A batidas.txt as the host may find it: the clock's whole AFD (header first,
// trailer last) or its marking lines only. Returns the NSRs of its markings.
QList<quint64> markingsOfWholeFile(const QByteArray &file, bool *whole)
{
    QList<quint64> nsrs;
    *whole = file.isEmpty() || file.endsWith("\r\n");
    QByteArrayList lines = file.split('\n');
    lines.removeLast();
    const bool raw = !lines.isEmpty() && lines.first().startsWith("0000000001");
    if (raw)
        *whole = *whole && lines.last().startsWith("999999999");
    for (const QByteArray &line : lines) {
        if (line.size() >= 10 && line[9] == '3') {
            *whole = *whole && line.size() == 35; // 34 characters and the CR
            nsrs.append(line.left(9).toULongLong());
        } else if (!raw) {
            *whole = false; // a filtered file holds markings only
        }
    }
    return nsrs;
}

} // namespace

TEST(Kills, atRandomMomentsNothingIsLostOrHalfWritten)
{
    TestFolder suite, clockData;
    for (const char *file : {"RecKronodex", "libKronodex.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, suite.file(file)));
    Emulator clock(clockData.file("relogio"));
    auto configure = [&] { suite.write("Config007.ini", "127.0.0.1\r\n007\r\n" + clock.port() + "\r\n"); };
    configure();
    ClockLibrary &library = builtClockLibrary();
    ASSERT_EQ(library.cadastroFuncionario("127.0.0.1", clock.port(), "I", kPis, "Nome", "00000001"), 13);

    std::mt19937 random(20261216);
    quint64 punched = 0;
    std::map<quint64, int> received; // NSR -> how many files brought it
    // The host application takes every whole batidas.txt it finds.
    auto hostReads = [&] {
        if (!suite.exists("batidas.txt"))
            return;
        bool whole = false;
        const QList<quint64> nsrs = markingsOfWholeFile(suite.read("batidas.txt"), &whole);
        ASSERT_TRUE(whole) << suite.read("batidas.txt").right(200).toStdString();
        const QSet<quint64> distinct(nsrs.begin(), nsrs.end());
        EXPECT_EQ(distinct.size(), nsrs.size()); // never twice in one file
        for (const quint64 nsr : nsrs)
            ++received[nsr];
        QFile::remove(suite.file("batidas.txt"));
    };

    constexpr int kTrials = 12;
    int collectorKills = 0, clockKills = 0;
    const QString sending = QStringLiteral("coletaMarcacao (envio)");
    for (int trial = 0; trial < kTrials; ++trial) {
        const int count = std::uniform_int_distribution<int>(5000, 60000)(random);
        ASSERT_TRUE(clock.punch(kPis, {}, count));
        punched += quint64(count);

        const int sent = int(clock.log().count(sending));
        QProcess collector;
        collector.start(suite.file("RecKronodex"), {QStringLiteral("7")});
        ASSERT_TRUE(collector.waitForStarted());
        // Killed once the clock starts sending, a little later or sooner, however
        // slow the build: mid-collection, mid-write or mid-filter.
        ASSERT_TRUE(clock.waitForLog(sending, sent + 1, 30000)) << clock.log().toStdString();
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, 60)(random));
        if (random() % 2) {
            collector.kill();
            ++collectorKills;
        } else {
            clock.stop();
            ++clockKills;
        }
        collector.waitForFinished(60000);
        if (!clock.running()) {
            clock.restart();
            configure();
        }
        hostReads();
    }

    // A last, undisturbed collection brings whatever is left.
    QProcess last;
    last.start(suite.file("RecKronodex"), {QStringLiteral("7")});
    ASSERT_TRUE(last.waitForFinished(60000));
    EXPECT_EQ(last.exitCode(), 0);
    hostReads();

    // NSR 1 is the employee's registration; the markings follow it.
    int lost = 0, again = 0;
    for (quint64 nsr = 2; nsr < punched + 2; ++nsr) {
        const int times = received.count(nsr) ? received[nsr] : 0;
        lost += times == 0;
        again += times > 1;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(received.size(), punched);
    // A file written but cut off before the clock heard the confirmation comes
    // again in the next collection: markings are delivered at least once, and
    // their NSR tells a repeat.
    RecordProperty("markings_delivered_twice", again);
    std::printf("trials: %d (collector killed %d, clock killed %d); markings %llu, delivered twice %d\n", kTrials,
                collectorKills, clockKills, static_cast<unsigned long long>(punched), again);
}
