#pragma once

#include <QByteArray>

// Lines as the host application exports them, field by field.
inline QByteArray padded(const QByteArray &value, int width) { return value.leftJustified(width, ' ', true); }

// fun_sai.txt: badge (20), 4 unread, name (50), PIS (12), 9 unread, operation (1).
inline QByteArray employeeLine(const QByteArray &badge, const QByteArray &name, const QByteArray &pis,
                               const QByteArray &operation)
{
    return padded(badge, 20) + "    " + padded(name, 50) + padded(pis, 12) + QByteArray(9, ' ') + operation;
}

// emp_sai.txt: kind flag (1), identifier (20), company name (50), address (100).
inline QByteArray employerLine(char flag, const QByteArray &identifier, const QByteArray &name,
                               const QByteArray &address)
{
    return QByteArray(1, flag) + padded(identifier, 20) + padded(name, 50) + padded(address, 100);
}
