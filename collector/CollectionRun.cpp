#include "collector/CollectionRun.h"

#include "collector/CollectionOutcome.h"
#include "dll1510/ResultCodes.h"
#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/platform/BoundedCall.h"
#include "shared/platform/FileSystem.h"
#include "shared/platform/SystemReason.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

constexpr int kMaxAttempts = 6;
constexpr int kPauseAfterCall = 100;
// Less than this free, and a library or the hand-over that cannot write has
// found a full disk.
constexpr qint64 kLowFreeSpace = 1 << 20;
// How often the free space is looked at while the library writes: a library
// that fills the disk and removes its part file leaves no trace after the call.
constexpr int kFreeSpaceLookMs = 5;

QString markingsCount(qint64 count)
{
    return count == 1 ? QStringLiteral("1 marcação") : QStringLiteral("%1 marcações").arg(count);
}

// " (1 marcação guardada antes desta coleta)": set aside by earlier runs, or by
// earlier attempts of one run, which the files do not tell apart.
QString earlierCount(qint64 markings)
{
    return markings == 1 ? QStringLiteral(" (1 marcação guardada antes desta coleta)")
                         : QStringLiteral(" (%1 marcações guardadas antes desta coleta)").arg(markings);
}

QString codeText(std::int32_t code)
{
    const QString text = MensagemErroColeta(code);
    return QStringLiteral("código %1 (%2)").arg(code).arg(text.isEmpty() ? QStringLiteral("desconhecido") : text);
}

// What went wrong, in words, for the error that is being handled.
QString whatWentWrong()
{
    try {
        throw;
    } catch (const KronodexError &error) {
        return error.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Não há memória suficiente; a operação foi interrompida.");
    } catch (const std::system_error &error) {
        // Its what() is the C library's English; its code has our words.
        return error.code().category() == std::generic_category()
                   ? QStringLiteral("Erro inesperado: %1.").arg(reasonFromErrno(error.code().value()))
                   : QStringLiteral("Erro inesperado.");
    } catch (...) { // what() of any other is a programmer's English
        return QStringLiteral("Erro inesperado.");
    }
}

// Watches the folder's free space while it lives: the least seen, and
// whether the space was going at a pace that would have filled the disk
// before the next look.
class FreeSpaceWatch {
public:
    explicit FreeSpaceWatch(std::function<std::optional<qint64>()> look) : m_look(std::move(look))
    {
        sample();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start(kFreeSpaceLookMs);
    }
    void sample()
    {
        const std::optional<qint64> free = m_look();
        if (!free)
            return;
        if (m_last && *m_last > *free)
            m_fastestFall = std::max(m_fastestFall, *m_last - *free);
        m_last = free;
        m_least = std::min(m_least.value_or(*free), *free);
    }
    // The least free space seen where it came near the end of the disk.
    std::optional<qint64> nearlyFull() const
    {
        if (!m_least || (*m_least >= kLowFreeSpace && *m_least >= 2 * m_fastestFall))
            return std::nullopt;
        return m_least;
    }

private:
    std::function<std::optional<qint64>()> m_look;
    QTimer m_timer;
    std::optional<qint64> m_last, m_least;
    qint64 m_fastestFall = 0;
};

} // namespace

ExitStatus CollectionRun::Outcome::exitStatus() const
{
    switch (kind) {
    case Kind::Collected: return ExitStatus::kCollected;
    case Kind::Failed: return ExitStatus::kCollectorError;
    case Kind::NotDelivered:
    case Kind::Abandoned:
    case Kind::AnotherRunning: break;
    }
    return ExitStatus::kCollectionFailed;
}

QString CollectionRun::Outcome::statusText() const
{
    // Markings handed over were received, whatever the last answer was.
    return MensagemErroColeta(kind == Kind::Collected && handedOver > 0 ? kronodex::coleta::kRecebido : code);
}

CollectionRun::CollectionRun(EquipmentSettings &settings, Options options)
    : m_settings(settings), m_options(std::move(options))
{
}

