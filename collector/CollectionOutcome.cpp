/*
 * Puts the clock's result codes, waiting times and byte counts into Portuguese for the collector's
 * window and log, and decides which codes end a collection. The functions keep no state, so they
 * can be called in any order.
 */
#include "collector/CollectionOutcome.h"

#include "dll1510/ResultCodes.h"

#include <QLocale>

#include <iterator>

using namespace kronodex;

QString MensagemErroColeta(std::int32_t code)
{
    switch (code) {
    case coleta::kArquivoVazio: return QStringLiteral("Nome do arquivo não pode estar vazio");
    case coleta::kExtensaoInvalida: return QStringLiteral("Extensão inválida");
    case coleta::kFaltaExtensao: return QStringLiteral("Falta extensão");
    case coleta::kDesconectado: return QStringLiteral("Relógio Desconectado");
    case coleta::kTipoInvalido: return QStringLiteral("Tipo de coleta inválida");
    case coleta::kSemResposta: return QStringLiteral("Sem resposta");
    case coleta::kRecebido: return QStringLiteral("Recebido com sucesso");
    case coleta::kNadaAColetar: return QStringLiteral("Não existem marcações a serem coletadas");
    // Empty marks an unknown code; the run's log tests for that and writes "desconhecido" instead.
    default: return QString();
    }
}

// CollectionRun asks this twice: to stop its attempts, and to choose between handing markings over
// and leaving batidas.txt empty.
bool endsCollection(std::int32_t code) { return code == coleta::kRecebido || code == coleta::kNadaAColetar; }

QString spokenDuration(std::chrono::milliseconds duration)
{
    // The cast drops the fraction, so 1999 ms reads "1 segundo". Only whole minutes are told in
    // minutes: 90 s stays "90 segundos".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

QString spokenSize(qint64 bytes)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(brazil.toString(bytes));
    static const char *const kUnits[] = {"KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1023,96 KB would read "1.024 KB": the next unit from there.
    while (unit + 1 < std::size(kUnits) && size >= 1023.95) {
        // 1048575 bytes are 1023.999 KB, so they pass here once and read "1,0 MB". Beyond the last
        // unit the number just grows.
        size /= 1024.0;
        ++unit;
    }
    // One decimal where it tells something; none from 10 on.
    return QStringLiteral("%1 %2").arg(brazil.toString(size, 'f', size < 9.95 ? 1 : 0), QLatin1String(kUnits[unit]));
}
