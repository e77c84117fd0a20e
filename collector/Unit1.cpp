#include "collector/Unit1.h"

#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"
#include "shared/ui/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TForm1::TForm1(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
               ClockLibrary &clock, CollectionRun::Options options, QWidget *parent)
    : QWidget(parent, Qt::Window), m_clock(clock), m_run(settings, std::move(options)),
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
    FormCreate(firstArgument, executableFolder);
}

void TForm1::FormCreate(const QByteArray &firstArgument, const QString &executableFolder)
{
    if (const std::optional<CollectionRun::Notice> refused = m_run.start(firstArgument, executableFolder)) {
        m_startupFailed = true;
        showNotice(*refused);
        m_run.finish();
        return;
    }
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
    showOutcome(m_run.collect(m_clock, [this](const QString &text) { showStatus(text); }));
}

void TForm1::showOutcome(const CollectionRun::Outcome &outcome)
{
    if (outcome.showsStatus()) {
        showStatus(outcome.statusText());
        platform::processPendingMessages();
        if (m_run.options().pause)
            m_run.options().pause(static_cast<int>(m_run.options().outcomeShownFor.count()));
    }
    if (outcome.notice)
        showNotice(*outcome.notice);
    finish(); // unattended: nobody would close a window left open
}

void TForm1::showNotice(const CollectionRun::Notice &notice)
{
    dialogs::show(this,
                  notice.kind == CollectionRun::Notice::Kind::Warning ? dialogs::Kind::Warning : dialogs::Kind::Error,
                  notice.text);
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

void TForm1::finish()
{
    m_run.finish();
    QCoreApplication::exit(exitCode(m_run.exitStatus().value_or(ExitStatus::kCollectorError)));
}