CollectionRun::Notice CollectionRun::tell(Notice::Kind kind, const QString &text)
{
    m_log.write((kind == Notice::Kind::Error ? QStringLiteral("Erro: ") : QStringLiteral("Aviso: ")) + text);
    return {kind, text};
}

void CollectionRun::stepDone(Step step) const
{
    if (m_options.afterStep)
        m_options.afterStep(step);
}

std::optional<CollectionRun::Notice> CollectionRun::start(const QByteArray &firstArgument,
                                                          const QString &executableFolder)
{
    try {
        m_settings.Caminho = executableFolder;
        // Open first: a run that cannot start says why there too.
        m_log.open(m_settings.Caminho, QStringLiteral("RecKronodex"));
        // The clock library writes its file relative to the current directory:
        // anywhere else, its markings would be looked for where they are not.
        if (!platform::setCurrentDirectory(m_settings.Caminho))
            throw IoError(IoError::Action::EnterFolder, QDir::toNativeSeparators(m_settings.Caminho),
                          lastSystemReason());
        m_settings.NumEquip = equipmentNumberFromText(firstArgument);
        m_equipment = m_settings.NumEquip;
        m_settings.ArquivoConfig = configFileName(m_settings.NumEquip);
        m_log.setSubject(QStringLiteral("equipamento ") + cp1252::toUnicode(m_equipment));
        m_log.write(QStringLiteral("Início da coleta"));
        MarkingHandover::checkNamesFit(m_equipment);
        ConfigLer(m_settings, ConfigReadMode::ClearAll);
        m_handover = std::make_unique<MarkingHandover>(m_settings.Caminho, m_equipment);
        m_stage = Stage::Started;
        return std::nullopt;
    } catch (...) {
        m_stage = Stage::Refused;
        return tell(Notice::Kind::Error, whatWentWrong());
    }
}

CollectionRun::Notice CollectionRun::refuse(const QByteArray &firstArgument, const QString &executableFolder,
                                            const QString &why)
{
    m_stage = Stage::Refused;
    QString subject;
    try {
        subject = QStringLiteral("equipamento ") + cp1252::toUnicode(equipmentNumberFromText(firstArgument));
    } catch (const KronodexError &) {
        // An argument no run would take: the lines go without it.
    }
    m_log.open(executableFolder, QStringLiteral("RecKronodex"), subject);
    return tell(Notice::Kind::Error, why);
}

CollectionRun::Outcome CollectionRun::collect(ClockLibrary &clock,
                                              const std::function<void(const QString &)> &showStatus)
{
    try {
        return collectWithin(clock, showStatus);
    } catch (...) {
        m_stage = Stage::Failed;
        QString why = whatWentWrong();
        if (const QString disk = lowSpaceText(freeBytes()); !disk.isEmpty()) {
            // The system's reason may have said so already: the free space is what it adds.
            const QString full = QStringLiteral("não há espaço no disco");
            why += why.contains(full) ? QStringLiteral(" (%1)").arg(disk) : QStringLiteral(" (%1: %2)").arg(full, disk);
        }
        Outcome outcome;
        outcome.kind = Outcome::Kind::Failed;
        outcome.notice = tell(Notice::Kind::Error, why);
        return outcome;
    }
}

CollectionRun::Outcome CollectionRun::collectWithin(ClockLibrary &clock,
                                                    const std::function<void(const QString &)> &showStatus)
{
    if (m_stage != Stage::Started)
        throw std::logic_error("a run collects once, after it started");
    Outcome outcome;
    if (!takeTheLock()) {
        m_stage = Stage::AnotherRunning;
        outcome.kind = Outcome::Kind::AnotherRunning;
        outcome.notice = tell(Notice::Kind::Warning, QStringLiteral("Outra coleta está em andamento nesta pasta"));
        return outcome;
    }
    stepDone(Step::Locked);
    MarkingHandover::setAsideLeftovers(m_settings.Caminho);
    stepDone(Step::LeftoversSetAside);
    m_handover->begin();
    m_stage = Stage::Begun;
    stepDone(Step::Begun);
    const std::optional<std::int32_t> last = callTheLibrary(clock, showStatus);
    if (!last) {
        m_stage = Stage::Abandoned;
        outcome.kind = Outcome::Kind::Abandoned;
        outcome.notice = tell(Notice::Kind::Error,
                              QStringLiteral("A biblioteca do relógio não respondeu em %1; a coleta foi interrompida. "
                                             "O relógio guarda as marcações para a próxima coleta.")
                                  .arg(spokenDuration(m_options.callBound)));
        return outcome;
    }
    outcome.code = *last;
    FiltrarBatidas(outcome);
    return outcome;
}

