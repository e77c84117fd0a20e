#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

// Reads a text file line by line. A line ends at LF or at CR LF; the last line
// may have no ending. Lines are returned as bytes, without their ending.
class LineReader {
public:
    explicit LineReader(const QString &path); // raises IoError when it cannot open
    bool next(QByteArray &line);              // false at the end; raises IoError on a read error
    // The same, reading at most maxLength bytes of the line before its ending: a
    // longer line comes as its first maxLength + 1 bytes, and the reader then
    // stands inside it.
    bool next(QByteArray &line, qint64 maxLength);

private:
    QFile m_file;
};

// The lines of a whole text file, as the host's exports are read: a line ends
// at CR LF, at LF or at a lone CR; the last line may have no ending. Raises
// IoError when the file cannot be read.
QByteArrayList splitTextLines(const QByteArray &text);
QByteArrayList readTextLines(const QString &path);

// Opens an existing file for appending lines ended by CR LF. Each line reaches
// the file before append() returns, so lines written before a failure are kept.
class LineAppender {
public:
    explicit LineAppender(const QString &path); // raises IoError, also when the file is missing
    void append(const QByteArray &line);

private:
    QFile m_file;
};

// Writes a file whole or not at all: everything goes to tempPath in the same
// folder, a new file of our own (whatever stood under that name, a link
// included, is removed first), which replaces target in one rename on commit(),
// once it and then the rename are on disk. Without commit() (an error, an
// exception) the temporary file is removed and target is untouched.
class AtomicFileWriter {
public:
    AtomicFileWriter(const QString &target, const QString &tempPath);
    explicit AtomicFileWriter(const QString &target); // tempPath = target + ".tmp"
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Takes back what was written past size.
    void truncate(qint64 size);
    // OnDisk: the data and the rename reach the disk before commit() returns.
    // Cached: whole or not at all, but a power cut may take it back.
    enum class Durability { OnDisk, Cached };
    void commit(Durability durability = Durability::OnDisk);

private:
    QString m_target;
    QFile m_temp;
    bool m_committed = false;
};

// Whether path names a regular file (a folder of that name does not count).
bool isRegularFile(const QString &path);

// Creates path empty, or empties an existing file.
void createEmptyFile(const QString &path);

// Renames from over to, replacing to in one step (MoveFileEx with replace on Windows).
void replaceFile(const QString &from, const QString &to);
