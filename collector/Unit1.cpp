#include "collector/Unit1.h"

#include "collector/CollectionOutcome.h"
#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/platform/Platform.h"
#include "shared/platform/SystemReason.h"
#include "shared/ui/Dialogs.h"
#include "shared/ui/TopLevelHandler.h"
#include "shared/ui/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
QString boxLabel(dialogs::Kind kind)
{
    switch (kind) {
    case dialogs::Kind::Error: return QStringLiteral("Erro: ");
    case dialogs::Kind::Warning: return QStringLiteral("Aviso: ");
    case dialogs::Kind::Message: break;
    }
    return QStringLiteral("Mensagem: ");
}
} // namespace

TForm1::TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
               ClockLibrary &clock, CollectionRun::Options options, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_clock(clock), m_options(std::move(options)),
      Label3(new QLabel(QStringLiteral("Status"), this)),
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

    ui::centerOnScreen(this);
    // Every box's text goes to the log too, for whoever asks what happened.
    dialogs::setTranscript([this](dialogs::Kind kind, const QString &text) { m_log.write(boxLabel(kind) + text); });
    m_startupFailed = !runHandler(nullptr, [&] { FormCreate(firstArgument, executableFolder); });
    if (m_startupFailed)
        m_log.write(QStringLiteral("Fim: status %1").arg(exitCode(ExitStatus::kCollectorError)));
}

TForm1::~TForm1() { dialogs::setTranscript({}); }

void TForm1::FormCreate(const QByteArray &firstArgument, const QString &executableFolder)
{
    m_settings.Caminho = executableFolder;
    // Open first: a run that cannot start says why there too.
    m_log.open(m_settings.Caminho, QStringLiteral("RecKronodex"));
    // The clock library writes its file relative to the current directory:
    // anywhere else, its markings would be looked for where they are not.
    if (!platform::setCurrentDirectory(m_settings.Caminho))
        throw IoError(IoError::Action::EnterFolder, QDir::toNativeSeparators(m_settings.Caminho), lastSystemReason());
    m_settings.NumEquip = equipmentNumberFromText(firstArgument);
    const QByteArray equipment = m_settings.NumEquip; // the settings file may give another; this one names the run
    m_settings.ArquivoConfig = configFileName(m_settings.NumEquip);
    m_log.setSubject(QStringLiteral("equipamento ") + cp1252::toUnicode(equipment));
    m_log.write(QStringLiteral("Início da coleta"));
    ConfigLer(m_settings, ConfigReadMode::ClearAll);
    m_run = std::make_unique<CollectionRun>(m_settings, equipment, m_clock, m_log, m_options);
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    Button1->click();
}

void TForm1::Button1Click()
{
    // Kept at 0 for the look of the bar: the run shows no progress, only that it is busy.
    ProgressBar1->setMinimum(0);
    std::optional<CollectionRun::Outcome> outcome;
    if (!runHandler(this, [&] { outcome = m_run->collect([this](const QString &text) { showStatus(text); }); })) {
        finish(ExitStatus::kCollectorError); // unattended: nobody would close a window left open
        return;
    }
    showOutcome(*outcome);
}

void TForm1::showOutcome(const CollectionRun::Outcome &outcome)
{
    using Kind = CollectionRun::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::AnotherRunning: // touches nothing: the other run is collecting
        dialogs::show(this, dialogs::Kind::Warning, QStringLiteral("Outra coleta está em andamento nesta pasta"));
        break;
    case Kind::Abandoned:
        dialogs::show(this, dialogs::Kind::Error,
                      QStringLiteral("A biblioteca do relógio não respondeu em %1; a coleta foi interrompida. "
                                     "O relógio guarda as marcações para a próxima coleta.")
                          .arg(spokenDuration(m_options.callBound)));
        break;
    case Kind::NotDelivered:
    case Kind::Collected:
        showStatus(outcome.statusText());
        platform::processPendingMessages();
        if (m_options.pause)
            m_options.pause(static_cast<int>(m_options.outcomeShownFor.count()));
        if (outcome.kind == Kind::NotDelivered) {
            const QString disk = m_run->lowSpaceText();
            if (!disk.isEmpty())
                dialogs::show(
                    this, dialogs::Kind::Error,
                    QStringLiteral("O relógio não entregou as marcações: não há espaço no disco (%1).").arg(disk));
        }
        break;
    }
    finish(outcome.exitStatus());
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

void TForm1::finish(ExitStatus status)
{
    // A status-0 run that cannot complete ends with status 2, and its markings come again.
    if (!runHandler(this, [&] { m_run->finish(status); }))
        m_run->finish(status = ExitStatus::kCollectorError);
    m_exitStatus = status;
    QCoreApplication::exit(exitCode(status));
}
