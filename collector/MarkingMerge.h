#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class AtomicFileWriter;

// What the hand-over merges: the files a clock library wrote, set aside in the
// order they came, and the lines handed over already.
struct MarkingSources {
    QStringList files;
    qsizetype earlierCount = 0; // of them, set aside before this run called the library
    QString delivered;          // marking lines a host has had since the clock's mark last moved; empty: none
};

struct MergedMarkings {
    qint64 written = 0;      // marking lines written
    qint64 fromEarlier = 0;  // how many of them came from the earlier files
    qint64 earlierFiles = 0; // the earlier files with markings (MarkingHandover: before any merge of its own)
    bool inOrder = true;     // false: the files came as they are
};

// Writes to out the marking lines (collector/MarkingLine.h) of sources.files, each ended
// by CR LF: in NSR order, a line already written or among the delivered ones
// dropped, as the clock sends its markings in NSR order and sends them again
// when its confirmation was lost. deliveredOut (may be null) gets what a host
// has had once this is handed over: the delivered lines of NSR forgetBelow and
// up, the clock being past the others, and every line written. Memory stays
// bounded: only the lines of one NSR are held. Where a file is not in NSR
// order, the files are written one after the other as they are, repeats and
// all, and deliveredOut is left empty. Raises IoError.
MergedMarkings mergeMarkings(const MarkingSources &sources, AtomicFileWriter &out, AtomicFileWriter *deliveredOut,
                             qint64 forgetBelow);

// Writes to out the marking lines of path as they are, each ended by CR LF.
// How many. Raises IoError.
qint64 copyMarkingLines(const QString &path, AtomicFileWriter &out);

// The NSR of a file's first marking line, read from its start: 0 when it
// holds none (before any other, where the merge finds the file out of order);
// none without a marking. The NSR of its last, read from its end: none
// without one, or when it holds none.
std::optional<qint64> firstMarkingNsr(const QString &path);
std::optional<qint64> lastMarkingNsr(const QString &path);
