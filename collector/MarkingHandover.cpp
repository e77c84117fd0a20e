#include "collector/MarkingHandover.h"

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
const QString kTemporarySuffix = QStringLiteral(".tmp");
const QByteArray kUnderWay = QByteArrayLiteral("coleta em andamento");
constexpr qint64 kLongestRecord = 4096;
// Set-aside numbers have at most 9 digits: past that, no run would list them.
constexpr qint64 kHighestSetAside = 999999999;
// A file name's limit: in bytes on Linux's file systems (UTF-8), in UTF-16
// units on Windows (one for each letter of Windows-1252, as its ANSI code
// page counts them).
constexpr qsizetype kLongestFileName = 255;
const QString kFolder = QStringLiteral("é uma pasta, não um arquivo: remova-a ou mude o nome dela");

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
QString markingsWorkPath(const QString &folder) { return folder + hostfiles::name(hostfiles::kMarkingsWork); }

// A folder where a run writes a file: told as what it is, not as the file the
// system says exists.
void refuseFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw IoError(IoError::Action::Write, QDir::toNativeSeparators(path), kFolder);
}

// The place of a set-aside file among its number's: 1 for the first name,
// then the digits after it; none for a name no run writes.
std::optional<qint64> setAsideNumber(const QString &first, const QString &name)
{
    if (name == first)
        return 1;
    if (!name.startsWith(first + QLatin1Char('.')))
        return std::nullopt;
    const QString digits = name.mid(first.size() + 1);
    constexpr qsizetype kMostDigits = 9; // kHighestSetAside
    // No leading zero: one number, one name.
    if (digits.isEmpty() || digits.size() > kMostDigits || digits.front() == QLatin1Char('0') ||
        !std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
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

QString MarkingHandover::setAsideName(qint64 number) const
{
    const QString first = kSetAsidePrefix + m_equipment + kSetAsideSuffix;
    return number == 1 ? first : first + QLatin1Char('.') + QString::number(number);
}

QList<std::pair<qint64, QString>> MarkingHandover::numbered(bool filesOnly) const
{
    // Compared name by name: an equipment number is no pattern ("*" is a name).
    const QString first = setAsideName(1);
    QDir dir(m_folder);
    dir.setNameFilters({kSetAsidePrefix + QLatin1Char('*')});
    dir.setFilter((filesOnly ? QDir::Files : QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot) | QDir::Hidden |
                  QDir::CaseSensitive);
    QList<std::pair<qint64, QString>> entries;
    for (const QString &name : dir.entryList()) {
        if (const std::optional<qint64> number = setAsideNumber(first, name))
            entries.append({*number, name});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

QStringList MarkingHandover::setAsideFiles() const
{
    QStringList files;
    for (const auto &[number, name] : numbered(true))
        files.append(m_folder + name);
    return files;
}

QString MarkingHandover::nextSetAsidePath(QStringList *paths)
{
    // Past the last file, and past whatever else holds a number (a folder):
    // what is set aside never goes into one.
    const auto next = [this](const QList<std::pair<qint64, QString>> &entries) {
        qint64 number = 1;
        for (const auto &[taken, name] : entries)
            if (isRegularFile(m_folder + name))
                number = taken + 1;
        for (const auto &[taken, name] : entries)
            if (taken == number)
                ++number;
        return number;
    };
    QList<std::pair<qint64, QString>> entries = numbered(false);
    qint64 number = next(entries);
    if (number > kHighestSetAside) {
        compactSetAside(entries, paths);
        entries = numbered(false);
        number = next(entries);
        if (number > kHighestSetAside)
            throw IoError(IoError::Action::Write, QDir::toNativeSeparators(m_folder + setAsideName(kHighestSetAside)),
                          QStringLiteral("não há mais números livres para guardar as marcações"));
    }
    return m_folder + setAsideName(number);
}

void MarkingHandover::compactSetAside(const QList<std::pair<qint64, QString>> &entries, QStringList *paths)
{
    // The files take the lowest numbers no folder holds, in their order: each
    // one's new number is free and at most its own, so a kill between two
    // renames leaves them in order all the same.
    QList<qint64> folders;
    for (const auto &[number, name] : entries)
        if (!isRegularFile(m_folder + name))
            folders.append(number);
    qint64 next = 1;
    for (const auto &[number, name] : entries) {
        if (folders.contains(number))
            continue;
        while (folders.contains(next))
            ++next;
        if (next != number) {
            QFile file(m_folder + name);
            const QString renamed = m_folder + setAsideName(next);
            if (!file.rename(renamed))
                throw IoError::of(IoError::Action::Replace, file);
            if (paths)
                std::replace(paths->begin(), paths->end(), m_folder + name, renamed);
        }
        ++next;
    }
}

QString MarkingHandover::longestNameFor(const QByteArray &equipment)
{
    const MarkingHandover handover(QString(), equipment);
    const QStringList names = {
        handover.setAsideName(kHighestSetAside) + kTemporarySuffix,
        kSetAsidePrefix + handover.m_equipment + kDeliveredSuffix + kNewSuffix + kTemporarySuffix,
        kRecordPrefix + handover.m_equipment + kRecordSuffix + kTemporarySuffix,
    };
    return *std::max_element(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QFile::encodeName(a).size() < QFile::encodeName(b).size();
    });
}

void MarkingHandover::checkNamesFit(const QByteArray &equipment)
{
    const QString longest = longestNameFor(equipment);
    const qsizetype over = QFile::encodeName(longest).size() - kLongestFileName;
    if (over <= 0)
        return;
    // The longest number of digits that fits, as a host's numbers are.
    const qsizetype digitsThatFit = kLongestFileName - (longest.size() - QString::fromLatin1(equipment).size());
    throw KronodexError(QStringLiteral("Número do equipamento longo demais (%1 caracteres): com ele, os nomes dos "
                                       "arquivos da coleta passariam de %2 caracteres, o máximo que o sistema "
                                       "aceita. Use um número mais curto; só com algarismos, até %3.")
                            .arg(equipment.size())
                            .arg(kLongestFileName)
                            .arg(digitsThatFit));
}

void MarkingHandover::refuseFoldersUnderOwnNames() const
{
    for (const QString &path : {recordPath(), recordPath() + kTemporarySuffix, deliveredPath(), newDeliveredPath(),
                                newDeliveredPath() + kTemporarySuffix})
        refuseFolder(path);
    const QString first = setAsideName(1);
    QDir dir(m_folder);
    dir.setNameFilters({first + QLatin1Char('*')});
    dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::CaseSensitive);
    for (const QString &name : dir.entryList()) {
        const QString numbered = name.endsWith(kTemporarySuffix) ? name.chopped(kTemporarySuffix.size()) : name;
        if (setAsideNumber(first, numbered))
            refuseFolder(m_folder + name);
    }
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
        MarkingHandover leftover(folder, number);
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
        // That run never reported: what a host has had is as it was. A folder
        // of that name is never taken for the list, and stops only that
        // number's runs (begin).
        if (isRegularFile(leftover.newDeliveredPath()))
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
        if (QFileInfo(reported.deliveredPath()).isDir())
            continue; // stops that number's runs only (begin)
        replaceFile(reported.newDeliveredPath(), reported.deliveredPath());
    }
}

void MarkingHandover::begin()
{
    refuseFoldersUnderOwnNames();
    // The host's file of an earlier run goes first: once the record is there,
    // batidas.txt is what the library wrote for this number.
    const QString markings = markingsPath(m_folder);
    if (isRegularFile(markings))
        removeFile(markings);
    m_earlierFiles = setAsideFiles().size();
    AtomicFileWriter record(recordPath(), recordPath() + kTemporarySuffix);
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
    refuseFolder(markingsPath(m_folder));
    refuseFolder(markingsWorkPath(m_folder));
    AtomicFileWriter out(markingsPath(m_folder), markingsWorkPath(m_folder));
    AtomicFileWriter delivered(newDeliveredPath(), newDeliveredPath() + kTemporarySuffix);
    const MergedMarkings merged = mergeMarkings(sources, out, &delivered, forgetBelow);
    // Lost with the power, the list can only make a marking come again.
    delivered.commit(AtomicFileWriter::Durability::Cached);
    out.commit();
    return merged;
}

void MarkingHandover::mergeWhatWouldOpenTooMany(MarkingSources &sources)
{
    // A clock down for a night leaves a file at each failed call: they are
    // merged a few at a time, the system's limit on open files far away. The
    // earlier ones among themselves, so that what came from them is still told
    // apart (a run sets aside no more than a few).
    constexpr qsizetype kMostOpen = 32;
    while (sources.files.size() > kMostOpen) {
        const qsizetype take = sources.earlierCount >= 2 ? std::min(kMostOpen, sources.earlierCount) : kMostOpen;
        const QString merged = nextSetAsidePath(&sources.files);
        const QStringList batch = sources.files.mid(0, take);
        refuseFolder(merged + kTemporarySuffix);
        AtomicFileWriter out(merged, merged + kTemporarySuffix);
        mergeMarkings({batch, 0, {}}, out, nullptr, 0);
        out.commit();
        for (const QString &file : batch)
            removeFile(file);
        sources.files = QStringList{merged} + sources.files.mid(take);
        sources.earlierCount = take <= sources.earlierCount ? sources.earlierCount - take + 1 : 0;
    }
}

void MarkingHandover::handNothingOver()
{
    refuseFolder(markingsPath(m_folder));
    refuseFolder(markingsWorkPath(m_folder));
    AtomicFileWriter out(markingsPath(m_folder), markingsWorkPath(m_folder));
    out.commit();
}

void MarkingHandover::removeSetAside()
{
    for (const QString &file : setAsideFiles())
        removeFile(file);
}

bool MarkingHandover::removeRecord() noexcept { return !QFile::exists(recordPath()) || QFile::remove(recordPath()); }
