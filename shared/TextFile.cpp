/*
 * Reads and writes the programs' files as bytes, turning failures into IoError. Text comes in line
 * by line through LineReader or whole through readTextLines, which differ in that only the latter
 * ends a line at a lone CR. Output is either appended record by record to a file that exists, or
 * built in a temporary file that commit() renames over the target. Empty names are refused before
 * anything is opened, with a reason of their own.
 */
#include "shared/TextFile.h"

#include "shared/Errors.h"
#include "shared/platform/FileSystem.h"
#include "shared/platform/SystemReason.h"

#include <QDir>

#include <algorithm>

static QString displayPath(const QString &path) { return QDir::toNativeSeparators(path); }

static const QString kEmptyName = QStringLiteral("nome de arquivo vazio");

LineReader::LineReader(const QString &path) : m_file(path)
{
    if (path.isEmpty())
        throw IoError(IoError::Action::Open, displayPath(path), kEmptyName);
    if (!m_file.open(QIODevice::ReadOnly))
        throw IoError::of(IoError::Action::Open, m_file);
}

// A CR goes only together with its LF, and only one of them: a last line "abc" CR without an LF
// keeps its CR.
static void chopLineEnd(QByteArray &line)
{
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
    }
}

bool LineReader::next(QByteArray &line)
{
    line = m_file.readLine();
    // An empty read means both the end and a failure, so the error is looked at first; otherwise a
    // broken read would pass for the end of the file.
    if (m_file.error() != QFileDevice::NoError)
        throw IoError::of(IoError::Action::Read, m_file);
    if (line.isEmpty())
        return false; // only the end gives an empty read: a blank line still holds its LF
    chopLineEnd(line);
    return true;
}

// With maxLength 5 the buffer has 9 bytes and at most 8 are read. "abcde" with CR LF comes back as
// its 5 bytes; a line of twenty letters is read up to the eighth and cut to 6. A size above
// maxLength is how the caller recognises a line that is too long.
bool LineReader::next(QByteArray &line, qint64 maxLength)
{
    // Room for one byte more than allowed and a CR LF, and readLine's NUL.
    line.resize(maxLength + 4);
    const qint64 read = m_file.readLine(line.data(), line.size());
    if (m_file.error() != QFileDevice::NoError)
        throw IoError::of(IoError::Action::Read, m_file);
    line.resize(std::max<qint64>(read, 0));
    if (line.isEmpty())
        return false;
    chopLineEnd(line);
    if (line.size() > maxLength)
        line.truncate(maxLength + 1);
    return true;
}

// "a", CR LF, "b", CR, CR, "c" gives "a", "b", an empty line and "c". An ending at the very end of
// the text adds no empty line after it, and an empty text gives no lines.
QByteArrayList splitTextLines(const QByteArray &text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, at - start));
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
        start = at + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArrayList readTextLines(const QString &path)
{
    QFile file(path);
    if (path.isEmpty())
        throw IoError(IoError::Action::Open, displayPath(path), kEmptyName);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError::of(IoError::Action::Open, file);
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError::of(IoError::Action::Read, file);
    return splitTextLines(text);
}

LineAppender::LineAppender(const QString &path) : m_file(path)
{
    if (path.isEmpty())
        throw IoError(IoError::Action::Open, displayPath(path), kEmptyName);
    // Opening for append would create a missing file, so its absence has to be found beforehand.
    if (!QFile::exists(path))
        throw IoError(IoError::Action::Open, displayPath(path), missingPath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw IoError::of(IoError::Action::Open, m_file);
}

void LineAppender::append(const QByteArray &line)
{
    const QByteArray record = line + "\r\n";
    // flush() hands the record from Qt's buffer to the system, so a failure shows up at this line
    // and not at a later one.
    if (m_file.write(record) != record.size() || !m_file.flush())
        throw IoError::of(IoError::Action::Write, m_file);
}

AtomicFileWriter::AtomicFileWriter(const QString &target) : AtomicFileWriter(target, target + QStringLiteral(".tmp")) {}

AtomicFileWriter::AtomicFileWriter(const QString &target, const QString &tempPath) : m_target(target), m_temp(tempPath)
{
    // An empty name would put the temporary file wherever the current directory is.
    if (target.isEmpty() || QFileInfo(target).fileName().isEmpty())
        throw IoError(IoError::Action::Write, displayPath(target), kEmptyName);
    // Never written through an entry someone left there: a link would send the
    // data to whatever it points to.
    QFile::remove(tempPath);
    // NewOnly refuses a name that still exists, whether remove() failed or something appeared
    // since. A throw here also skips the destructor, so an entry that is not ours is not deleted
    // by it.
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw IoError::of(IoError::Action::Write, m_temp);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_committed) {
        m_temp.close();
        m_temp.remove();
    }
}

void AtomicFileWriter::write(const char *data, qint64 size)
{
    if (m_temp.write(data, size) != size)
        throw IoError::of(IoError::Action::Write, m_temp);
}

void AtomicFileWriter::truncate(qint64 size)
{
    // Buffered bytes must be in the file before it is cut. The seek puts the next write at the new
    // end: after 100 bytes and truncate(60), writing goes on at byte 60 instead of leaving a gap
    // up to 100.
    if (!m_temp.flush() || !m_temp.resize(size) || !m_temp.seek(size))
        throw IoError::of(IoError::Action::Write, m_temp);
}

// The rename must be on disk too before the file counts as written.
static void syncFolderOf(const QString &path)
{
    if (!filesystem::flushFolderOf(path))
        throw IoError(IoError::Action::Write, displayPath(path),
                      QStringLiteral("a alteração da pasta não pôde ser gravada no disco"));
}

void AtomicFileWriter::commit(Durability durability)
{
    // The data must be on disk before the rename makes it the file, or a crash
    // could leave an empty file under the real name.
    const bool onDisk = durability == Durability::OnDisk;
    if (!m_temp.flush() || (onDisk && !filesystem::flushToDisk(m_temp)))
        throw IoError::of(IoError::Action::Write, m_temp);
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError)
        throw IoError::of(IoError::Action::Write, m_temp);
    replaceFile(m_temp.fileName(), m_target);
    // Set only after the rename, so that a failed one leaves the destructor to remove the
    // temporary file. It is set before the folder is flushed because target is already the new
    // file by then, even if that flush throws.
    m_committed = true;
    if (onDisk)
        syncFolderOf(m_target);
}

void createEmptyFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty())
        throw IoError(IoError::Action::Write, displayPath(path), kEmptyName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError::of(IoError::Action::Write, file);
}

bool isRegularFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

void replaceFile(const QString &from, const QString &to)
{
    // A value is the reason of a failure; nothing means the rename was done. The message names the
    // destination, not the temporary file.
    if (const std::optional<QString> reason = filesystem::replace(from, to))
        throw IoError(IoError::Action::Replace, displayPath(to), *reason);
}
