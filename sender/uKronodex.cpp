/*
 * Shows the window whose two send buttons each start a send, with a list for its messages. The
 * constructor builds the widgets and reads the settings, but a failed start closes the window only
 * after it is first shown, in FormShow. A send runs on the window's own thread inside runSend, and
 * its messages come back through the SendProgress functions implemented here.
 */
#include "sender/uKronodex.h"

#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"
#include "shared/ui/TopLevelHandler.h"
#include "shared/ui/WindowPlacement.h"

#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Members are built in the order the class declares them, so m_sender gets this window before the
// buttons and the list exist. That works because its constructor only stores the reference.
TfrmEnvia::TfrmEnvia(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
                     ClockLibrary &clock, PauseFunction pause, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settings(settings), m_sender(settings, clock, std::move(pause), *this),
      cmdFUNCIONARIOS(new QPushButton(QStringLiteral("Funcionários"), this)),
      cmdEMPRESA(new QPushButton(QStringLiteral("Empresa"), this)),
      cmdFECHAR(new QPushButton(QStringLiteral("Fechar"), this)), lst(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmEnvia"));
    setWindowTitle(QStringLiteral("Envio de Dados"));
    setFixedSize(389, 195);
    cmdFUNCIONARIOS->setObjectName(QStringLiteral("cmdFUNCIONARIOS"));
    cmdFUNCIONARIOS->setGeometry(8, 16, 89, 25);
    cmdEMPRESA->setObjectName(QStringLiteral("cmdEMPRESA"));
    cmdEMPRESA->setGeometry(8, 53, 89, 25);
    cmdFECHAR->setObjectName(QStringLiteral("cmdFECHAR"));
    cmdFECHAR->setGeometry(8, 157, 89, 25);
    lst->setObjectName(QStringLiteral("lst"));
    lst->setGeometry(104, 16, 279, 165);
    // Every line readable whole: a wider one scrolls sideways, never cut with "…".
    lst->setTextElideMode(Qt::ElideNone);
    lst->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lst->setSelectionMode(QAbstractItemView::SingleSelection);

    connect(cmdFUNCIONARIOS, &QPushButton::clicked, this, &TfrmEnvia::cmdFUNCIONARIOSClick);
    connect(cmdEMPRESA, &QPushButton::clicked, this, &TfrmEnvia::cmdEMPRESAClick);
    connect(cmdFECHAR, &QPushButton::clicked, this, &QWidget::close);

    ui::centerOnScreen(this);
    // Run last, when the widgets are in place. An error in it is dealt with by runHandler, so the
    // window still gets built and FormShow can close it.
    runHandler(nullptr, [&] { FormCreate(firstArgument, executableFolder); });
}

void TfrmEnvia::FormCreate(const QByteArray &firstArgument, const QString &executableFolder)
{
    // Comes first because a bad number raises here. ArquivoConfig then stays empty,
    // configFilePath() is empty too, and FormShow ends the program as it does for a missing file.
    m_settings.NumEquip = equipmentNumberFromInteger(firstArgument);
    m_settings.Caminho = executableFolder;
    // Emptied at every start, so the host only ever reads this run's acceptances.
    createEmptyFile(m_settings.pathOf(hostfiles::name(hostfiles::kAcceptedEmployees)));
    m_settings.ArquivoConfig = configFileName(m_settings.NumEquip);
    try {
        // This mode clears only the IP beforehand, so the number from the command line stands
        // unless the file's second line replaces it.
        ConfigLer(m_settings, ConfigReadMode::KeepEquipmentNumber);
    } catch (const SettingsFileError &) {
        m_settingsRefused = true; // its box says why; nothing may go to a clock
        throw;
    }
}

void TfrmEnvia::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again, for example when a minimized window is restored; the start-up check
    // must run once.
    if (!m_shown) {
        m_shown = true;
        // The zero timer puts FormShow off until the event loop runs. The window is shown before
        // exec(), and closing it that early would not end a loop that has yet to start.
        QTimer::singleShot(0, this, &TfrmEnvia::FormShow);
    }
}

void TfrmEnvia::FormShow()
{
    // Checked before the refusal flag: ConfigLer returns quietly when the file is missing, so this
    // is where the operator learns of it.
    if (!isRegularFile(m_settings.configFilePath())) {
        dialogs::show(this, dialogs::Kind::Error, QStringLiteral("Arquivo de configurações não encontrado"));
        m_startupFailed = true;
        close();
    } else if (m_settingsRefused) {
        // No second box here, as the refusal was already reported during construction. The flag is
        // what turns the exit status into 1.
        m_startupFailed = true;
        close();
    }
}

void TfrmEnvia::cmdEMPRESAClick() { runSend(QStringLiteral("Enviando empresa..."), &RegistrationSender::EnviaEmpresa); }

void TfrmEnvia::cmdFUNCIONARIOSClick()
{
    runSend(QStringLiteral("Enviando funcionários..."), &RegistrationSender::EnviaPessoas);
}

// Both buttons share this path and differ only in the first line and the RegistrationSender method
// passed in.
void TfrmEnvia::runSend(const QString &firstLine, void (RegistrationSender::*send)())
{
    // The pressed button loses the focus while it is disabled; it gets it
    // back, so that a key press afterwards does not land on "Fechar".
    const QPointer<QWidget> focused = focusWidget();
    lst->clear();
    HabilitaBotoes(false);
    addMessage(firstLine);
    runHandler(this, [&] { (m_sender.*send)(); });
    // Back to idle even after an error, with the lines written so far kept.
    HabilitaBotoes(true);
    if (focused && focused->isEnabled())
        focused->setFocus();
}

void TfrmEnvia::HabilitaBotoes(bool enabled)
{
    cmdFUNCIONARIOS->setEnabled(enabled);
    cmdEMPRESA->setEnabled(enabled);
    // repaint() draws at once, where update() would wait for an event loop that the send is about
    // to hold up.
    cmdFUNCIONARIOS->repaint();
    cmdEMPRESA->repaint();
    repaint();
    // The buttons show their new state before a send blocks the thread.
    platform::processPendingMessages();
}

void TfrmEnvia::addMessage(const QString &line) { lst->addItem(line); }

void TfrmEnvia::showMessagesNow()
{
    // Adding an item only schedules the layout, so it is forced before painting; otherwise the
    // newest lines could be missing. The viewport is repainted because that is where an item view
    // draws its rows.
    lst->doItemsLayout();
    lst->viewport()->repaint();
}

// Not counted: the first false restores the cursor, however many times true was set before.
void TfrmEnvia::setBusy(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}
