/*
 * Cuts the host's fixed-width export lines into the byte fields a registration takes, and turns
 * the clock's refusal codes into text for the operator. The functions keep no state between calls.
 * Employee lines are first divided by operation, then tested for a zero badge, and converted last,
 * because the conversion can raise on a bad badge. Fields stay raw bytes all the way; only the
 * messages are QString.
 */
#include "sender/RegistrationRecords.h"

#include "dll1510/ResultCodes.h"
#include "shared/Formata.h"
#include "shared/ParseInt.h"
#include "shared/Trim.h"

using namespace kronodex;

// mid() counts from 0, so the 1-based position loses one: kPis {75, 12} reads mid(74, 12),
// positions 75 to 86. mid() also clips at the end of the line and gives an empty array beyond it,
// so short lines need no check here.
QByteArray fixedField(const QByteArray &line, FixedField field) { return line.mid(field.position - 1, field.width); }

QByteArray trimmedField(const QByteArray &line, FixedField layout) { return trimmedBlanks(fixedField(line, layout)); }

EmpresaRecord empresaFromLine(const QByteArray &line)
{
    EmpresaRecord record;
    // The host's "0" becomes the clock's "1". Every other value becomes "2", and so does an empty
    // line, which has no type byte at all.
    record.TipoIdentificador = fixedField(line, empresaLayout::kTipo) == "0" ? "1" : "2";
    record.Identificador = trimmedField(line, empresaLayout::kIdentificador);
    record.RazaoSocial = trimmedField(line, empresaLayout::kRazaoSocial);
    record.Endereco = trimmedField(line, empresaLayout::kEndereco);
    return record;
}

// end() is the last position, not one past it: 96 + 1 - 1 = 96, so a line of 96 bytes passes and
// one of 95 does not.
static bool carriesOperation(const QByteArray &line) { return line.size() >= funcionarioLayout::kOperacao.end(); }

static QByteArray operationOf(const QByteArray &line) { return fixedField(line, funcionarioLayout::kOperacao); }

// Expects a line that divideIntoBatches has kept; on a shorter one Operacao would come out empty.
FuncionarioRecord funcionarioFromLine(const QByteArray &line)
{
    FuncionarioRecord record;
    record.Nome = trimmedField(line, funcionarioLayout::kNome);
    // The clock has a refusal code for an empty name (kNomeVazio), so a blank field is sent as
    // this placeholder.
    if (record.Nome.isEmpty())
        record.Nome = "(sem nome)";
    // Renumbered, so the host's leading zeros go before the clock's own eight-digit fill.
    record.Cracha = formata(QByteArray::number(toInt64(trimmedField(line, funcionarioLayout::kCracha))), 8);
    // The PIS is handled as text and not parsed like the badge, so the zeros it starts with
    // survive the trimming.
    record.PIS = formata(trimmedField(line, funcionarioLayout::kPis), 11);
    record.Operacao = operationOf(line);
    return record;
}

// Only an exact "E" is an exclusion; any other operation byte, even a blank, lands in others.
// Operations X, E, Y give exclusions {E} and others {X, Y}.
EmployeeBatches divideIntoBatches(const QByteArrayList &lines)
{
    EmployeeBatches batches;
    for (const QByteArray &line : lines) {
        if (!carriesOperation(line))
            continue;
        (operationOf(line) == kExclusao ? batches.exclusions : batches.others).append(line);
    }
    return batches;
}

bool isSkippedZeroBadge(const QByteArray &line)
{
    // Looks at positions 11 to 20 only, and all ten must be zeros: a field with fewer zeros padded
    // by blanks is trimmed shorter and does not match.
    return trimmedField(line, funcionarioLayout::kFinalCracha) == "0000000000" && operationOf(line) != kExclusao;
}

// kAceito has no case and would give an empty text, so callers test for acceptance first.
QString MensagemErroCadastroEmpresa(std::int32_t code)
{
    switch (code) {
    case empresa::kCnpjInvalido: return QStringLiteral("CNPJ inválido");
    case empresa::kCnpjTamanho: return QStringLiteral("CNPJ deve possuir 14 digitos");
    case empresa::kCpfInvalido: return QStringLiteral("CPF inválido");
    case empresa::kCpfTamanho: return QStringLiteral("CPF deve possuir 11 digitos");
    case empresa::kTipoInvalido: return QStringLiteral("Tipo de identificador inválido");
    case empresa::kCeiInvalido: return QStringLiteral("CEI inválido");
    case empresa::kCeiTamanho: return QStringLiteral("CEI deve possuir 12 dígitos");
    case empresa::kRazaoVazia: return QStringLiteral("Razão social não pode ficar em branco");
    case empresa::kRazaoLonga: return QStringLiteral("Razão social não pode ter mais de 150 caracteres");
    case empresa::kCaractereInvalido: return QStringLiteral("Caractere inválido");
    case empresa::kEnderecoVazio: return QStringLiteral("Endereço não pode ficar em branco");
    case empresa::kEnderecoLongo: return QStringLiteral("Endereço não pode ter mais de 100 caracteres");
    case empresa::kDesconectado: return QStringLiteral("Relógio desconectado");
    case empresa::kSemResposta: return QStringLiteral("Sem resposta");
    default: return QString(); // operators know "Erro: " alone as an unknown answer
    }
}

// Unlike the employer's messages, an unlisted code keeps its number in the text. kAceito would
// also end up there, so it must be tested before the call.
QString MensagemErroCadastroFuncionario(std::int32_t code)
{
    switch (code) {
    case funcionario::kOperacaoInvalida: return QStringLiteral("Operação inválida");
    case funcionario::kPisTamanho: return QStringLiteral("PIS deve possuir 11 digitos");
    case funcionario::kPisInvalido: return QStringLiteral("PIS inválido");
    case funcionario::kNomeVazio: return QStringLiteral("Nome não pode ficar em branco");
    case funcionario::kNomeLongo: return QStringLiteral("Nome não pode ter mais de 52 caracteres");
    case funcionario::kCaractereInvalido: return QStringLiteral("Caractere inválido");
    case funcionario::kCrachaVazio: return QStringLiteral("Crachá não pode ficar em branco");
    case funcionario::kCrachaTamanho: return QStringLiteral("Crachá deve possuir 8 dígitos");
    case funcionario::kCrachaNaoNumerico: return QStringLiteral("Crachá deve conter apenas números");
    case funcionario::kDesconectado: return QStringLiteral("Relógio desconectado");
    case funcionario::kSemResposta: return QStringLiteral("Sem resposta");
    case funcionario::kFalhaGravacao: return QStringLiteral("Falha na gravação");
    default: return QStringLiteral("Erro inesperado ") + QString::number(code);
    }
}
