/*
 * Pads numbers with zeros to a fixed width.
 */
#include "shared/Formata.h"

QByteArray formata(const QByteArray &text, int width)
{
    if (text.size() >= width)
        return text;
    return QByteArray(width - text.size(), '0') + text;
}

QByteArray formataINT(qint64 value, QByteArrayView model)
{
    // Only the length of model counts: 7 with "000" gives "007", and 1234 stays "1234".
    return formata(QByteArray::number(value), int(model.size()));
}
