#pragma once

#include <QByteArray>
#include <QString>

// Every file and every text handed to the clock is single-byte Windows-1252.
namespace cp1252 {

QString toUnicode(const QByteArray &bytes);

// ok turns false when a character has no Windows-1252 byte (it is written as "?").
QByteArray fromUnicode(const QString &text, bool *ok = nullptr);

} // namespace cp1252
