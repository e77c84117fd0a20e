#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reads a text file line by line. A line ends at LF or at CR LF; the last line
// may have no ending. Lines are returned as bytes, without their ending.
class LineReader {
public:
    explicit LineReader(const QString &path); // raises IoError when it cannot open
    bool next(QByteArray &line);              // false at the end; raises IoError on a read error

private:
    QFile m_file;
};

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
// folder, which replaces target in one rename on commit(). Without commit() (an
// error, an exception) the temporary file is removed and target is untouched.
class AtomicFileWriter {
public:
    AtomicFileWriter(const QString &target, const QString &tempPath);
    explicit AtomicFileWriter(const QString &target); // tempPath = target + ".tmp"
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void commit();

private:
    QString m_target;
    QFile m_temp;
    bool m_committed = false;
};

// Creates path empty, or empties an existing file.
void createEmptyFile(const QString &path);

// Renames from over to, replacing to in one step (MoveFileEx with replace on Windows).
void replaceFile(const QString &from, const QString &to);
