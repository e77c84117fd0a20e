#include "collector/MarkingHandover.h"

#include "collector/PunchFilter.h"
#include "shared/Cp1252.h"
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"
#include "shared/Trim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kRecordPrefix = QStringLiteral("coleta");
const QString kRecordSuffix = QStringLiteral(".andamento");
const QString kSetAsidePrefix = QStringLiteral("batidas");
const QString kSetAsideSuffix = QStringLiteral(".pendentes");
const QString kDeliveredSuffix = QStringLiteral(".entregues");
const QString kNewSuffix = QStringLiteral(".novo");
const QByteArray kUnderWay = QByteArrayLiteral("coleta em andamento");
constexpr qint64 kLongestRecord = 4096;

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

QString markingsPath(const QString &folder) { return folder + hostfiles::name(hostfiles::kMarkings); }

// The place of a set-aside file among its number's: 1 for the first name,
// then the digits after it; none for a name no run writes.
std::optional<qint64> setAsideNumber(const QString &first, const QString &name)
{
    if (name == first)
        return 1;
    if (!name.startsWith(first + QLatin1Char('.')))
        return std::nullopt;
    const QString digits = name.mid(first.size() + 1);
    constexpr qsizetype kMostDigits = 9; // far more than runs ever make, and no overflow past it
    if (digits.isEmpty() || digits.size() > kMostDigits || !std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    const qint64 number = digits.toLongLong();
    return number > 1 ? std::optional<qint64>(number) : std::nullopt;
}

// Earlier versions recorded what batidas.txt held when the run began (its size
// and digest, or "ausente"): unchanged, that run got nothing.
bool isUnchangedSinceEarlierRecord(const QByteArray &record, const QString &markings)
{
    static const QRegularExpression digest(QStringLiteral("^(ausente|[0-9]+ [0-9a-f]{64})$"));
    if (!digest.match(QString::fromLatin1(record)).hasMatch())
        return false;
    if (!isRegularFile(markings))
        return record == "ausente";
    QFile file(markings);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw IoError::of(IoError::Action::Read, file);
    return record == QByteArray::number(file.size()) + ' ' + hash.result().toHex();
}

} // namespace

MarkingHandover::MarkingHandover(QString folder, const QByteArray &equipment)
    : m_folder(std::move(folder)), m_equipment(cp1252::toUnicode(equipment))
{
}

QString MarkingHandover::recordPath() const { return m_folder + kRecordPrefix + m_equipment + kRecordSuffix; }

QStringList MarkingHandover::setAsideFiles() const
{
    // Compared name by name: an equipment number is no pattern ("*" is a name).
    const QString first = kSetAsidePrefix + m_equipment + kSetAsideSuffix;
    QDir dir(m_folder);
    dir.setNameFilters({kSetAsidePrefix + QLatin1Char('*')});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    QList<std::pair<qint64, QString>> numbered;
    for (const QString &name : dir.entryList()) {
        if (const std::optional<qint64> number = setAsideNumber(first, name))
            numbered.append({*number, m_folder + name});
    }
    std::sort(numbered.begin(), numbered.end());
    QStringList files;
    for (const auto &[number, path] : numbered)
        files.append(path);
    return files;
}

QString MarkingHandover::nextSetAsidePath() const
{
    const QString first = kSetAsidePrefix + m_equipment + kSetAsideSuffix;
    const QStringList files = setAsideFiles();
    if (files.isEmpty())
        return m_folder + first;
    const qint64 last = setAsideNumber(first, QFileInfo(files.last()).fileName()).value_or(1);
    return m_folder + first + QLatin1Char('.') + QString::number(last + 1);
}

void MarkingHandover::setAsideLeftovers(const QString &folder)
{
    const QString markings = markingsPath(folder);
    QDir dir(folder);
    dir.setNameFilters({kRecordPrefix + QLatin1Char('*') + kRecordSuffix});
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::CaseSensitive);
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
        const QByteArray content = trimmedBlanks(record.read(kLongestRecord));
        if (record.error() != QFileDevice::NoError)
            throw IoError::of(IoError::Action::Read, record);
        record.close();
        if (isRegularFile(markings) && QFileInfo(markings).size() > 0 &&
            !isUnchangedSinceEarlierRecord(content, markings))
            replaceFile(markings, leftover.nextSetAsidePath());
        // That run never reported: what a host has had is as it was.
        removeFile(leftover.newDeliveredPath());
        removeFile(leftover.recordPath());
    }
    // A run that reported, whose last step left its list of what a host has
    // had under the new name: it takes the name now.
    dir.setNameFilters({kSetAsidePrefix + QLatin1Char('*') + kDeliveredSuffix + kNewSuffix});
    for (const QString &name : dir.entryList()) {
        const QString equipment = name.mid(kSetAsidePrefix.size(), name.size() - kSetAsidePrefix.size() -
                                                                       kDeliveredSuffix.size() - kNewSuffix.size());
        bool encodable = false;
        const QByteArray number = cp1252::fromUnicode(equipment, &encodable);
        if (!encodable || !isEquipmentNumberOfARun(number))
            continue;
        const MarkingHandover reported(folder, number);
        replaceFile(reported.newDeliveredPath(), reported.deliveredPath());
    }
}

