#include "collector/MarkingHandover.h"

#include "shared/Cp1252.h"
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <functional>
#include <optional>

namespace {

const QString kRecordPrefix = QStringLiteral("coleta");
const QString kRecordSuffix = QStringLiteral(".andamento");
const QString kSetAsidePrefix = QStringLiteral("batidas");
const QString kSetAsideSuffix = QStringLiteral(".pendentes");
constexpr qint64 kChunk = 1 << 20;
// A marking line is a few dozen characters; a longer "line" is no marking and
// is not held in memory.
constexpr qsizetype kLongestLine = 64 << 10;
constexpr qsizetype kTypePosition = 9; // 0-based: the 10th character

// What a file holds, to tell whether the library wrote it anew: its size and
// a digest of its bytes, or that there is none.
QByteArray fingerprintOf(const QString &path)
{
    if (!isRegularFile(path))
        return QByteArrayLiteral("ausente");
    QFile file(path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file))
        throw IoError::of(IoError::Action::Read, file);
    return QByteArray::number(file.size()) + ' ' + digest.result().toHex();
}

// Each whole marking line of path (ended by a line feed, "3" as its 10th
// character), without its line end: a line cut off by a run that died is not
// one. A missing file has none.
void forEachMarkingLine(const QString &path, const std::function<void(const QByteArray &)> &take)
{
    if (!isRegularFile(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError::of(IoError::Action::Open, file);
    QByteArray line, chunk;
    bool tooLong = false;
    for (;;) {
        chunk = file.read(kChunk);
        if (file.error() != QFileDevice::NoError)
            throw IoError::of(IoError::Action::Read, file);
        if (chunk.isEmpty())
            return; // a last line without its ending is left out
        for (qsizetype at = 0; at < chunk.size();) {
            const qsizetype newline = chunk.indexOf('\n', at);
            const qsizetype end = newline < 0 ? chunk.size() : newline;
            tooLong = tooLong || line.size() + (end - at) > kLongestLine;
            if (!tooLong)
                line.append(chunk.constData() + at, end - at);
            if (newline < 0)
                break;
            if (line.endsWith('\r'))
                line.chop(1);
            if (!tooLong && line.size() > kTypePosition && line[kTypePosition] == '3')
                take(line);
            line.clear();
            tooLong = false;
            at = newline + 1;
        }
    }
}

// target := the marking lines of first, then those of second that are not
// among them, each ended by CR LF; whole or not at all. How many came from first.
qint64 writeUnion(const QString &target, const QString &tempPath, const QString &first, const QString &second)
{
    AtomicFileWriter out(target, tempPath);
    QSet<QByteArray> kept;
    const auto write = [&](const QByteArray &line) {
        out.write(line);
        out.write("\r\n", 2);
    };
    forEachMarkingLine(first, [&](const QByteArray &line) {
        if (!kept.contains(line)) {
            kept.insert(line);
            write(line);
        }
    });
    if (!second.isEmpty())
        forEachMarkingLine(second, [&](const QByteArray &line) {
            if (!kept.contains(line))
                write(line);
        });
    out.commit();
    return kept.size();
}

bool isEquipmentNumberOfARun(const QByteArray &number)
{
    try {
        return equipmentNumberFromText(number) == number;
    } catch (const KronodexError &) {
        return false;
    }
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw IoError::of(IoError::Action::Remove, file);
}

} // namespace

MarkingHandover::MarkingHandover(QString folder, QByteArray equipment)
    : m_folder(std::move(folder)), m_equipment(cp1252::toUnicode(equipment))
{
}

QString MarkingHandover::recordPath() const { return m_folder + kRecordPrefix + m_equipment + kRecordSuffix; }

QString MarkingHandover::setAsidePath() const { return m_folder + kSetAsidePrefix + m_equipment + kSetAsideSuffix; }

void MarkingHandover::setAsideLeftovers(const QString &folder)
{
    const QString markings = folder + hostfiles::name(hostfiles::kMarkings);
    QDir dir(folder);
    dir.setNameFilters({kRecordPrefix + QLatin1Char('*') + kRecordSuffix});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    std::optional<QByteArray> now; // what batidas.txt holds, read once
    for (const QString &name : dir.entryList()) {
        const QString equipment = name.mid(kRecordPrefix.size(),
                                           name.size() - kRecordPrefix.size() - kRecordSuffix.size());
        // Only a name a run writes: any other is not ours, and no run's
        // markings may be set aside for a number no run has.
        bool encodable = false;
        const QByteArray number = cp1252::fromUnicode(equipment, &encodable);
        if (!encodable || !isEquipmentNumberOfARun(number))
            continue;
        const MarkingHandover leftover(folder, number);
        QFile record(leftover.recordPath());
        if (!record.open(QIODevice::ReadOnly))
            throw IoError::of(IoError::Action::Open, record);
        const QByteArray before = record.readAll().trimmed();
        if (record.error() != QFileDevice::NoError)
            throw IoError::of(IoError::Action::Read, record);
        record.close();
        // Unchanged: that run got nothing. Changed: the library wrote what
        // nobody may have received.
        if (!now)
            now = fingerprintOf(markings);
        if (*now != before)
            writeUnion(leftover.setAsidePath(), leftover.setAsidePath() + QStringLiteral(".tmp"),
                       leftover.setAsidePath(), markings);
        removeFile(leftover.recordPath());
    }
}

void MarkingHandover::begin()
{
    AtomicFileWriter record(recordPath(), recordPath() + QStringLiteral(".tmp"));
    record.write(fingerprintOf(m_folder + hostfiles::name(hostfiles::kMarkings)) + "\r\n");
    record.commit();
}

void MarkingHandover::nothingDelivered() { removeFile(recordPath()); }

qint64 MarkingHandover::composeFile(bool delivered)
{
    const QString markings = m_folder + hostfiles::name(hostfiles::kMarkings);
    if (delivered && !isRegularFile(setAsidePath()))
        return 0; // the filtered file is the hand-over as it stands
    return writeUnion(markings, m_folder + hostfiles::name(hostfiles::kMarkingsWork), setAsidePath(),
                      delivered ? markings : QString());
}

qint64 MarkingHandover::markingsInFile() const
{
    qint64 lines = 0;
    forEachMarkingLine(m_folder + hostfiles::name(hostfiles::kMarkings), [&](const QByteArray &) { ++lines; });
    return lines;
}

void MarkingHandover::complete()
{
    // What was set aside first: should the run die between the two (or the
    // second fail), the record makes the next run set the whole file aside
    // again, so markings may come again but none is lost.
    removeFile(setAsidePath());
    removeFile(recordPath());
}
