#pragma once

// A small reader of AFD files for the tests, in either layout (Portaria 1510's,
// or Portaria 671's for a REP-C): what a strict reader of a host application
// would find wrong with a file. It knows the layouts on its own, not from the
// clock's code.

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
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

// AAAA-MM-ddThh:mm:00 and the zone (-0300): the wall time it shows, invalid
// when the field is not one.
inline QDateTime zonedDateTimeAt(const QByteArray &line, int position)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:00[-+]\\d{4}$"));
    const QString text = QString::fromLatin1(line.mid(position - 1, 24));
    if (!shape.match(text).hasMatch() || text.mid(20, 2).toInt() > 23 || text.mid(22, 2).toInt() > 59)
        return {};
    return QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-ddTHH:mm"));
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

// The Receita Federal's check digits, counted here on their own.
inline int mod11(const QByteArray &digits, int firstWeight, bool cycle)
{
    int sum = 0, weight = firstWeight;
    for (int i = digits.size() - 1, w = 2; i >= 0; --i) {
        sum += (digits[i] - '0') * (cycle ? w : weight - i);
        w = w == 9 ? 2 : w + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}
inline bool validCpf(const QByteArray &cpf)
{
    if (cpf.size() != 11 || !digits(cpf, 1, 11))
        return false;
    return mod11(cpf.left(9), 10, false) == cpf[9] - '0' && mod11(cpf.left(10), 11, false) == cpf[10] - '0';
}
inline bool validNumericCnpj(const QByteArray &cnpj)
{
    if (cnpj.size() != 14 || !digits(cnpj, 1, 14))
        return false;
    return mod11(cnpj.left(12), 0, true) == cnpj[12] - '0' && mod11(cnpj.left(13), 0, true) == cnpj[13] - '0';
}
// A CPF in a field wider than 11: zero-filled on the left, or filled from the
// left with blanks after.
inline bool cpfField(const QByteArray &line, int position, int length)
{
    QByteArray field = line.mid(position - 1, length);
    while (field.size() > 11 && field.endsWith(' '))
        field.chop(1);
    while (field.size() > 11 && field.startsWith('0'))
        field.remove(0, 1);
    return validCpf(field);
}

// CRC-16/MODBUS, bit by bit.
inline quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xffff;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xa001) : quint16(crc >> 1);
    }
    return crc;
}

namespace detail {

// The lines of file without their CR LF, and what is wrong with their ends.
inline QByteArrayList lines(const QByteArray &file, QStringList &found)
{
    if (!file.endsWith("\r\n")) {
        found << QStringLiteral("o arquivo não termina em CR LF");
        return {};
    }
    QByteArrayList lines = file.split('\n');
    lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].endsWith('\r') || lines[i].count('\r') != 1)
            found << QStringLiteral("linha %1: não termina em CR LF").arg(i + 1);
        lines[i].chop(1);
    }
    return lines;
}

inline QByteArray trailerOf(const QByteArray &types, std::map<char, qint64> &counts)
{
    QByteArray expected = "999999999";
    for (const char type : types)
        expected += QByteArray::number(counts[type]).rightJustified(9, '0');
    return expected + "9";
}

} // namespace detail

