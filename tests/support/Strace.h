#pragma once

// Tests that read a program's system calls from strace's trace.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace strace {

// strace installed, and allowed to trace and inject here (a container may forbid it).
inline bool runsHere()
{
    QProcess probe;
    probe.start(QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-e"),
                 QStringLiteral("inject=getppid:retval=0"), QStringLiteral("true")});
    return probe.waitForFinished() && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Starts program with its file descriptors' paths traced (-y) for the calls
// of events ("fsync,rename,..."), into trace. The leak checker of a
// sanitizers' build cannot work under a tracer: it stays out.
inline void start(QProcess &run, const QString &trace, const QString &events, const QString &program,
                  const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("strace"),
              QStringList{QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                          QStringLiteral("trace=") + events, program} +
                  arguments);
}

} // namespace strace
