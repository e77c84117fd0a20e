#include "CollectionOutcome.h"

QString MensagemErroColeta(std::int32_t code)
{
    switch (code) {
    case 1: return QStringLiteral("Nome do arquivo não pode estar vazio");
    case 2: return QStringLiteral("Extensão inválida");
    case 3: return QStringLiteral("Falta extensão");
    case 4: return QStringLiteral("Relógio Desconectado");
    case 5: return QStringLiteral("Tipo de coleta inválida");
    case 6: return QStringLiteral("Sem resposta");
    case 7: return QStringLiteral("Recebido com sucesso");
    case 8: return QStringLiteral("Não existem marcações a serem coletadas");
    default: return QString();
    }
}

bool endsCollection(std::int32_t code) { return code == 7 || code == 8; }
