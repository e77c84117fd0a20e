#pragma once

#include <QString>
#include <QStringList>

class AtomicFileWriter;

// The hand-over's marking lines (markingline.h) from files a clock library
// wrote, set aside in the order they came.
struct MergedMarkings {
    qint64 written = 0;   // marking lines written
    qint64 fromFirst = 0; // how many of them came from the first firstCount sources
};

// Writes to out the marking lines of sources, each ended by CR LF: in NSR
// order, an exact repeat of a line already written dropped, as the clock sends
// its markings in NSR order and sends them again when its confirmation was lost.
// Memory stays bounded: only the lines of one NSR are held. Where a source
// is not in NSR order, the sources are written one after the other as they
// are, repeats and all. Raises IoError.
MergedMarkings mergeMarkings(const QStringList &sources, qsizetype firstCount, AtomicFileWriter &out);
