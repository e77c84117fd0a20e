#include "TextFile.h"

#include "Errors.h"

#include <QDir>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

static QString displayPath(const QString &path) { return QDir::toNativeSeparators(path); }

LineReader::LineReader(const QString &path) : m_file(path)
{
    if (path.isEmpty() || !m_file.open(QIODevice::ReadOnly))
        throw IoError(IoError::Action::Open, displayPath(path), m_file.errorString());
}

bool LineReader::next(QByteArray &line)
{
    line = m_file.readLine();
    if (m_file.error() != QFileDevice::NoError)
        throw IoError(IoError::Action::Read, displayPath(m_file.fileName()), m_file.errorString());
    if (line.isEmpty())
        return false; // only the end gives an empty read: a blank line still holds its LF
    if (line.endsWith('\n')) {
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return true;
}

LineAppender::LineAppender(const QString &path) : m_file(path)
{
    if (path.isEmpty() || !QFile::exists(path))
        throw IoError(IoError::Action::Open, displayPath(path), QStringLiteral("o arquivo não existe"));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw IoError(IoError::Action::Open, displayPath(path), m_file.errorString());
}

void LineAppender::append(const QByteArray &line)
{
    const QByteArray record = line + "\r\n";
    if (m_file.write(record) != record.size() || !m_file.flush())
        throw IoError(IoError::Action::Write, displayPath(m_file.fileName()), m_file.errorString());
}

AtomicFileWriter::AtomicFileWriter(const QString &target) : AtomicFileWriter(target, target + QStringLiteral(".tmp")) {}

AtomicFileWriter::AtomicFileWriter(const QString &target, const QString &tempPath)
    : m_target(target), m_temp(tempPath)
{
    // An empty name would put the temporary file wherever the current directory is.
    if (target.isEmpty() || QFileInfo(target).fileName().isEmpty())
        throw IoError(IoError::Action::Write, displayPath(target), QStringLiteral("nome de arquivo vazio"));
    if (!m_temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(IoError::Action::Write, displayPath(tempPath), m_temp.errorString());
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
        throw IoError(IoError::Action::Write, displayPath(m_temp.fileName()), m_temp.errorString());
}

static bool syncToDisk(QFile &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return true;
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

void AtomicFileWriter::commit()
{
    // The data must be on disk before the rename makes it the file, or a crash
    // could leave an empty file under the real name.
    if (!m_temp.flush() || !syncToDisk(m_temp))
        throw IoError(IoError::Action::Write, displayPath(m_temp.fileName()), m_temp.errorString());
    m_temp.close();
    if (m_temp.error() != QFileDevice::NoError)
        throw IoError(IoError::Action::Write, displayPath(m_temp.fileName()), m_temp.errorString());
    replaceFile(m_temp.fileName(), m_target);
    m_committed = true;
}

void createEmptyFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IoError(IoError::Action::Write, displayPath(path), file.errorString());
}

void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw IoError(IoError::Action::Replace, displayPath(to), QString::fromLocal8Bit(error.message()));
}