void MarkingHandover::begin()
{
    // The host's file of an earlier run goes first: once the record is there,
    // batidas.txt is what the library wrote for this number.
    const QString markings = markingsPath(m_folder);
    if (isRegularFile(markings))
        removeFile(markings);
    m_earlierFiles = setAsideFiles().size();
    AtomicFileWriter record(recordPath(), recordPath() + QStringLiteral(".tmp"));
    record.write(kUnderWay + "\r\n");
    record.commit();
}

bool MarkingHandover::setAsideWhatTheLibraryWrote()
{
    const QString markings = markingsPath(m_folder);
    if (!isRegularFile(markings))
        return false;
    if (QFileInfo(markings).size() == 0) { // nothing to keep: a file set aside would only cost an open later
        removeFile(markings);
        return false;
    }
    replaceFile(markings, nextSetAsidePath());
    return true;
}

QString MarkingHandover::deliveredPath() const { return m_folder + kSetAsidePrefix + m_equipment + kDeliveredSuffix; }

QString MarkingHandover::newDeliveredPath() const { return deliveredPath() + kNewSuffix; }

MergedMarkings MarkingHandover::handOver()
{
    // Only the files with markings take part; what the clock sent in this run
    // starts at its mark, and the lines a host has had below it will never
    // come again.
    const QStringList files = setAsideFiles();
    MarkingSources sources;
    std::optional<qint64> firstFresh, firstOfAll;
    for (qsizetype index = 0; index < files.size(); ++index)
        if (const std::optional<qint64> first = firstMarkingNsr(files[index])) {
            sources.files.append(files[index]);
            firstOfAll = std::min(firstOfAll.value_or(*first), *first);
            if (index >= m_earlierFiles)
                firstFresh = std::min(firstFresh.value_or(*first), *first);
            else
                ++sources.earlierCount;
        }
    const qsizetype earlierFiles = sources.earlierCount;
    mergeWhatWouldOpenTooMany(sources);
    if (!firstOfAll) { // no marking at all: what a host has had stays as it is
        handNothingOver();
        return {};
    }
    const bool haveDelivered = isRegularFile(deliveredPath());
    const std::optional<qint64> lastDelivered = haveDelivered ? lastMarkingNsr(deliveredPath()) : std::nullopt;
    if (haveDelivered && (!lastDelivered || *firstOfAll <= *lastDelivered))
        sources.delivered = deliveredPath();
    // Usually the clock is past everything a host had: the list becomes just
    // this hand-over, and the old one is not read at all, whatever its size.
    const bool onlyThisHandOver = !haveDelivered || (firstFresh && lastDelivered && *firstFresh > *lastDelivered);
    const qint64 forgetBelow = onlyThisHandOver ? std::numeric_limits<qint64>::max() : firstFresh.value_or(0);

    // The list is a file of our own, never a second name of batidas.txt: a
    // host may empty or rewrite that one in place.
    AtomicFileWriter out(markingsPath(m_folder), m_folder + hostfiles::name(hostfiles::kMarkingsWork));
    AtomicFileWriter delivered(newDeliveredPath(), newDeliveredPath() + QStringLiteral(".tmp"));
    MergedMarkings merged = mergeMarkings(sources, out, &delivered, forgetBelow);
    merged.earlierFiles = earlierFiles;
    // Lost with the power, the list can only make a marking come again.
    delivered.commit(AtomicFileWriter::Durability::Cached);
    out.commit();
    return merged;
}

void MarkingHandover::mergeWhatWouldOpenTooMany(MarkingSources &sources) const
{
    // A clock down for a night leaves a file at each failed call: they are
    // merged a few at a time, the system's limit on open files far away.
    constexpr qsizetype kMostOpen = 32;
    while (sources.files.size() > kMostOpen) {
        const QStringList batch = sources.files.mid(0, kMostOpen);
        const QString merged = nextSetAsidePath();
        AtomicFileWriter out(merged, merged + QStringLiteral(".tmp"));
        mergeMarkings({batch, 0, {}}, out, nullptr, 0);
        out.commit();
        for (const QString &file : batch)
            removeFile(file);
        sources.files = QStringList{merged} + sources.files.mid(kMostOpen);
        sources.earlierCount = std::max<qsizetype>(0, sources.earlierCount - kMostOpen) + 1;
    }
}

void MarkingHandover::handNothingOver()
{
    AtomicFileWriter out(markingsPath(m_folder), m_folder + hostfiles::name(hostfiles::kMarkingsWork));
    out.commit();
}

void MarkingHandover::removeSetAside()
{
    for (const QString &file : setAsideFiles())
        removeFile(file);
}

bool MarkingHandover::removeRecord() noexcept { return !QFile::exists(recordPath()) || QFile::remove(recordPath()); }
