#include "shared/RunLog.h"

#include "shared/Cp1252.h"
#include "shared/TextFile.h"

#include <QDateTime>
#include <QFile>

QString RunLog::fileName(const QString &program) { return program + QStringLiteral(".log"); }

QString RunLog::olderFileName(const QString &program) { return program + QStringLiteral("-anterior.log"); }

void RunLog::open(const QString &folder, const QString &program, const QString &subject)
{
    m_path = folder + fileName(program);
    m_olderPath = folder + olderFileName(program);
    m_subject = subject.isEmpty() ? QString() : subject + QStringLiteral(": ");
}

void RunLog::write(const QString &event)
{
    if (m_path.isEmpty())
        return;
    QString text = event;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss "));
    const QByteArray line = cp1252::fromUnicode(stamp + m_subject + text).left(int(kFileBytes / 2)) + "\r\n";
    QFile file(m_path);
    // An older file left larger than the bound (by hand) is cut down too.
    if ((file.exists() && file.size() + line.size() > kFileBytes) || QFile(m_olderPath).size() > kFileBytes)
        rollOver();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    (void)file.write(line);
}

namespace {

// The last lines of path within bytes, from a line's start.
QByteArray lastLinesOf(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const qint64 keep = std::min(size, bytes);
    if (!file.seek(size - keep))
        return {};
    QByteArray tail = file.read(keep);
    if (keep < size) { // cut mid-line: from the next line on
        const qsizetype newline = tail.indexOf('\n');
        tail = newline < 0 ? QByteArray() : tail.mid(newline + 1);
    }
    return tail;
}

} // namespace

// The older file becomes the last lines of this one (no more than the bound),
// and this one starts anew.
void RunLog::rollOver()
{
    try {
        AtomicFileWriter older(m_olderPath, m_olderPath + QStringLiteral(".tmp"));
        older.write(lastLinesOf(m_path, kFileBytes));
        older.commit();
        createEmptyFile(m_path);
    } catch (...) {
        // The log never fails a run: the lines go on into the current file.
    }
}
