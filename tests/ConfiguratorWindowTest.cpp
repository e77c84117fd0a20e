// The configurator's window, offscreen.

#include "configurator/ConfiguratorProgram.h"
#include "configurator/uKronodex.h"
#include "tests/support/CaseName.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/QueuedClick.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives a TfrmConfig on a test folder: a test may first write a settings file, then opens the
// window, fills the edits by object name and presses a button. Results are read from the boxes,
// the file's bytes and whether the window is still visible.
class ConfiguratorWindow : public ::testing::Test {
protected:
    TestFolder folder;
    DialogRecorder boxes;
    EquipmentSettings settings;
    std::unique_ptr<TfrmConfig> window;

    void open(const QByteArray &argument = "7")
    {
        window = std::make_unique<TfrmConfig>(settings, argument, folder.path());
        window->show();
    }
    // The name must be that of an existing edit: findChild returns null for another, and the
    // callers use the result directly.
    QLineEdit *line(const char *name) const { return window->findChild<QLineEdit *>(name); }
    // Replaces the text by key presses, so the edit's limit on typing applies, unlike with
    // setText. An empty text just clears the edit.
    void type(const char *name, const QString &text) const
    {
        line(name)->clear();
        QTest::keyClicks(line(name), text);
    }
    void click(const char *name) const { QTest::mouseClick(window->findChild<QPushButton *>(name), Qt::LeftButton); }
};

// One row of the table: the two edits' contents and the exact warning they must bring.
struct ValidationCase {
    const char *name;
    QString address, port;
    QString warning; // empty: accepted
};

KRONODEX_NAMED_CASE(ValidationCase)

class Validation : public ConfiguratorWindow, public ::testing::WithParamInterface<ValidationCase> {};

const QString kAddressWarning = QStringLiteral("Preencha o campo IP/Host Name");
const QString kPortWarning = QStringLiteral("Preencha a porta corretamente");
// The shared ending of the warnings about characters that cannot be seen. They ask for the whole
// field to be cleared, as the user could not find the character to delete.
const QString kInvisible = QStringLiteral("que o arquivo de configurações não aceita. Apague o campo e digite o "
                                          "endereço de novo.");
// Built from kInvisible, which must stay above it: constants of one file are initialised in the
// order they are written.
const QString kLineBreakWarning = QStringLiteral("O campo IP/Host Name tem uma quebra de linha, ") + kInvisible;

// Takes a string rather than a QChar because a character beyond 16 bits, such as U+1F600, fills
// two QChars and must be shown whole.
QString unwritable(const QString &character)
{
    return QStringLiteral("O campo IP/Host Name tem o caractere '%1', que o arquivo de configurações não aceita. "
                          "Apague esse caractere e tente de novo.")
        .arg(character);
}

} // namespace

