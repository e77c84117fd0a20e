#include "collector/CollectionRun.h"

#include "collector/CollectionOutcome.h"
#include "dll1510/ResultCodes.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/platform/BoundedCall.h"
#include "shared/platform/FileSystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocale>

#include <cstdio>

namespace {

constexpr int kMaxAttempts = 6;
constexpr int kPauseAfterCall = 100;
// Less than this free, and a library or the hand-over that cannot write has
// found a full disk.
constexpr qint64 kLowFreeSpace = 1 << 20;

QString markingsCount(qint64 count)
{
    return count == 1 ? QStringLiteral("1 marcação") : QStringLiteral("%1 marcações").arg(count);
}

// " (1 marcação guardada de coleta anterior)", " (2 marcações guardadas de coletas anteriores)".
QString earlierCount(qint64 count)
{
    return count == 1 ? QStringLiteral(" (1 marcação guardada de coleta anterior)")
                      : QStringLiteral(" (%1 marcações guardadas de coletas anteriores)").arg(count);
}

QString codeText(std::int32_t code)
{
    const QString text = MensagemErroColeta(code);
    return text.isEmpty() ? QStringLiteral("código %1 (código desconhecido)").arg(code)
                          : QStringLiteral("código %1 (%2)").arg(code).arg(text);
}

} // namespace

ExitStatus CollectionRun::Outcome::exitStatus() const
{
    return kind == Kind::Collected ? ExitStatus::kCollected : ExitStatus::kCollectionFailed;
}

QString CollectionRun::Outcome::statusText() const
{
    // Markings handed over were received, whatever the last answer was.
    return MensagemErroColeta(kind == Kind::Collected && handedOver > 0 ? kronodex::coleta::kRecebido : code);
}

CollectionRun::CollectionRun(const EquipmentSettings &settings, const QByteArray &equipment, ClockLibrary &clock,
                             RunLog &log, Options options)
    : m_settings(settings), m_equipment(equipment), m_clock(clock), m_log(log), m_options(std::move(options)),
      m_handover(settings.Caminho, equipment)
{
}

CollectionRun::Outcome CollectionRun::collect(const std::function<void(const QString &)> &showStatus)
{
    Outcome outcome;
    try {
        // One collection per folder at a time: two runs would write and hand
        // over one batidas.txt together. The lock goes with the process.
        const QString lockPath = m_settings.pathOf(hostfiles::name(hostfiles::kCollectionLock));
        try {
            m_lock = ExclusiveLock::tryTake(lockPath);
        } catch (const ExclusiveLock::Unusable &unusable) {
            throw IoError(IoError::Action::Open, QDir::toNativeSeparators(lockPath),
                          unusable.reason +
                              QStringLiteral(". Este arquivo impede duas coletas ao mesmo tempo nesta pasta: "
                                             "todos os usuários que fazem a coleta precisam poder lê-lo"));
        }
        if (!m_lock) {
            outcome.kind = Outcome::Kind::AnotherRunning;
            return outcome;
        }
        MarkingHandover::setAsideLeftovers(m_settings.Caminho);
        m_handover.begin();
        m_begun = true;
        const std::optional<std::int32_t> last = callTheLibrary(showStatus);
        if (!last) {
            outcome.kind = Outcome::Kind::Abandoned;
            return outcome;
        }
        outcome.code = *last;
        if (!endsCollection(outcome.code)) {
            m_handover.handNothingOver();
            outcome.kind = Outcome::Kind::NotDelivered;
            m_log.write(QStringLiteral("batidas.txt vazio: o relógio não entregou as marcações"));
            return outcome;
        }
        const MergedMarkings merged = m_handover.handOver();
        m_handedOver = true;
        outcome.kind = Outcome::Kind::Collected;
        outcome.handedOver = merged.written;
        outcome.setAsideHandedOver = merged.fromEarlier;
        m_log.write(QStringLiteral("batidas.txt com %1 para a folha de pagamento%2")
                        .arg(markingsCount(merged.written),
                             merged.fromEarlier > 0 ? earlierCount(merged.fromEarlier) : QString()));
        return outcome;
    } catch (const KronodexError &error) {
        const QString disk = lowSpaceText();
        if (disk.isEmpty())
            throw;
        // The system's reason may have said so already: the free space is what it adds.
        const QString full = QStringLiteral("não há espaço no disco");
        throw KronodexError(error.message() + (error.message().contains(full)
                                                   ? QStringLiteral(" (%1)").arg(disk)
                                                   : QStringLiteral(" (%1: %2)").arg(full, disk)));
    }
}

