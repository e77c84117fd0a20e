/*
 * Runs SimKronodex as a child process that lives exactly as long as the object. The constructor
 * blocks until the child's first line of output gives the port it was bound to. port() hands that
 * number on, and punch() runs the same program again as a client of it.
 */
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A SimKronodex on a free loopback port for the length of a benchmark.
class BenchClock {
public:
    explicit BenchClock(const QString &dataFolder)
    {
        m_process.start(QStringLiteral(KRONODEX_BIN_DIR "/SimKronodex"),
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataFolder});
        m_process.setReadChannel(QProcess::StandardOutput);
        // Waits for a whole line, since a partial one could cut the port's digits short. A wait of
        // 5 seconds without output ends the loop, and the match below then decides.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        const auto match = QRegularExpression(QStringLiteral("porta (\\d+)")).match(QString::fromUtf8(m_process.readLine()));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "SimKronodex did not start\n");
            std::exit(1);
        }
        m_port = match.captured(1).toLatin1();
    }
    ~BenchClock()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QByteArray port() const { return m_port; }

    void punch(const QByteArray &pis, int count) const
    {
        QProcess::execute(QStringLiteral(KRONODEX_BIN_DIR "/SimKronodex"),
                          {QStringLiteral("punch"), QStringLiteral("--port"), QString::fromLatin1(m_port),
                           QStringLiteral("--pis"), QString::fromLatin1(pis), QStringLiteral("--count"),
                           QString::number(count)});
    }

private:
    QProcess m_process;
    QByteArray m_port;
};