TEST_P(Validation, ValidaDados)
{
    const ValidationCase &c = GetParam();
    open();
    line("txtIP")->setText(c.address); // setText, as a paste would: keeps line breaks
    line("Edit1")->setText(c.port);
    // Calls the check directly, without the button, so a row that is accepted writes no file and
    // leaves the window open.
    EXPECT_EQ(window->ValidaDados(), c.warning.isEmpty());
    // The whole list is compared, so a row wrong in both edits, such as addressCheckedFirst, must
    // bring the address warning and no second box for the port.
    EXPECT_EQ(boxes.texts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    if (!c.warning.isEmpty()) {
        EXPECT_EQ(boxes.boxes[0].first, dialogs::Kind::Warning);
    }
}

// Each row fixes one rule. With 北京 the warning names 北, the first character that does not fit, and
// U+0085 is reported by its decimal code, 133. The port may be empty or any integer that fits the
// edit, so -1 and 99999 pass, while a letter or a space inside it does not.
INSTANTIATE_TEST_SUITE_P(
    Table, Validation,
    ::testing::Values(
        ValidationCase{"emptyAddress", "", "3000", kAddressWarning},
        ValidationCase{"onlySpaces", "   ", "3000", kAddressWarning},
        // A filled field is told what is wrong with it, the first character that is.
        ValidationCase{"lineBreak", "10.0.0.1\n10.0.0.2", "3000", kLineBreakWarning},
        ValidationCase{"carriageReturn", "10.0.0.1\r", "3000", kLineBreakWarning},
        ValidationCase{"tab", "10.0.0.1\t", "3000",
                       QStringLiteral("O campo IP/Host Name tem uma tabulação, ") + kInvisible},
        ValidationCase{"otherControl", QStringLiteral("10.0.0.1\u0085"), "3000",
                       QStringLiteral("O campo IP/Host Name tem um caractere invisível (código 133), ") + kInvisible},
        ValidationCase{"notWindows1252", QStringLiteral("relógio-北京"), "3000", unwritable(QStringLiteral("北"))},
        ValidationCase{"afterAnAddress", QStringLiteral("127.0.0.1ő"), "3000", unwritable(QStringLiteral("ő"))},
        ValidationCase{"outsideTheBasicPlane", QStringLiteral("10.0.0.1\U0001F600"), "3000",
                       unwritable(QStringLiteral("\U0001F600"))},
        ValidationCase{"unwritableOnlyIsFilled", QStringLiteral("ő"), "3000", unwritable(QStringLiteral("ő"))},
        ValidationCase{"accentsFit", QStringLiteral("relógio.local"), "3000", ""},
        // Only characters at or below the space are blanks, as everywhere in the suite.
        ValidationCase{"noBreakSpaceIsText", QStringLiteral("\u00a0"), "3000", ""},
        ValidationCase{"emptyPortAccepted", "10.0.0.1", "", ""},
        ValidationCase{"portWithLetter", "10.0.0.1", "30a0", kPortWarning},
        ValidationCase{"portWithSpace", "10.0.0.1", "30 0", kPortWarning},
        ValidationCase{"negativePortAccepted", "10.0.0.1", "-1", ""},
        ValidationCase{"anyFiveDigitsAccepted", "10.0.0.1", "99999", ""},
        ValidationCase{"addressCheckedFirst", " ", "x", kAddressWarning}),
    CaseName());

// The argument 7 becomes 007 both in the edit and in the file name. The spaces around the address
// are written as they stand, the ó becomes the single byte f3, and 7510123 is cut to 75101 as it
// is typed.
TEST_F(ConfiguratorWindow, newFileIsCreatedWithItsThreeLines)
{
    open();
    EXPECT_EQ(line("txtNUMEQUIP")->text(), "007");
    EXPECT_EQ(line("txtIP")->text(), "");
    EXPECT_EQ(line("Edit1")->text(), "");
    EXPECT_FALSE(line("txtNUMEQUIP")->isEnabled());
    line("txtIP")->setText(QStringLiteral("  relógio.local ")); // typed keys are ASCII only in QTest
    type("Edit1", "7510123");                                   // the edit takes five characters
    click("cmdCONCLUIR");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(folder.read("Config007.ini"), "  rel\xf3gio.local \r\n007\r\n75101\r\n");
    EXPECT_FALSE(window->isVisible());
}

// The file is read with bare line feeds and written back with CR LF. An empty port still gets its
// line, so the file keeps three. The exact list of entries shows that saving leaves no work file
// behind.
TEST_F(ConfiguratorWindow, existingFileIsShownAndRewritten)
{
    folder.write("Config012.ini", "10.0.0.9\n012\n3000\n");
    open("12");
    EXPECT_EQ(line("txtIP")->text(), "10.0.0.9");
    EXPECT_EQ(line("txtNUMEQUIP")->text(), "012");
    EXPECT_EQ(line("Edit1")->text(), "3000");
    type("Edit1", "");
    click("cmdCONCLUIR");
    EXPECT_EQ(folder.read("Config012.ini"), "10.0.0.9\r\n012\r\n\r\n");
    EXPECT_EQ(folder.entries(), QStringList{"Config012.ini"});
}

TEST_F(ConfiguratorWindow, refusalKeepsTheWindowAndTheFile)
{
    folder.write("Config007.ini", "10.0.0.9\r\n007\r\n3000\r\n");
    open();
    line("txtIP")->setText("10.0.0.1\r\nmalicioso");
    click("cmdCONCLUIR");
    EXPECT_EQ(boxes.texts(), QStringList{kLineBreakWarning});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(line("txtIP")->text(), "10.0.0.1\r\nmalicioso");
    EXPECT_EQ(folder.read("Config007.ini"), "10.0.0.9\r\n007\r\n3000\r\n");
}

// A double click on "Concluir" is one click: the second waited while the
// first was handled, and is dropped rather than handled inside it.
TEST_F(ConfiguratorWindow, aDoubleClickConcludesOnce)
{
    open();
    // A blank address is refused, so the window stays open and a second handling would show up as
    // a second box. A valid one would close the window and hide the difference.
    type("txtIP", QStringLiteral("   "));
    queueClick(window->findChild<QPushButton *>("cmdCONCLUIR"));
    click("cmdCONCLUIR");
    // Gives a second click that is still queued its chance to arrive before the boxes are counted.
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{kAddressWarning});
}

TEST_F(ConfiguratorWindow, fecharLeavesTheFileUntouched)
{
    folder.write("Config007.ini", "10.0.0.9\r\n007\r\n3000\r\n");
    open();
    type("txtIP", "outro");
    click("cmdFECHAR");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(folder.read("Config007.ini"), "10.0.0.9\r\n007\r\n3000\r\n");
}

