#pragma once

// The host application's fixed-width export lines and what is sent of them.
// Positions are 1-based; a field past the end of a short line is what exists of it.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <cstdint>

// A field of an export line: its 1-based position and its width.
struct FixedField {
    int position;
    int width;
    int end() const { return position + width - 1; } // the last position
};

// The employer's line, the first of emp_sai.txt.
namespace empresaLayout {
inline constexpr FixedField kTipo{1, 1}; // "0" CNPJ, anything else CPF
inline constexpr FixedField kIdentificador{2, 20};
inline constexpr FixedField kRazaoSocial{22, 50};
inline constexpr FixedField kEndereco{72, 100};
} // namespace empresaLayout

// An employee's line of fun_sai.txt.
namespace funcionarioLayout {
inline constexpr FixedField kCracha{1, 20};
inline constexpr FixedField kFinalCracha{11, 10}; // the badge's last ten characters
inline constexpr FixedField kNome{25, 50};
inline constexpr FixedField kPis{75, 12};
inline constexpr FixedField kOperacao{96, 1};
} // namespace funcionarioLayout

// The bytes of field, as far as the line goes.
QByteArray fixedField(const QByteArray &line, FixedField field);

// The same without the spaces and control characters at both ends.
QByteArray trimmedField(const QByteArray &line, FixedField field);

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

// A line of fun_sai.txt that reaches its operation. Raises ConversionError when
// the badge field is not a whole number.
FuncionarioRecord funcionarioFromLine(const QByteArray &line);

inline constexpr char kExclusao[] = "E";

// The employees are sent in two batches: exclusions first, then everything else,
// each in file order. Lines too short to carry an operation are dropped.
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
