#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Left-fills text with "0" up to width; never cuts a longer text.
QByteArray formata(const QByteArray &text, int width);

// The decimal text of value, left-filled with "0" up to the length of model ("000").
QByteArray formataINT(qint64 value, QByteArrayView model);
