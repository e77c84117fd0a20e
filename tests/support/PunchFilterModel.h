#pragma once

#include <QByteArray>
#include <QByteArrayList>

// What the punch filter must do, written the plain way, to check the fast one against.
inline QByteArray punchFilterModel(const QByteArray &in)
{
    QByteArray out;
    QByteArrayList lines = in.split('\n');
    if (in.endsWith('\n'))
        lines.removeLast(); // nothing follows the last line end
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() >= 10 && line[9] == '3')
            out += line + "\r\n";
    }
    return out;
}
