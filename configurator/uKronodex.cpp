/*
 * Fills a fixed-size form from the equipment's settings file and writes back what the user typed.
 * The constructor builds the widgets before FormCreate runs, since loading puts its values into
 * them. Concluir then works in order: ValidaDados checks the fields, AtualizaVariaveis copies them
 * into the shared EquipmentSettings, and ConfigGravar saves that object. A failed check stops
 * before the settings are touched. Text is Unicode in the widgets and Windows-1252 bytes in the
 * settings, so it is converted on the way in and out.
 */
#include "configurator/uKronodex.h"

#include "configurator/TypingLimit.h"
#include "shared/Cp1252.h"
#include "shared/Errors.h"
#include "shared/ParseInt.h"
#include "shared/Trim.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"
#include "shared/ui/TopLevelHandler.h"
#include "shared/ui/WindowPlacement.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel *blackLabel(const QString &text, QWidget *parent, const char *name, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("color: black"));
    label->move(x, y);
    return label;
}

constexpr int kAddressTypingLimit = 32767; // a line edit's usual limit
constexpr int kPortTypingLimit = 5;

QLineEdit *edit(QWidget *parent, const char *name, int x, int y, int width)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setGeometry(x, y, width, 21);
    return line;
}

QPushButton *button(const QString &text, QWidget *parent, const char *name, int x)
{
    auto *push = new QPushButton(text, parent);
    push->setObjectName(QString::fromLatin1(name));
    push->setGeometry(x, 207, 73, 23);
    return push;
}

// An address goes on one line of the settings file, in Windows-1252: a line
// break would split the file, and a character without a byte would become "?".
// Names the first character that keeps it off that line; empty when it fits.
QString whatKeepsTheAddressOffTheFile(const QString &address)
{
    // Goes by code points, not QChars, so a character stored as a surrogate pair, such as an
    // emoji, is tested and named as one.
    for (const uint code : address.toUcs4()) {
        const char32_t point = code;
        const QString character = QString::fromUcs4(&point, 1);
        bool encodable = false;
        cp1252::fromUnicode(character, &encodable);
        const bool invisible = !QChar::isPrint(point);
        // Both tests are needed: a Greek omega prints but has no Windows-1252 byte, while a line
        // feed has a byte but does not print.
        if (encodable && !invisible)
            continue;
        QString what;
        // Tabs and line breaks are invisible too, so they are tested before the general case,
        // which would give only their code number.
        if (point == U'\t')
            what = QStringLiteral("uma tabulação");
        else if (point == U'\n' || point == U'\r')
            what = QStringLiteral("uma quebra de linha");
        else if (invisible)
            what = QStringLiteral("um caractere invisível (código %1)").arg(quint32(point));
        else
            what = QStringLiteral("o caractere '%1'").arg(character);
        // An invisible character cannot be picked out to delete, so the advice there is to clear
        // the whole field.
        return QStringLiteral("O campo IP/Host Name tem %1, que o arquivo de configurações não aceita. %2")
            .arg(what, invisible ? QStringLiteral("Apague o campo e digite o endereço de novo.")
                                 : QStringLiteral("Apague esse caractere e tente de novo."));
    }
    return {};
}

} // namespace