// A bad argument does not close the window, but leaves it without an equipment number. Concluding
// then fails with a box of its own, and no file appears under any name.
TEST_F(ConfiguratorWindow, argumentThatIsNotANumber)
{
    open("sete");
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("'sete' não é um número inteiro válido")});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(line("txtNUMEQUIP")->text(), "");
    type("txtIP", "10.0.0.1");
    click("cmdCONCLUIR");
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts()[1].startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(folder.entries().isEmpty());
}

TEST_F(ConfiguratorWindow, refusedSettingsFileIsSaidAndCanBeReplaced)
{
    // One character more than the 65536 that a line may hold.
    const QByteArray refused = QByteArray(65537, '1') + "\r\n007\r\n7510\r\n";
    folder.write("Config007.ini", refused);
    open();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].endsWith(
        QStringLiteral("não pode ser usado: a linha 1 (endereço) tem mais de 65.536 caracteres.")))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.boxes.value(0).first, dialogs::Kind::Error);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(line("txtIP")->text(), "");
    // The number comes from the argument, so it is there even though the file was refused, and
    // concluding can write a good file in its place.
    EXPECT_EQ(line("txtNUMEQUIP")->text(), "007");
    // Opening leaves the refused file as it was; it is replaced when the user concludes.
    EXPECT_EQ(folder.read("Config007.ini"), refused);
    type("txtIP", "10.0.0.1");
    type("Edit1", "7510");
    click("cmdCONCLUIR");
    EXPECT_EQ(folder.read("Config007.ini"), "10.0.0.1\r\n007\r\n7510\r\n");
}

TEST_F(ConfiguratorWindow, layoutAndCaptions)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Configurações do Equipamento"));
    EXPECT_EQ(window->size(), QSize(338, 237));
    EXPECT_EQ(window->findChild<QLabel *>("Label4")->text(), QStringLiteral("N° Equipamento"));
}

// The folder does not exist, and the program must end before that matters.
TEST(ConfiguratorProgram, withoutArgumentOnlyTheMessageBox)
{
    DialogRecorder boxes;
    EXPECT_EQ(runConKronodex({"ConKronodex"}, QStringLiteral("/nonexistent/")), 1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Número do equipamento não informado!")});
    // This looks at the whole process, so a window left open by an earlier test would fail it too.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// The limits of the edits are for typing: what the settings file holds shows and
// goes back whole.
TEST_F(ConfiguratorWindow, loadedValuesStayWholeAndOnlyTypingIsLimited)
{
    // 40006 characters, more than the 32767 that a QLineEdit holds by default, so the window has
    // to raise that limit for loaded text.
    const QByteArray longAddress = QByteArray(40000, 'a') + ".local";
    folder.write("Config007.ini", longAddress + "\r\n007\r\n1234567\r\n");
    open();
    EXPECT_EQ(line("Edit1")->text(), "1234567");
    EXPECT_EQ(line("txtIP")->text().size(), longAddress.size());
    click("cmdCONCLUIR");
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(folder.read("Config007.ini"), longAddress + "\r\n007\r\n1234567\r\n");

    // The first window was closed by concluding; this one loads the same file again, so the port
    // starts at seven characters.
    open();
    QTest::keyClick(line("Edit1"), Qt::Key_End);
    QTest::keyClicks(line("Edit1"), "8"); // no longer than it was
    EXPECT_EQ(line("Edit1")->text(), "1234567");
    // Selects the last character, 7, so that the 9 replaces it and 1234567 becomes 1234569.
    QTest::keyClick(line("Edit1"), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(line("Edit1"), "9"); // typed over a selection: the length stays
    EXPECT_EQ(line("Edit1")->text(), "1234569");
    // Leaves 123456, which is six characters and still over five, so the next key is refused.
    QTest::keyClick(line("Edit1"), Qt::Key_Backspace);
    QTest::keyClicks(line("Edit1"), "9"); // shortened, it may not grow back past five
    EXPECT_EQ(line("Edit1")->text(), "123456");
    type("Edit1", "7510123"); // typed anew: five characters
    EXPECT_EQ(line("Edit1")->text(), "75101");
}

// Enter in an edit presses nothing: the window has no default button.
TEST_F(ConfiguratorWindow, enterDoesNotConclude)
{
    open();
    EXPECT_FALSE(window->findChild<QPushButton *>("cmdCONCLUIR")->isDefault());
    // The address is valid, so if Enter did press the button, the file would be created and the
    // window closed. An empty one would be refused and prove nothing.
    line("txtIP")->setText(QStringLiteral("10.0.0.1"));
    QTest::keyClick(line("txtIP"), Qt::Key_Return);
    EXPECT_FALSE(folder.exists("Config007.ini"));
    EXPECT_TRUE(window->isVisible());
}