bool CollectionRun::takeTheLock()
{
    // One collection per folder at a time: two runs would write and hand
    // over one batidas.txt together. The lock goes with the process.
    const QString lockPath = m_settings.pathOf(hostfiles::name(hostfiles::kCollectionLock));
    try {
        m_lock = ExclusiveLock::tryTake(lockPath);
    } catch (const ExclusiveLock::Unusable &unusable) {
        // Only rights can be mended by whoever reads this.
        const QString advice = unusable.accessDenied
                                   ? QStringLiteral(". Este arquivo impede duas coletas ao mesmo tempo nesta pasta: "
                                                    "todos os usuários que fazem a coleta precisam poder lê-lo.")
                                   : QString();
        throw IoError(IoError::Action::Open, QDir::toNativeSeparators(lockPath), unusable.reason + advice);
    }
    return m_lock != nullptr;
}

void CollectionRun::FiltrarBatidas(Outcome &outcome)
{
    // batidas.txt becomes the marking lines the clock delivered to this run,
    // or nothing: never what another clock's run left.
    if (endsCollection(outcome.code))
        handOver(outcome);
    else
        handNothingOver(outcome);
}

void CollectionRun::handNothingOver(Outcome &outcome)
{
    m_handover->handNothingOver();
    stepDone(Step::HandedOver);
    m_stage = Stage::NotDelivered;
    outcome.kind = Outcome::Kind::NotDelivered;
    // Found now, or only while the library wrote: one that fills the disk
    // and removes what it wrote leaves the space as it was.
    QString disk = lowSpaceText(freeBytes());
    if (disk.isEmpty() && m_leastFreeInACall)
        disk = QStringLiteral("restavam %1 livres na pasta %2 enquanto a biblioteca gravava")
                   .arg(spokenSize(*m_leastFreeInACall), QDir::toNativeSeparators(m_settings.Caminho));
    // The clock may well have sent them: what failed is then this computer's disk.
    m_log.write(disk.isEmpty() ? QStringLiteral("batidas.txt vazio: o relógio não entregou as marcações")
                               : QStringLiteral("batidas.txt vazio"));
    if (!disk.isEmpty())
        outcome.notice = tell(Notice::Kind::Error,
                              QStringLiteral("As marcações não puderam ser gravadas neste computador: não há "
                                             "espaço no disco (%1). O relógio guarda as marcações para a "
                                             "próxima coleta.")
                                  .arg(disk));
}

void CollectionRun::handOver(Outcome &outcome)
{
    const MergedMarkings merged = m_handover->handOver();
    stepDone(Step::HandedOver);
    // batidas.txt holds it all now.
    m_handover->removeSetAside();
    stepDone(Step::SetAsideRemoved);
    m_stage = Stage::HandedOver;
    outcome.kind = Outcome::Kind::Collected;
    outcome.handedOver = merged.written;
    outcome.setAsideHandedOver = merged.fromEarlier;
    m_log.write(
        QStringLiteral("batidas.txt com %1 para a folha de pagamento%2")
            .arg(markingsCount(merged.written), merged.fromEarlier > 0 ? earlierCount(merged.fromEarlier) : QString()));
}

