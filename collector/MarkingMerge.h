#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class AtomicFileWriter;

// How much of a file the hand-over reads at once: more than the longest marking.
inline constexpr qsizetype kMarkingReadSize = 1 << 20;

// What the hand-over merges: the files a clock library wrote, set aside in the
// order they came, and the lines handed over already.
struct MarkingSources {
    QStringList files;
    qsizetype earlierCount = 0; // of them, set aside before this run called the library
    QString delivered;          // marking lines a host has had since the clock's mark last moved; empty: none
    qsizetype readSize = kMarkingReadSize; // of a file at a time; tests make it small to reach a read's end cheaply
};

struct MergedMarkings {
    qint64 written = 0;     // marking lines written
    qint64 fromEarlier = 0; // how many of them came from the earlier files
    qint64 asTheyCame = 0;  // of them, lines without an NSR or below their file's last, not checked for repeats
};

// Writes to out the marking lines (collector/MarkingLine.h) of sources.files, each ended
// by CR LF: in NSR order, a line already written or among the delivered ones
// dropped, as the clock sends its markings in NSR order and sends them again
// when its confirmation was lost. deliveredOut (may be null) gets what a host
// has had once this is handed over: the delivered lines of NSR forgetBelow and
// up, the clock being past the others, and every line checked. Memory stays
// bounded: only the lines of one NSR are held. A line without an NSR, or below
// the NSR of a line before it in its file, is written as it came, at its place
// in its file, unchecked and kept out of deliveredOut: it costs no other line
// its check. Raises IoError.
MergedMarkings mergeMarkings(const MarkingSources &sources, AtomicFileWriter &out, AtomicFileWriter *deliveredOut,
                             qint64 forgetBelow);

// The NSR of a file's first marking line, read from its start: 0 when it
// holds none (the least: nothing a host has had is forgotten for it); none
// without a marking. The NSR of its last, read from its end: none
// without one, or when it holds none.
std::optional<qint64> firstMarkingNsr(const QString &path);
std::optional<qint64> lastMarkingNsr(const QString &path);