std::optional<std::int32_t> CollectionRun::callTheLibrary(const std::function<void(const QString &)> &showStatus)
{
    showStatus(QStringLiteral("Recebendo Marcações"));
    std::int32_t code = 0;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        // The window repaints its status before the call takes the thread.
        platform::processPendingMessages();
        // A settings file without an address: the host application's convention
        // is that the equipment number then names the clock on the network.
        const QByteArray host = m_settings.IP.isEmpty() ? m_settings.NumEquip : m_settings.IP;
        const QByteArray port = m_settings.Porta;
        QElapsedTimer took;
        took.start();
        // A maker's library may never return: the run ends all the same.
        const std::optional<std::int32_t> answer = platform::callWithin(
            [clock = &m_clock, host, port] { return clock->coletaMarcacao(host, port, hostfiles::kMarkings, "N"); },
            m_options.callBound);
        if (!answer) {
            m_abandonedCall = true;
            m_log.write(QStringLiteral("Tentativa %1 de %2: a biblioteca do relógio não respondeu em %3")
                            .arg(attempt)
                            .arg(kMaxAttempts)
                            .arg(spokenDuration(m_options.callBound)));
            return std::nullopt;
        }
        code = *answer;
        // Whatever it answered, what it wrote is this number's: set aside now,
        // before another call can write over it.
        const bool wrote = m_handover.setAsideWhatTheLibraryWrote();
        m_log.write(QStringLiteral("Tentativa %1 de %2: %3, %4 s%5")
                        .arg(attempt)
                        .arg(kMaxAttempts)
                        .arg(codeText(code))
                        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                 .toString(static_cast<double>(took.elapsed()) / 1000.0, 'f', 1))
                        .arg(wrote ? QStringLiteral(", batidas.txt gravado pela biblioteca") : QString()));
        if (m_options.pause)
            m_options.pause(kPauseAfterCall);
        if (endsCollection(code))
            break;
    }
    return code;
}

void CollectionRun::finish(ExitStatus status)
{
    if (status == ExitStatus::kCollected && m_handedOver)
        m_handover.removeSetAside(); // batidas.txt holds it all
    m_log.write(QStringLiteral("Fim: status %1").arg(exitCode(status)));
    std::fflush(nullptr); // nothing of ours may wait after the last step
    // The last step. Not while a call given up on may still write, nor after
    // an error that may have left the library's file where it was.
    const bool settled = m_begun && !m_abandonedCall &&
                         (status == ExitStatus::kCollected ? m_handedOver
                                                           : status == ExitStatus::kCollectionFailed && !m_handedOver);
    if (settled && !m_handover.removeRecord()) {
        // The markings will come again: no success to report.
        status = ExitStatus::kCollectorError;
        const QString why =
            QStringLiteral(
                "O arquivo coleta%1.andamento não pôde ser excluído; as marcações desta coleta virão de novo "
                "na próxima coleta deste relógio")
                .arg(QString::fromLatin1(m_equipment));
        m_log.write(why);
        m_log.write(QStringLiteral("Fim: status %1").arg(exitCode(status)));
        std::fprintf(stderr, "RecKronodex: %s\n", why.toLocal8Bit().constData());
    }
    if (m_options.endProcess)
        m_options.endProcess(exitCode(status));
    // Where the process goes on, the next run may start; not while a call
    // given up on may still write.
    if (!m_abandonedCall)
        m_lock.reset();
}

QString CollectionRun::lowSpaceText() const
{
    const std::optional<qint64> free = filesystem::freeBytes(m_settings.Caminho);
    if (!free || *free >= kLowFreeSpace)
        return {};
    return QStringLiteral("restam %1 livres na pasta %2")
        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                 .formattedDataSize(*free, 1, QLocale::DataSizeTraditionalFormat),
             QDir::toNativeSeparators(m_settings.Caminho));
}
