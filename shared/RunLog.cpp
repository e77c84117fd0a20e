#include "shared/RunLog.h"

#include "shared/Cp1252.h"
#include "shared/TextFile.h"
#include "shared/platform/ExclusiveLock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kLockRetryMs = 10;

// The log's turn, waited for while waitMs lasts (what is waited is taken
// from it): the system lets go of it when a run ends, however it ends.
// Nothing when it cannot be had.
std::unique_ptr<ExclusiveLock> takeTurn(const QString &path, qint64 &waitMs)
{
    try {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (auto turn = ExclusiveLock::tryTake(path)) {
                waitMs = std::max<qint64>(0, waitMs - waited.elapsed());
                return turn;
            }
            if (waited.elapsed() >= waitMs) {
                waitMs = 0;
                return nullptr;
            }
            QThread::msleep(kLockRetryMs);
        }
    } catch (...) {
        return nullptr;
    }
}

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

// path holds bytes now, replaced whole: a link under that name is replaced
// itself, never written through. False when it could not be.
bool replaceWith(const QString &path, const QByteArray &bytes)
{
    try {
        AtomicFileWriter file(path, path + QStringLiteral(".tmp"));
        file.write(bytes);
        file.commit();
        return true;
    } catch (...) {
        return false;
    }
}

// Only a plain file of ours is written: not a link planted under the name
// (its target could be anything), nor a pipe that would wait for a reader.
bool writable(const QFileInfo &entry) { return !entry.isSymLink() && (!entry.exists() || entry.isFile()); }

} // namespace

QString RunLog::fileName(const QString &program) { return program + QStringLiteral(".log"); }

QString RunLog::olderFileName(const QString &program) { return program + QStringLiteral("-anterior.log"); }

void RunLog::open(const QString &folder, const QString &program, const QString &subject)
{
    m_path = folder + fileName(program);
    m_olderPath = folder + olderFileName(program);
    setSubject(subject);
}

void RunLog::setSubject(const QString &subject)
{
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

    // Runs that overlap (a scheduler's) take turns: the size, a roll-over and
    // the line are one step. A turn that does not come within what is left
    // of the log's wait: the line goes without it, whole in one append, so
    // none is lost to a process that keeps the lock.
    [[maybe_unused]] const auto turn = takeTurn(m_path + QStringLiteral(".lck"), m_waitLeftMs);
    const QFileInfo current(m_path), older(m_olderPath);
    if (!writable(current))
        return;
    if ((current.size() + line.size() > kFileBytes || (older.isFile() && older.size() > kFileBytes)) && !rollOver())
        return; // the bound holds: the line is dropped
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    (void)file.write(line);
}

// The older file becomes the last lines of this one (no more than the
// bound), and this one starts anew. Where the older file cannot be written,
// this one keeps only its newest half. False when neither could be done.
bool RunLog::rollOver()
{
    const QByteArray newest = lastLinesOf(m_path, kFileBytes);
    if (replaceWith(m_olderPath, newest))
        return replaceWith(m_path, {});
    return replaceWith(m_path, lastLinesOf(m_path, kFileBytes / 2));
}
