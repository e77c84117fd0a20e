#include "RegistrationRecords.h"

#include "Formata.h"

QByteArray fixedField(const QByteArray &line, int position, int length)
{
    return line.mid(position - 1, length);
}

static bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArray trimmedField(const QByteArray &line, int position, int length)
{
    QByteArray field = fixedField(line, position, length);
    qsizetype first = 0, last = field.size();
    while (first < last && isBlank(field[first]))
        ++first;
    while (last > first && isBlank(field[last - 1]))
        --last;
    return field.mid(first, last - first);
}

EmpresaRecord empresaFromLine(const QByteArray &line)
{
    EmpresaRecord record;
    record.TipoIdentificador = line.startsWith('0') ? "1" : "2";
    record.Identificador = trimmedField(line, 2, 20);
    record.RazaoSocial = trimmedField(line, 22, 50);
    record.Endereco = trimmedField(line, 72, 100);
    return record;
}

static char operationOf(const QByteArray &line) { return line.size() >= 96 ? line[95] : '\0'; }

FuncionarioRecord funcionarioFromLine(const QByteArray &line)
{
    FuncionarioRecord record;
    record.Nome = trimmedField(line, 25, 50);
    if (record.Nome.isEmpty())
        record.Nome = "(sem nome)";
    // Renumbered, so the host's leading zeros go before the clock's own eight-digit fill.
    record.Cracha = formata(QByteArray::number(toInt64(trimmedField(line, 1, 20))), 8);
    record.PIS = formata(trimmedField(line, 75, 12), 11);
    record.Operacao = fixedField(line, 96, 1);
    return record;
}

EmployeeBatches divideIntoBatches(const QByteArrayList &lines)
{
    EmployeeBatches batches;
    for (const QByteArray &line : lines) {
        if (line.size() <= 95)
            continue;
        (operationOf(line) == kExclusao ? batches.exclusions : batches.others).append(line);
    }
    return batches;
}

bool isSkippedZeroBadge(const QByteArray &line)
{
    return trimmedField(line, 11, 10) == "0000000000" && operationOf(line) != kExclusao;
}

QString MensagemErroCadastroEmpresa(std::int32_t code)
{
    switch (code) {
    case 1: return QStringLiteral("CNPJ inválido");
    case 2: return QStringLiteral("CNPJ deve possuir 14 digitos");
    case 3: return QStringLiteral("CPF inválido");
    case 4: return QStringLiteral("CPF deve possuir 11 digitos");
    case 5: return QStringLiteral("Tipo de identificador inválido");
    case 6: return QStringLiteral("CEI inválido");
    case 7: return QStringLiteral("CEI deve possuir 12 dígitos");
    case 8: return QStringLiteral("Razão social não pode ficar em branco");
    case 9: return QStringLiteral("Razão social não pode ter mais de 150 caracteres");
    case 10: return QStringLiteral("Caractere inválido");
    case 11: return QStringLiteral("Endereço não pode ficar em branco");
    case 12: return QStringLiteral("Endereço não pode ter mais de 100 caracteres");
    case 13: return QStringLiteral("Relógio desconectado");
    case 14: return QStringLiteral("Sem resposta");
    default: return QString(); // operators know "Erro: " alone as an unknown answer
    }
}

QString MensagemErroCadastroFuncionario(std::int32_t code)
{
    switch (code) {
    case 1: return QStringLiteral("Operação inválida");
    case 2: return QStringLiteral("PIS deve possuir 11 digitos");
    case 3: return QStringLiteral("PIS inválido");
    case 4: return QStringLiteral("Nome não pode ficar em branco");
    case 5: return QStringLiteral("Nome não pode ter mais de 52 caracteres");
    case 6: return QStringLiteral("Caractere inválido");
    case 7: return QStringLiteral("Crachá não pode ficar em branco");
    case 8: return QStringLiteral("Crachá deve possuir 8 dígitos");
    case 9: return QStringLiteral("Crachá deve conter apenas números");
    case 10: return QStringLiteral("Relógio desconectado");
    case 11: return QStringLiteral("Sem resposta");
    case 12: return QStringLiteral("Falha na gravação");
    default: return QStringLiteral("Erro inesperado ") + QString::number(code);
    }
}
