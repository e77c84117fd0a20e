#pragma once

#include <QFile>
#include <QString>

// The peak resident memory of a process so far (VmHWM), in MiB; -1 where unknown.
inline double peakMemoryMiB(qint64 processId = 0)
{
    QFile status(processId > 0 ? QStringLiteral("/proc/%1/status").arg(processId)
                               : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Resets the peak to the current resident memory, so that the next peak is of what follows.
inline void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
