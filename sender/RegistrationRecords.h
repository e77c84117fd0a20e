#pragma once

// The host application's fixed-width export lines and what is sent of them.
// Positions are 1-based; a field past the end of a short line is what exists of it.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstdint>

// Bytes from position, at most length of them.
QByteArray fixedField(const QByteArray &line, int position, int length);

// Without the spaces and control characters at both ends.
QByteArray trimmedField(const QByteArray &line, int position, int length);

struct EmpresaRecord {
    QByteArray TipoIdentificador; // "1" CNPJ, "2" CPF
    QByteArray Identificador;
    QByteArray CEI; // never sent with a value
    QByteArray RazaoSocial;
    QByteArray Endereco;
};

// From the first line of emp_sai.txt.
EmpresaRecord empresaFromLine(const QByteArray &line);

struct FuncionarioRecord {
    QByteArray Cracha;
    QByteArray Nome;
    QByteArray PIS;
    QByteArray Operacao;
};

// A line of fun_sai.txt of more than 95 characters. Raises ConversionError when
// the badge field is not a whole number.
FuncionarioRecord funcionarioFromLine(const QByteArray &line);

inline constexpr char kExclusao = 'E';

// The employees are sent in two batches: exclusions first, then everything else,
// each in file order. Lines of 95 characters or fewer carry no operation and are dropped.
struct EmployeeBatches {
    QByteArrayList exclusions;
    QByteArrayList others;
};
EmployeeBatches divideIntoBatches(const QByteArrayList &lines);

// A line whose badge ends in ten zeros is no employee to register, unless it is
// an exclusion.
bool isSkippedZeroBadge(const QByteArray &line);

QString MensagemErroCadastroEmpresa(std::int32_t code);
QString MensagemErroCadastroFuncionario(std::int32_t code);
