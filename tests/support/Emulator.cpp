/*
 * Runs SimKronodex as a child process and talks to it by starting the same program again as a
 * short-lived client. The constructor and restart() both go through start(), which learns the port
 * from a file the child writes; punch() and adjust() then pass that port to command(). Standard
 * error of the child and of the clients gathers in one log, which log() and waitForLog() read.
 */
#include "tests/support/Emulator.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>

#include <stdexcept>

QString Emulator::program()
{
#ifdef Q_OS_WIN
    return QStringLiteral(KRONODEX_BIN_DIR "/SimKronodex.exe");
#else
    return QStringLiteral(KRONODEX_BIN_DIR "/SimKronodex");
#endif
}

Emulator::Emulator(const QString &dataFolder, const QStringList &faults) : m_data(dataFolder) { start(faults, 0); }

Emulator::~Emulator() { stop(); }

void Emulator::start(const QStringList &faults, int port)
{
    // Out of the test's folders: a test may look at all they hold.
    const QString portFile = m_portFolder.filePath(QStringLiteral("porta"));
    // A file left from the run before would end the wait below at once, with the old port in it.
    QFile::remove(portFile);
    m_process.setProgram(program());
    m_process.setArguments(QStringList{"--port", QString::number(port), "--port-file", portFile, "--data", m_data} +
                           faults);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        throw std::runtime_error("SimKronodex did not start: " + m_process.errorString().toStdString());
    // It writes its port once it listens.
    QFile file(portFile);
    // Waiting for the process to finish serves as a 20 ms pause that also ends early if the child
    // exits.
    for (QDeadlineTimer deadline(5000);
         !file.exists() && !deadline.hasExpired() && m_process.state() == QProcess::Running;)
        m_process.waitForFinished(20);
    if (!file.open(QIODevice::ReadOnly) || (m_port = file.readAll().trimmed().toInt()) <= 0)
        throw std::runtime_error("SimKronodex did not say where it listens: " +
                                 m_process.readAllStandardError().toStdString());
}

void Emulator::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The log is added to, not replaced, so it spans restarts.
    m_log += QString::fromUtf8(m_process.readAllStandardError());
}

QString Emulator::log() const
{
    m_log += QString::fromUtf8(m_process.readAllStandardError());
    return m_log;
}

bool Emulator::waitForLog(const QString &line, int times, int timeoutMs)
{
    // Occurrences count from construction on, so after a restart() times must include the earlier
    // ones.
    QDeadlineTimer deadline(timeoutMs);
    while (log().count(line) < times) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        // Each wait is 1 to 50 ms: with 30 ms left it waits 30, and a negative value would wait
        // without limit.
        m_process.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(50, deadline.remainingTime()))));
    }
    return true;
}

void Emulator::restart(const QStringList &faults)
{
    stop();
    // Port 0 lets the first start choose; here the known port is asked for again.
    start(faults, m_port);
}

bool Emulator::punch(const QByteArray &pis, const QString &at, int count) const
{
    QStringList arguments{"punch",
                          "--port",
                          QString::number(m_port),
                          "--pis",
                          QString::fromLatin1(pis),
                          "--count",
                          QString::number(count)};
    if (!at.isEmpty())
        arguments << "--at" << at;
    return command(arguments);
}

bool Emulator::adjust(const QString &to) const
{
    return command({"adjust", "--port", QString::number(m_port), "--to", to});
}

bool Emulator::command(const QStringList &arguments) const
{
    QProcess command;
    command.start(program(), arguments);
    command.waitForFinished(60000);
    m_log += QString::fromUtf8(command.readAllStandardError());
    // A crash can leave any exit code, so both are checked.
    return command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
}
