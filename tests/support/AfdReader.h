#pragma once

// A small reader of AFD files (Portaria 1510's layout) for the tests: what a
// strict reader of a host application would find wrong with a file.

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QStringList>

#include <map>

namespace afdreader {

inline bool digits(const QByteArray &line, int position, int length) // 1-based
{
    const QByteArray field = line.mid(position - 1, length);
    return field.size() == length &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline QDateTime dateTimeAt(const QByteArray &line, int position) // DDMMAAAAHHMM
{
    return QDateTime::fromString(QString::fromLatin1(line.mid(position - 1, 12)), QStringLiteral("ddMMyyyyHHmm"));
}

// The lines of an AFD whose type (position 10) is type, without their CR LF.
inline QByteArrayList recordsOfType(const QByteArray &afd, char type)
{
    QByteArrayList found;
    for (const QByteArray &line : afd.split('\n'))
        if (line.size() >= 10 && line[9] == type)
            found.append(line.trimmed());
    return found;
}

// Empty when the file is a sound AFD file: CR LF lines; one type 1 header first
// and one type 9 trailer last; each record of its type's length; NSRs one
// after another; numeric fields of digits; valid dates; the header's dates
// those of the first and last records, its generation not before the last;
// times that never go back but through a type 4 (clock adjustment) record;
// the trailer's counts those of the records.
inline QStringList problems(const QByteArray &file)
{
    QStringList found;
    const auto problem = [&](int line, const QString &what) {
        found << QStringLiteral("linha %1: %2").arg(line).arg(what);
    };
    if (!file.endsWith("\r\n"))
        return {QStringLiteral("o arquivo não termina em CR LF")};
    QByteArrayList lines = file.split('\n');
    lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].endsWith('\r') || lines[i].count('\r') != 1)
            problem(i + 1, QStringLiteral("não termina em CR LF"));
        lines[i].chop(1);
    }
    if (lines.size() < 2)
        return found << QStringLiteral("sem cabeçalho e trailer");
    const QByteArray header = lines.first(), trailer = lines.last();
    if (header.size() != 232 || header.left(10) != "0000000001")
        problem(1, QStringLiteral("não é um cabeçalho"));
    for (const auto &[position, length] : {std::pair{11, 1}, {12, 14}, {26, 12}, {188, 17}, {205, 28}})
        if (!digits(header, position, length))
            problem(1, QStringLiteral("campo numérico na posição %1 não é numérico").arg(position));
    if (trailer.size() != 46 || !trailer.startsWith("999999999") || !trailer.endsWith('9') || !digits(trailer, 10, 36))
        problem(lines.size(), QStringLiteral("não é um trailer"));

    const std::map<char, int> lengths{{'2', 299}, {'3', 34}, {'4', 34}, {'5', 87}};
    std::map<char, qint64> counts;
    qint64 nsr = -1;
    QDateTime clock; // the clock's time after the record before
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray &record = lines[i];
        const char type = record.size() >= 10 ? record[9] : '?';
        if (!lengths.count(type) || record.size() != lengths.at(type)) {
            problem(i + 1, QStringLiteral("tipo ou tamanho errado"));
            continue;
        }
        ++counts[type];
        if (!digits(record, 1, 9) || (nsr >= 0 && record.left(9).toLongLong() != nsr + 1))
            problem(i + 1, QStringLiteral("NSR fora de sequência"));
        nsr = record.left(9).toLongLong();
        const QDateTime at = dateTimeAt(record, 11);
        if (!at.isValid())
            problem(i + 1, QStringLiteral("data e hora inválidas"));
        else if (clock.isValid() && at < clock)
            problem(i + 1, QStringLiteral("a hora volta sem um registro de ajuste"));
        clock = at;
        if (type == '4') {
            clock = dateTimeAt(record, 23);
            if (!clock.isValid())
                problem(i + 1, QStringLiteral("hora ajustada inválida"));
        }
        if ((type == '3' && !digits(record, 23, 12)) || (type == '5' && !digits(record, 24, 12)) ||
            (type == '2' && !digits(record, 24, 26)))
            problem(i + 1, QStringLiteral("campo numérico não é numérico"));
    }
    if (lines.size() > 2) {
        if (header.mid(204, 8) != lines[1].mid(10, 8))
            problem(1, QStringLiteral("a data inicial não é a do primeiro registro"));
        if (header.mid(212, 8) != lines[lines.size() - 2].mid(10, 8))
            problem(1, QStringLiteral("a data final não é a do último registro"));
        if (clock.isValid() && dateTimeAt(header, 221) < clock)
            problem(1, QStringLiteral("gerado antes do último registro"));
    }
    const QByteArray expected = "999999999" + QByteArray::number(counts['2']).rightJustified(9, '0') +
                                QByteArray::number(counts['3']).rightJustified(9, '0') +
                                QByteArray::number(counts['4']).rightJustified(9, '0') +
                                QByteArray::number(counts['5']).rightJustified(9, '0') + "9";
    if (trailer != expected)
        problem(lines.size(), QStringLiteral("o trailer não conta os registros"));
    return found;
}

} // namespace afdreader
