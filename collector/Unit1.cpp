#include "collector/Unit1.h"

#include "collector/CollectionOutcome.h"
#include "collector/MarkingHandover.h"
#include "collector/PunchFilter.h"
#include "dll1510/ResultCodes.h"
#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/platform/BoundedCall.h"
#include "shared/platform/ExclusiveLock.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"
#include "shared/ui/TopLevelHandler.h"
#include "shared/ui/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kMaxAttempts = 6;
constexpr int kPauseAfterCall = 100;
constexpr int kOutcomeShownFor = 2000;

// "10 minutos", "3 segundos".
QString spokenDuration(std::chrono::milliseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (seconds >= 60 && seconds % 60 == 0)
        return QStringLiteral("%1 minutos").arg(seconds / 60);
    return QStringLiteral("%1 segundos").arg(seconds);
}
} // namespace

TForm1::TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
               ClockLibrary &clock, PauseFunction pause, std::chrono::milliseconds callBound, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_clock(clock), m_pause(std::move(pause)),
      m_callBound(callBound), Label3(new QLabel(QStringLiteral("Status"), this)),
      Label2(new QLabel(QStringLiteral("Aguarde, processando..."), this)),
      lblNUM(new QLabel(QStringLiteral("0"), this)), ProgressBar1(new QProgressBar(this)),
      Button1(new QPushButton(QStringLiteral("Button1"), this)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Processando..."));
    resize(317, 128);

    // Label3 and the hidden Button1 never change: they are kept for the window's look
    // and as the trigger of the run.
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(8, 9);
    QFont bold = font();
    bold.setBold(true);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(bold);
    Label2->setGeometry(24, 25, 272, 16);
    lblNUM->setObjectName(QStringLiteral("lblNUM"));
    lblNUM->setFont(bold);
    lblNUM->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblNUM->setGeometry(300, 25, 8, 13);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 49, 297, 25);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(214, 99, 75, 25);
    Button1->hide();
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    platform::centerOnScreen(this);
    // Every box's text goes to the log too, for whoever asks what happened.
    dialogs::setTranscript([this](const QString &text) { m_log.write(QStringLiteral("Aviso: ") + text); });
    m_startupFailed = !runHandler(nullptr, [&] { FormCreate(firstArgument, executableFolder); });
    if (m_startupFailed)
        m_log.write(QStringLiteral("Fim: status %1").arg(kCollectorError));
}

TForm1::~TForm1() { dialogs::setTranscript({}); }

void TForm1::FormCreate(const QByteArray &firstArgument, const QString &executableFolder)
{
    m_settings.Caminho = executableFolder;
    // Open first: a run that cannot start says why there too.
    m_log.open(m_settings.Caminho, QStringLiteral("RecKronodex"));
    // The clock library writes its file relative to the current directory:
    // anywhere else, the filter would report success over a stale file.
    if (!platform::setCurrentDirectory(m_settings.Caminho))
        throw IoError(IoError::Action::EnterFolder, QDir::toNativeSeparators(m_settings.Caminho),
                      QStringLiteral("a pasta não pode ser aberta"));
    m_settings.NumEquip = equipmentNumberFromText(firstArgument);
    m_equipment = m_settings.NumEquip; // the settings file may give another; this one names the run
    m_settings.ArquivoConfig = configFileName(m_settings.NumEquip);
    m_log.setSubject(QStringLiteral("equipamento ") + cp1252::toUnicode(m_equipment));
    m_log.write(QStringLiteral("Início da coleta"));
    ConfigLer(m_settings, ConfigReadMode::ClearAll);
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    Button1->click();
}

void TForm1::Button1Click()
{
    MarkingHandover handover(m_settings.Caminho, m_equipment);
    std::optional<Collected> collected;
    if (!runHandler(this, [&] { collected = collectAndHandOver(handover); })) {
        finish(kCollectorError); // unattended: nobody would close a window left open
        return;
    }
    if (!collected) { // touches nothing: the other run is collecting
        dialogs::show(this, dialogs::Kind::Warning, QStringLiteral("Outra coleta está em andamento nesta pasta"));
        finish(kCollectionFailed);
        return;
    }
    if (m_abandonedCall) {
        dialogs::show(this, dialogs::Kind::Error,
                      QStringLiteral("A biblioteca do relógio não respondeu em %1; a coleta foi interrompida. "
                                     "O relógio guarda as marcações para a próxima coleta.")
                          .arg(spokenDuration(m_callBound)));
        finish(kCollectionFailed);
        return;
    }
    // Markings set aside by an earlier run are received now, even when the
    // clock had nothing new.
    showStatus(MensagemErroColeta(collected->setAsideHandedOver > 0 ? kronodex::coleta::kRecebido : collected->code));
    platform::processPendingMessages();
    m_pause(kOutcomeShownFor);
    if (!endsCollection(collected->code)) {
        finish(kCollectionFailed);
        return;
    }
    // Only now may the host's file be all there is of these markings.
    if (!runHandler(this, [&] { handover.complete(); })) {
        finish(kCollectorError);
        return;
    }
    finish(kCollected);
}