// Empty when the file is a sound Portaria 1510 AFD file: CR LF lines; one
// type 1 header first and one type 9 trailer last; each record of its type's
// length; NSRs one after another; numeric fields of digits; valid dates; the
// header's dates the earliest and the latest of the records (a type 4 by both
// its times), its generation not before the clock's time after the last;
// times that never go back but through a type 4 (clock adjustment) record;
// the trailer's counts those of the records.
inline QStringList problems1510(const QByteArray &file)
{
    QStringList found;
    const auto problem = [&](int line, const QString &what) {
        found << QStringLiteral("linha %1: %2").arg(line).arg(what);
    };
    const QByteArrayList lines = detail::lines(file, found);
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
    QDateTime clock, earliest, latest; // the clock's time after the record before; the records' period
    const auto within = [&](const QDateTime &at) {
        earliest = !earliest.isValid() || at < earliest ? at : earliest;
        latest = !latest.isValid() || at > latest ? at : latest;
    };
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
        if (at.isValid())
            within(at);
        clock = at;
        if (type == '4') {
            clock = dateTimeAt(record, 23);
            if (!clock.isValid())
                problem(i + 1, QStringLiteral("hora ajustada inválida"));
            else
                within(clock);
        }
        if ((type == '3' && !digits(record, 23, 12)) || (type == '5' && !digits(record, 24, 12)) ||
            (type == '2' && !digits(record, 24, 26)))
            problem(i + 1, QStringLiteral("campo numérico não é numérico"));
    }
    if (earliest.isValid()) {
        if (header.mid(204, 8) != earliest.toString(QStringLiteral("ddMMyyyy")).toLatin1())
            problem(1, QStringLiteral("a data inicial não é a do registro mais antigo"));
        if (header.mid(212, 8) != latest.toString(QStringLiteral("ddMMyyyy")).toLatin1())
            problem(1, QStringLiteral("a data final não é a do registro mais recente"));
        if (clock.isValid() && dateTimeAt(header, 221) < clock)
            problem(1, QStringLiteral("gerado antes do último registro"));
    }
    if (trailer != detail::trailerOf("2345", counts))
        problem(lines.size(), QStringLiteral("o trailer não conta os registros"));
    return found;
}

