#include "Cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp1252 {

QString toUnicode(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252", QStringConverter::Flag::Stateless);
    return decoder(bytes);
}

QByteArray fromUnicode(const QString &text, bool *ok)
{
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder(text);
    if (ok)
        *ok = !encoder.hasError();
    return bytes;
}

} // namespace cp1252