std::optional<TForm1::Collected> TForm1::collectAndHandOver(MarkingHandover &handover)
{
    // One collection per folder at a time: two runs would write and filter
    // one batidas.txt together, and markings the clock let go of would be
    // lost between them. The lock is kept until the end.
    const QString lockPath = m_settings.pathOf(hostfiles::name(hostfiles::kCollectionLock));
    try {
        m_collectionLock = ExclusiveLock::tryTake(lockPath);
    } catch (const ExclusiveLock::Unusable &unusable) {
        throw IoError(IoError::Action::Open, QDir::toNativeSeparators(lockPath),
                      unusable.reason + QStringLiteral(". Este arquivo impede duas coletas ao mesmo tempo nesta pasta: "
                                                       "todos os usuários que fazem a coleta precisam poder lê-lo"));
    }
    if (!m_collectionLock)
        return std::nullopt;
    MarkingHandover::setAsideLeftovers(m_settings.Caminho);
    handover.begin();
    Collected collected;
    const std::optional<std::int32_t> last = collect();
    if (!last)
        return collected; // a call that never returned: nothing is filtered
    collected.code = *last;
    if (collected.code != kronodex::coleta::kRecebido)
        handover.nothingDelivered();
    // The filter runs whatever the clock said, on whatever file is there.
    FiltrarBatidas(m_settings.Caminho);
    if (endsCollection(collected.code)) {
        collected.setAsideHandedOver = handover.composeFile(collected.code == kronodex::coleta::kRecebido);
        const QString setAside =
            collected.setAsideHandedOver > 0
                ? QStringLiteral(" (%1 guardadas de uma coleta anterior)").arg(collected.setAsideHandedOver)
                : QString();
        m_log.write(QStringLiteral("batidas.txt com %1 marcações para o sistema%2")
                        .arg(handover.markingsInFile())
                        .arg(setAside));
    }
    return collected;
}

std::optional<std::int32_t> TForm1::collect()
{
    // Kept at 0 for the look of the bar: the run shows no progress, only that it is busy.
    ProgressBar1->setMinimum(0);
    showStatus(QStringLiteral("Recebendo Marcações"));
    std::int32_t code = 0;
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        // The window repaints its status before the library blocks the thread.
        platform::processPendingMessages();
        // A settings file without an address: the host application's convention
        // is that the equipment number then names the clock on the network.
        const QByteArray host = m_settings.IP.isEmpty() ? m_settings.NumEquip : m_settings.IP;
        const QByteArray port = m_settings.Porta;
        QElapsedTimer took;
        took.start();
        // A maker's library may never return: the run ends all the same, and
        // with it the folder's lock.
        const std::optional<std::int32_t> answer = platform::callWithin(
            [clock = &m_clock, host, port] { return clock->coletaMarcacao(host, port, hostfiles::kMarkings, "N"); },
            m_callBound);
        if (!answer) {
            m_abandonedCall = true;
            m_log.write(QStringLiteral("Tentativa %1 de %2: a biblioteca do relógio não respondeu em %3")
                            .arg(attempt)
                            .arg(kMaxAttempts)
                            .arg(spokenDuration(m_callBound)));
            return std::nullopt;
        }
        code = *answer;
        m_log.write(
            QStringLiteral("Tentativa %1 de %2: código %3 (%4), %5 s")
                .arg(attempt)
                .arg(kMaxAttempts)
                .arg(code)
                .arg(MensagemErroColeta(code))
                .arg(QString::number(took.elapsed() / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))));
        m_pause(kPauseAfterCall);
        if (endsCollection(code))
            break;
    }
    return code;
}

void TForm1::showStatus(const QString &text)
{
    // The whole text must show, up to lblNUM: a smaller type where the window's is too wide.
    QFont font = Label2->font();
    font.setPointSizeF(lblNUM->font().pointSizeF());
    while (QFontMetrics(font).horizontalAdvance(text) > Label2->width() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    Label2->setFont(font);
    Label2->setText(text);
}

void TForm1::finish(int status)
{
    m_log.write(QStringLiteral("Fim: status %1").arg(status));
    // The run is over: the next one may start. Not while a call given up on
    // may still write: the lock then goes with the process.
    if (!m_abandonedCall)
        m_collectionLock.reset();
    m_exitStatus = status;
    QCoreApplication::exit(status);
}