// Empty when the file is a sound Portaria 671 AFD file of a REP-C: ISO 8859-1
// CR LF lines with no control character; one type 1 header first and one
// type 9 trailer last; each record of its type's length, types 2 to 6; NSRs
// one after another; every field where the layout puts it: numbers of
// digits, CNPJs and CPFs with their check digits, date-times with seconds 00
// and a zone; the CRC-16 of types 1 to 5; the header's dates the earliest and
// the latest of the records (a type 4 by both its times), its generation not
// before the clock's time after the last; times that go back only through a
// type 4; the trailer's counts of types 2 to 7 those of the records.
inline QStringList problems671(const QByteArray &file)
{
    QStringList found;
    const auto problem = [&](int line, const QString &what) {
        found << QStringLiteral("linha %1: %2").arg(line).arg(what);
    };
    const QByteArrayList lines = detail::lines(file, found);
    if (lines.size() < 2)
        return found << QStringLiteral("sem cabeçalho e trailer");
    for (int i = 0; i < lines.size(); ++i)
        if (std::any_of(lines[i].begin(), lines[i].end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return byte < 0x20 || (byte >= 0x7f && byte <= 0x9f);
            }))
            problem(i + 1, QStringLiteral("caractere de controle"));
    const auto crcOk = [](const QByteArray &record) {
        return record.right(4) == QByteArray::number(crc16(record.chopped(4)), 16).toUpper().rightJustified(4, '0');
    };
    const auto identifier = [](const QByteArray &line, int typeAt) { // type, then 14 positions
        const QByteArray value = line.mid(typeAt, 14);
        return line.mid(typeAt - 1, 1) == "1"   ? validNumericCnpj(value)
               : line.mid(typeAt - 1, 1) == "2" ? value.startsWith("000") && validCpf(value.mid(3))
                                                : false;
    };
    const auto blankOrDigits = [](const QByteArray &line, int position, int length) {
        return digits(line, position, length) || line.mid(position - 1, length).trimmed().isEmpty();
    };

    const QByteArray header = lines.first(), trailer = lines.last();
    if (header.size() != 302 || header.left(10) != "0000000001" || !crcOk(header))
        problem(1, QStringLiteral("não é um cabeçalho (tamanho, tipo ou CRC)"));
    else if (!identifier(header, 11) || !blankOrDigits(header, 26, 14) || !digits(header, 190, 17) ||
             header.mid(250, 3) != "003" || !identifier(header, 254))
        problem(1, QStringLiteral("campo do cabeçalho inválido"));
    const QDate first = QDate::fromString(QString::fromLatin1(header.mid(206, 10)), QStringLiteral("yyyy-MM-dd"));
    const QDate last = QDate::fromString(QString::fromLatin1(header.mid(216, 10)), QStringLiteral("yyyy-MM-dd"));
    const QDateTime generated = zonedDateTimeAt(header, 227);
    if (!first.isValid() || !last.isValid() || !generated.isValid())
        problem(1, QStringLiteral("data inválida no cabeçalho"));
    if (trailer.size() != 64 || !trailer.startsWith("999999999") || !trailer.endsWith('9') || !digits(trailer, 10, 54))
        problem(lines.size(), QStringLiteral("não é um trailer"));

    const std::map<char, int> lengths{{'2', 331}, {'3', 50}, {'4', 73}, {'5', 118}, {'6', 36}};
    std::map<char, qint64> counts;
    qint64 nsr = -1;
    QDateTime clock, earliest, latest;
    const auto within = [&](const QDateTime &at) {
        earliest = !earliest.isValid() || at < earliest ? at : earliest;
        latest = !latest.isValid() || at > latest ? at : latest;
    };
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray &record = lines[i];
        const char type = record.size() >= 10 ? record[9] : '?';
        if (!lengths.count(type) || record.size() != lengths.at(type)) {
            problem(i + 1, QStringLiteral("tipo ou tamanho errado"));
            continue;
        }
        ++counts[type];
        if (!digits(record, 1, 9) || record.left(9).toLongLong() < 1 ||
            (nsr >= 0 && record.left(9).toLongLong() != nsr + 1))
            problem(i + 1, QStringLiteral("NSR fora de sequência"));
        nsr = record.left(9).toLongLong();
        if (type != '6' && !crcOk(record))
            problem(i + 1, QStringLiteral("CRC errado"));
        const QDateTime at = zonedDateTimeAt(record, 11);
        if (!at.isValid())
            problem(i + 1, QStringLiteral("data e hora inválidas"));
        else if (clock.isValid() && at < clock)
            problem(i + 1, QStringLiteral("a hora volta sem um registro de ajuste"));
        if (at.isValid())
            within(at);
        clock = at;
        bool fields = true;
        switch (type) {
        case '2':
            fields = cpfField(record, 35, 14) && identifier(record, 49) && blankOrDigits(record, 64, 14) &&
                     !record.mid(77, 150).trimmed().isEmpty();
            break;
        case '3': fields = cpfField(record, 35, 12); break;
        case '4':
            clock = zonedDateTimeAt(record, 35);
            if (clock.isValid())
                within(clock);
            fields = clock.isValid() && validCpf(record.mid(58, 11));
            break;
        case '5':
            fields = QByteArray("IAE").contains(record[34]) && cpfField(record, 36, 12) &&
                     !record.mid(47, 52).trimmed().isEmpty() && validCpf(record.mid(103, 11));
            break;
        case '6': fields = digits(record, 35, 2) && record.mid(34, 2) >= "01" && record.mid(34, 2) <= "06"; break;
        }
        if (!fields)
            problem(i + 1, QStringLiteral("campo inválido"));
    }
    if (earliest.isValid()) {
        if (first != earliest.date())
            problem(1, QStringLiteral("a data inicial não é a do registro mais antigo"));
        if (last != latest.date())
            problem(1, QStringLiteral("a data final não é a do registro mais recente"));
        if (clock.isValid() && generated < clock)
            problem(1, QStringLiteral("gerado antes do último registro"));
    }
    if (trailer != detail::trailerOf("234567", counts))
        problem(lines.size(), QStringLiteral("o trailer não conta os registros"));
    return found;
}

// The reader of the layout the file's header is of.
inline QStringList problems(const QByteArray &file)
{
    const qsizetype headerEnd = file.indexOf("\r\n");
    return headerEnd == 302 ? problems671(file) : problems1510(file);
}

} // namespace afdreader
