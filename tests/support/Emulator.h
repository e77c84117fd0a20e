#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SimKronodex on loopback, on a free port, for one test or benchmark. Its
// data folder outlives a restart() so tests can check what a clock keeps.
// Throws std::runtime_error when the emulator does not start.
class Emulator {
public:
    explicit Emulator(const QString &dataFolder, const QStringList &faults = {});
    ~Emulator();

    bool running() const { return m_process.state() == QProcess::Running; }
    QByteArray port() const { return QByteArray::number(m_port); }
    void stop();                                  // kills it, as a power cut would
    void restart(const QStringList &faults = {}); // same data, same port when it is free
    // The command-line clients, as an integrator runs them ("DD/MM/AAAA HH:MM"):
    // false when the clock refused.
    bool punch(const QByteArray &pis, const QString &at = {}, int count = 1) const;
    bool adjust(const QString &to) const;
    QString log() const;
    // Waits until the log holds line at least times times; false after timeoutMs.
    bool waitForLog(const QString &line, int times, int timeoutMs);
    qint64 processId() const { return m_process.processId(); }

    static QString program(); // the SimKronodex beside the tests

private:
    void start(const QStringList &faults, int port);
    bool command(const QStringList &arguments) const;

    QString m_data;
    QTemporaryDir m_portFolder; // where it writes the port it listens on
    mutable QProcess m_process; // its log is read as it comes
    int m_port = 0;
    mutable QString m_log;
};