TfrmConfig::TfrmConfig(EquipmentSettings &settings, const QByteArray &firstArgument, const QString &executableFolder,
                       QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settings(settings)
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configurações do Equipamento"));
    setFixedSize(338, 237);

    GroupBox1 = new QGroupBox(QStringLiteral("Dados do Equipamento"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 322, 193);
    Label4 = blackLabel(QStringLiteral("N° Equipamento"), GroupBox1, "Label4", 20, 26);
    txtNUMEQUIP = edit(GroupBox1, "txtNUMEQUIP", 20, 45, 77);
    txtNUMEQUIP->setEnabled(false);
    txtNUMEQUIP->setReadOnly(true);
    Label1 = blackLabel(QStringLiteral("Endereço IP / Host Name"), GroupBox1, "Label1", 20, 83);
    txtIP = edit(GroupBox1, "txtIP", 20, 102, 285);
    Label2 = blackLabel(QStringLiteral("Porta"), GroupBox1, "Label2", 20, 141);
    Edit1 = edit(GroupBox1, "Edit1", 21, 160, 76);
    // Each limit is a child of its edit, which deletes it.
    m_addressLimit = new TypingLimit(txtIP, kAddressTypingLimit);
    m_portLimit = new TypingLimit(Edit1, kPortTypingLimit);
    Label4->setBuddy(txtNUMEQUIP);
    Label1->setBuddy(txtIP);
    Label2->setBuddy(Edit1);
    cmdCONCLUIR = button(QStringLiteral("Concluir"), this, "cmdCONCLUIR", 178);
    cmdFECHAR = button(QStringLiteral("Fechar"), this, "cmdFECHAR", 257);

    connect(cmdCONCLUIR, &QPushButton::clicked, this, &TfrmConfig::cmdCONCLUIRClick);
    connect(cmdFECHAR, &QPushButton::clicked, this, &QWidget::close);

    ui::centerOnScreen(this);
    // The result is not used: when the settings file is refused, the window still opens for the
    // user to type new values.
    runHandler(nullptr, [&] { FormCreate(firstArgument, executableFolder); });
}

void TfrmConfig::FormCreate(const QByteArray &firstArgument, const QString &executableFolder)
{
    // The order matters: the file name is derived from the number, and ConfigLer needs both folder
    // and file name set.
    m_settings.NumEquip = equipmentNumberFromInteger(firstArgument);
    m_settings.Caminho = executableFolder;
    m_settings.ArquivoConfig = configFileName(m_settings.NumEquip);
    // The two editable fields are filled through their limits, so a stored port of more than five
    // characters is shown whole.
    const auto show = [this] {
        m_addressLimit->setText(cp1252::toUnicode(m_settings.IP));
        txtNUMEQUIP->setText(cp1252::toUnicode(m_settings.NumEquip));
        m_portLimit->setText(cp1252::toUnicode(m_settings.Porta));
    };
    try {
        ConfigLer(m_settings, ConfigReadMode::KeepEquipmentNumber);
    } catch (const SettingsFileError &) {
        show(); // nothing of the file: what is typed now replaces it
        throw;
    }
    show();
}

void TfrmConfig::cmdCONCLUIRClick()
{
    // The pressed button repaints before a warning box or the write.
    platform::processPendingMessages();
    if (!ValidaDados())
        return;
    AtualizaVariaveis();
    // Closes only after a successful write; on failure the window stays open with the typed text,
    // ready for another try.
    if (runHandler(this, [&] { ConfigGravar(m_settings); }))
        close();
}

bool TfrmConfig::ValidaDados()
{
    const QString address = txtIP->text();
    // Blanks alone count as empty. The trimming serves this test only: the address is stored as
    // typed.
    if (trimmedBlanks(cp1252::fromUnicode(address)).isEmpty()) {
        dialogs::show(this, dialogs::Kind::Warning, QStringLiteral("Preencha o campo IP/Host Name"));
        return false;
    }
    if (const QString problem = whatKeepsTheAddressOffTheFile(address); !problem.isEmpty()) {
        dialogs::show(this, dialogs::Kind::Warning, problem);
        return false;
    }
    // An empty port is accepted. Anything else must parse as a 32-bit integer: "3000" passes,
    // "30a" does not.
    if (!Edit1->text().isEmpty() && !parseInt32(cp1252::fromUnicode(Edit1->text()))) {
        dialogs::show(this, dialogs::Kind::Warning, QStringLiteral("Preencha a porta corretamente"));
        return false;
    }
    return true;
}

// Call only after ValidaDados has returned true: it has made sure that each character of the
// address has a Windows-1252 byte.
void TfrmConfig::AtualizaVariaveis()
{
    m_settings.IP = cp1252::fromUnicode(txtIP->text());
    m_settings.NumEquip = cp1252::fromUnicode(txtNUMEQUIP->text());
    m_settings.Porta = cp1252::fromUnicode(Edit1->text());
}