std::optional<std::int32_t> CollectionRun::callTheLibrary(ClockLibrary &clock,
                                                          const std::function<void(const QString &)> &showStatus)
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
        std::optional<std::int32_t> answer;
        {
            const FreeSpaceWatch watch([this] { return freeBytes(); });
            // A maker's library may never return: the run ends all the same.
            answer = platform::callWithin(
                [library = &clock, host, port] {
                    return library->coletaMarcacao(host, port, hostfiles::kMarkings, "N");
                },
                m_options.callBound);
            if (answer && !endsCollection(*answer))
                if (const std::optional<qint64> least = watch.nearlyFull())
                    m_leastFreeInACall = std::min(m_leastFreeInACall.value_or(*least), *least);
        }
        if (!answer) {
            m_log.write(QStringLiteral("Tentativa %1 de %2: a biblioteca do relógio não respondeu em %3")
                            .arg(attempt)
                            .arg(kMaxAttempts)
                            .arg(spokenDuration(m_options.callBound)));
            return std::nullopt;
        }
        code = *answer;
        // Whatever it answered, what it wrote is this number's: set aside now,
        // before another call can write over it.
        const bool wrote = m_handover->setAsideWhatTheLibraryWrote();
        stepDone(Step::Called);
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

ExitStatus CollectionRun::statusOfStage() const
{
    switch (m_stage) {
    case Stage::HandedOver: return ExitStatus::kCollected;
    case Stage::Started: // ended before it knew: the markings did not arrive
    case Stage::Begun:
    case Stage::AnotherRunning:
    case Stage::Abandoned:
    case Stage::NotDelivered: return ExitStatus::kCollectionFailed;
    case Stage::Created:
    case Stage::Refused:
    case Stage::Failed: break;
    }
    return ExitStatus::kCollectorError;
}

void CollectionRun::keepTheRecord(const QString &why, ExitStatus &status)
{
    // The markings will come again: no success to report.
    status = ExitStatus::kCollectorError;
    const QString text = why + QStringLiteral(". As marcações desta coleta virão de novo na próxima coleta deste "
                                              "relógio.");
    tell(Notice::Kind::Error, text);
    std::fprintf(stderr, "RecKronodex: %s\n", text.toLocal8Bit().constData());
}

void CollectionRun::finish()
{
    if (m_exitStatus)
        return;
    ExitStatus status = statusOfStage();
    // The last step removes the record. Not while a call given up on may
    // still write, nor after an error that may have left the library's file
    // where it was.
    const bool settled = m_stage == Stage::HandedOver || m_stage == Stage::NotDelivered;
    const QString record = m_handover ? m_handover->recordPath() : QString();
    bool removes = settled;
    // What would keep the record is known before the log's last line, where
    // it can be: that line is the run's one word on its status.
    if (removes) {
        const QFileInfo entry(record);
        if (entry.isDir() && !entry.isSymLink()) { // a folder planted under its name
            removes = false;
            keepTheRecord(
                IoError(IoError::Action::Remove, QDir::toNativeSeparators(record), reasonFromErrno(EISDIR)).message(),
                status);
        }
    }
    m_log.write(QStringLiteral("Fim: código de saída %1").arg(exitCode(status)));
    stepDone(Step::LastLineWritten);
    std::fflush(nullptr); // nothing of ours may wait after the last step
    if (removes) {
        QFile file(record);
        if (!file.exists() || file.remove())
            stepDone(Step::RecordRemoved);
        else // the system refused what nothing foretold: said after the last line
            keepTheRecord(IoError::of(IoError::Action::Remove, file).message(), status);
    }
    m_exitStatus = status;
    if (m_options.endProcess)
        m_options.endProcess(exitCode(status));
    // Where the process goes on, the next run may start; not while a call
    // given up on may still write.
    if (m_stage != Stage::Abandoned)
        m_lock.reset();
}

std::optional<qint64> CollectionRun::freeBytes() const
{
    return m_options.freeSpace ? m_options.freeSpace(m_settings.Caminho) : filesystem::freeBytes(m_settings.Caminho);
}

QString CollectionRun::lowSpaceText(std::optional<qint64> free) const
{
    if (!free || *free >= kLowFreeSpace)
        return {};
    return QStringLiteral("restam %1 livres na pasta %2")
        .arg(spokenSize(*free), QDir::toNativeSeparators(m_settings.Caminho));
}
