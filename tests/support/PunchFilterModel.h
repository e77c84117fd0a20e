#pragma once

#include <QByteArray>
#include <QByteArrayList>

// The marking lines of one file, as the hand-over must read them, written the
// plain way to check the fast reader against: lines whose 10th character is
// "3", up to 64 KiB; a last line without its ending
// only when it is as long as the marking before it, or as a marking of the layout
// the file's first line heads (a header of 232 characters: 34; of 302: 50), of
// either layout without such a header.
inline QByteArray punchFilterModel(const QByteArray &in)
{
    QByteArray out;
    QByteArrayList lines = in.split('\n');
    const bool lastIsEnded = in.endsWith('\n');
    if (lastIsEnded)
        lines.removeLast(); // nothing follows the last line end
    qsizetype layout = 0;
    if (lastIsEnded || lines.size() > 1) {
        QByteArray first = lines[0];
        if (first.endsWith('\r'))
            first.chop(1);
        if (first.size() > 9 && first[9] == '1')
            layout = first.size() == 232 ? 34 : first.size() == 302 ? 50 : 0;
    }
    qsizetype previous = 0;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        QByteArray line = lines[at];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() < 10 || line[9] != '3' || line.size() > (64 << 10))
            continue;
        const bool unended = !lastIsEnded && at == lines.size() - 1;
        const bool whole = line.size() == previous ||
                           (layout > 0 ? line.size() == layout : line.size() == 34 || line.size() == 50);
        if (unended && !whole)
            continue;
        out += line + "\r\n";
        previous = line.size();
    }
    return out;
}
