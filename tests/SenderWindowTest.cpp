// The sender's window, offscreen, with a scripted clock.

#include "sender/SenderProgram.h"
#include "sender/uKronodex.h"
#include "tests/support/CaseName.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ExportLines.h"
#include "tests/support/QueuedClick.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The fixture runs the window against a temporary folder, a scripted clock, recorded pauses and
// recorded dialog boxes, so a test needs no device and no operator. A test writes the export files
// and sets the clock's codes, calls open(), clicks a button by its object name, then compares the
// list lines, the clock's calls and the files left in the folder. open() has to come before
// click(), messages() and idle(), because they all go through the window it creates.
class SenderWindow : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedClock clock;
    RecordedPauses pauses;
    DialogRecorder boxes;
    EquipmentSettings settings;
    // Declared last so that it is destroyed first: members go in reverse order, and the window
    // works on the settings, clock and pauses above it.
    std::unique_ptr<TfrmEnvia> window;

    void SetUp() override { folder.write("Config007.ini", "10.1.1.5\r\n007\r\n7510\r\n"); }

    // Calling it a second time builds a new window and then destroys the previous one, which a
    // test can use to go through startup again with another argument.
    void open(const QByteArray &argument = "7")
    {
        window = std::make_unique<TfrmEnvia>(settings, argument, folder.path(), clock, pauses.function());
        window->show();
        QApplication::processEvents(); // runs FormShow
    }
    // The lookup is by Qt object name, so renaming a button in the window gives null here, and the
    // helpers that use the result would fail on it.
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    // The click is delivered synchronously and the send runs inside it, so the tests can check
    // results as soon as this returns.
    void click(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    QStringList messages() const
    {
        QStringList lines;
        const auto *list = window->findChild<QListWidget *>("lst");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The expectations name the part that is still busy, while the returned value lets the
    // caller's own EXPECT_TRUE mark the line in the test that asked.
    bool idle() const
    {
        EXPECT_TRUE(button("cmdEMPRESA")->isEnabled());
        EXPECT_TRUE(button("cmdFUNCIONARIOS")->isEnabled());
        EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
        return button("cmdEMPRESA")->isEnabled() && button("cmdFUNCIONARIOS")->isEnabled() &&
               window->cursor().shape() == Qt::ArrowCursor;
    }
};

const QByteArray kPisA = "12012345672", kPisB = "12345678900", kPisC = "20012345673", kPisD = "17000000013";

} // namespace

TEST_F(SenderWindow, employeesAreSentExclusionsFirstAndAcceptedOnesRecorded)
{
    // Six lines but four calls: the short line and the one whose badge is all zeros are counted in
    // "Enviando 6" and not sent. The exclusion is last in the file and yet must be the first call.
    const QByteArray file = employeeLine("00000000000000000011", "Ana Paula", kPisA, "I") + "\r\n" +
                            employeeLine("22", "Bruno", kPisB, "I") + "\r\n" + "linha curta\r\n" +
                            employeeLine("33", "Jos\xe9", kPisC, "A") + "\r\n" +
                            employeeLine("00000000000000000000", "Zero", kPisD, "I") + "\r\n" +
                            employeeLine("44", "", "1700000001", "E") + "\r\n";
    folder.write("fun_sai.txt", file);
    // Codes are used up in call order. For an employee 13 means accepted, 3 gives "PIS inválido",
    // and 42, which has no text of its own, is shown as "Erro inesperado 42".
    clock.codes = {13, 13, 3, 42}; // the exclusion, then Ana, Bruno, José
    bool busyDuringCalls = true;
    // The clock runs this hook during its calls. The flag is and-ed with its old value, so one
    // call with an enabled button or the wrong cursor keeps it false to the end.
    clock.duringCall = [&] {
        busyDuringCalls = busyDuringCalls && !button("cmdEMPRESA")->isEnabled() &&
                          !button("cmdFUNCIONARIOS")->isEnabled() && window->cursor().shape() == Qt::WaitCursor;
    };
    open();
    click("cmdFUNCIONARIOS");

    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("Enviando funcionários..."), QStringLiteral("Enviando 6 funcionários..."),
                           QStringLiteral("Falha ao enviar funcionario... PIS inválido"),
                           QStringLiteral("Falha ao enviar funcionario... Erro inesperado 42"),
                           QStringLiteral("...concluído")}));
    // The calls show how fields are normalised: badge "00000000000000000011" becomes "00000011",
    // PIS "1700000001" is padded to "01700000001", and an empty name becomes "(sem nome)". The
    // Latin-1 byte in José passes through unchanged.
    EXPECT_EQ(clock.calls,
              (QList<QByteArrayList>{{"cadastroFuncionario", "10.1.1.5", "7510", "E", "01700000001", "(sem nome)",
                                      "00000044"},
                                     {"cadastroFuncionario", "10.1.1.5", "7510", "I", kPisA, "Ana Paula", "00000011"},
                                     {"cadastroFuncionario", "10.1.1.5", "7510", "I", kPisB, "Bruno", "00000022"},
                                     {"cadastroFuncionario", "10.1.1.5", "7510", "A", kPisC, "Jos\xe9", "00000033"}}));
    // One pause of 100 ms for each of the four calls; the two lines that are not sent add none.
    EXPECT_EQ(pauses.milliseconds, (QList<int>{100, 100, 100, 100}));
    // Only the PIS of the two calls answered with 13 are recorded, in the order they were sent.
    EXPECT_EQ(folder.read("envio_ok.txt"), "01700000001\r\n" + kPisA + "\r\n");
    EXPECT_TRUE(busyDuringCalls);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(boxes.boxes.isEmpty());

    clock.codes = {13, 13, 13, 13}; // a second send in the same run appends again
    click("cmdFUNCIONARIOS");
    // Start, count and end lines: the list is emptied for a new send, so the two failures of the
    // first one are gone.
    EXPECT_EQ(messages().size(), 3);
    // Two records from the first send plus four from the second. A PIS that is already in the file
    // is written again, not merged.
    EXPECT_EQ(folder.read("envio_ok.txt"),
              "01700000001\r\n" + kPisA + "\r\n01700000001\r\n" + kPisA + "\r\n" + kPisB + "\r\n" + kPisC + "\r\n");
}

TEST_F(SenderWindow, filesWithNothingToSend)
{
    open();
    // Written after open(), which shows that the export is read at the click and not at startup.
    folder.write("fun_sai.txt", "");
    click("cmdFUNCIONARIOS");
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Enviando funcionários..."),
                                       QStringLiteral("Enviando 0 funcionários..."), QStringLiteral("...concluído")}));
    // Lines too short to hold an employee still count towards the total, so the list says 2 while
    // the clock gets no call.
    folder.write("fun_sai.txt", "curta\nmais uma\n");
    click("cmdFUNCIONARIOS");
    EXPECT_EQ(messages().value(1), QStringLiteral("Enviando 2 funcionários..."));
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_EQ(folder.read("envio_ok.txt"), "");
}

TEST_F(SenderWindow, missingExportFilesAreListed)
{
    open();
    click("cmdFUNCIONARIOS");
    // The send ends at the missing file: there is no count line and no "...concluído" after it.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Enviando funcionários..."),
                                       QStringLiteral("O arquivo fun_sai.txt não foi encontrado")}));
    click("cmdEMPRESA");
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Enviando empresa..."),
                                       QStringLiteral("O arquivo emp_sai.txt não foi encontrado")}));
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_TRUE(idle());
}

TEST_F(SenderWindow, employerIsSentFromTheFirstLine)
{
    // The second line is a complete employer too, so a send that went past the first line would
    // show up as extra calls.
    folder.write("emp_sai.txt", employerLine('0', "11222333000181", "Padaria S\xe3o Jo\xe3o", "Rua A, 1") + "\r\n" +
                                    employerLine('1', "52998224725", "Outra", "Rua B") + "\r\n");
    // The employer call has its own meaning for the codes: 15 is success, 99 has no text and
    // leaves "Erro: " bare, and 13, which accepts an employee, is here "Relógio desconectado".
    clock.codes = {15, 99, 13};
    open();
    click("cmdEMPRESA");
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Enviando empresa..."), QStringLiteral("...concluído.")}));
    // The '0' at the start of the export line reaches the clock as "1", and the field after the
    // document number is sent empty.
    EXPECT_EQ(clock.calls.value(0), (QByteArrayList{"cadastroEmpresa", "10.1.1.5", "7510", "1", "11222333000181", "",
                                                    "Padaria S\xe3o Jo\xe3o", "Rua A, 1"}));
    click("cmdEMPRESA");
    EXPECT_EQ(messages().value(1), QStringLiteral("Erro: "));
    click("cmdEMPRESA");
    EXPECT_EQ(messages().value(1), QStringLiteral("Erro: Relógio desconectado"));
    EXPECT_EQ(clock.calls.size(), 3);
    EXPECT_EQ(pauses.milliseconds, (QList<int>{100, 100, 100}));
    EXPECT_TRUE(idle());
}

// Badges are converted one at a time as their turn comes, not checked beforehand. Ana is therefore
// sent and recorded before "1A" raises the error, and Carla after it is not sent.
TEST_F(SenderWindow, badgeThatIsNotANumberStopsTheSendAndTheWindowIsIdleAgain)
{
    folder.write("fun_sai.txt", employeeLine("1", "Ana", kPisA, "I") + "\r\n" +
                                    employeeLine("1A", "Bruno", kPisB, "I") + "\r\n" +
                                    employeeLine("3", "Carla", kPisC, "I") + "\r\n");
    // With no codes scripted, the calls are answered with this one, so the employees that reach
    // the clock are accepted.
    clock.fallbackCode = 13;
    open();
    click("cmdFUNCIONARIOS");
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("'1A' não é um número inteiro válido")});
    EXPECT_EQ(boxes.boxes.value(0).first, dialogs::Kind::Error);
    // No "...concluído" line, because the error left the send before its end.
    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("Enviando funcionários..."), QStringLiteral("Enviando 3 funcionários...")}));
    EXPECT_EQ(folder.read("envio_ok.txt"), kPisA + "\r\n");
    EXPECT_EQ(clock.calls.size(), 1);
    EXPECT_TRUE(idle());
    // The window goes on working.
    folder.write("fun_sai.txt", employeeLine("3", "Carla", kPisC, "I") + "\r\n");
    click("cmdFUNCIONARIOS");
    // Ana's record from the interrupted send is still there, and Carla's is appended after it.
    EXPECT_EQ(folder.read("envio_ok.txt"), kPisA + "\r\n" + kPisC + "\r\n");
}

TEST_F(SenderWindow, envioOkThatCannotBeAppendedIsAnError)
{
    folder.write("fun_sai.txt", employeeLine("1", "Ana", kPisA, "I") + "\r\n");
    // Startup creates envio_ok.txt, so the removal has to come after this call to leave the send
    // without its file.
    open();
    QFile::remove(folder.file("envio_ok.txt")); // the host took it away mid-run
    click("cmdFUNCIONARIOS");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("envio_ok.txt")));
    // The failure comes before the first call, so no employee can be registered on the clock
    // without a record of it.
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_TRUE(idle());
}

TEST_F(SenderWindow, startEmptiesEnvioOkAndReadsTheSettings)
{
    folder.write("envio_ok.txt", "old\r\n");
    // The two empty lines show which values come from the file: the address is read as empty,
    // while the equipment number is still "012" because it comes from the argument.
    folder.write("Config012.ini", "\r\n\r\n3001\r\n");
    // The argument is read as a number and padded again to three digits: "0012" is 12, which gives
    // "012" and Config012.ini.
    open("0012");
    EXPECT_EQ(folder.read("envio_ok.txt"), "");
    EXPECT_EQ(settings.ArquivoConfig, QStringLiteral("Config012.ini"));
    EXPECT_EQ(settings.NumEquip, "012");
    EXPECT_EQ(settings.IP, "");
    EXPECT_EQ(settings.Porta, "3001");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Envio de Dados"));
    EXPECT_EQ(window->size(), QSize(389, 195));
}

TEST_F(SenderWindow, missingSettingsFileEndsTheProgram)
{
    folder.write("envio_ok.txt", "old\r\n");
    // SetUp writes only Config007.ini, so the Config005.ini that "5" leads to does not exist.
    open("5");
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Arquivo de configurações não encontrado")});
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->startupFailed());
    // The old record is emptied even though startup fails on the settings.
    EXPECT_EQ(folder.read("envio_ok.txt"), "");
}

TEST_F(SenderWindow, refusedSettingsFileEndsTheProgram)
{
    // The length must be given because the text holds a NUL, where a plain literal would end. 22
    // bytes are 11 for the first line, 2 for CR LF, 3 for "007", 2 for CR LF and 4 for "7510"; the
    // last line break is left out.
    folder.write("Config007.ini", QByteArray("10.1.1.5\0.9\r\n007\r\n7510\r\n", 22));
    open();
    // An assertion, not an expectation, because the next check indexes the first text and must not
    // run on an empty list.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].endsWith(
        QStringLiteral("não pode ser usado: a linha 1 (endereço) tem um caractere de controle (código 0).")))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(boxes.boxes.value(0).first, dialogs::Kind::Error);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->startupFailed());
    EXPECT_TRUE(clock.calls.isEmpty());
}

TEST_F(SenderWindow, argumentThatIsNotANumber)
{
    folder.write("envio_ok.txt", "old\r\n");
    open("7a");
    // Two boxes: the failed conversion is reported first, and then startup ends with the same
    // message as for a missing settings file.
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("'7a' não é um número inteiro válido"),
                                          QStringLiteral("Arquivo de configurações não encontrado")}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(folder.read("envio_ok.txt"), "old\r\n"); // nothing after the failed step ran
}

// One row of the table below: the bytes of fun_sai.txt, the count line the list must show and the
// number of clock calls. countLine and calls differ when lines are counted but too short to send.
struct BadInputCase {
    const char *name;
    QByteArray file;
    QString countLine;
    int calls;
};

KRONODEX_NAMED_CASE(BadInputCase)

class SenderBadInput : public SenderWindow, public ::testing::WithParamInterface<BadInputCase> {};

// Whatever the bytes, the send must reach its last line without a dialog box and leave the window
// idle.
TEST_P(SenderBadInput, endsNormallyWithTheFullCount)
{
    folder.write("fun_sai.txt", GetParam().file);
    clock.fallbackCode = 13;
    open();
    click("cmdFUNCIONARIOS");
    EXPECT_EQ(messages().value(1), GetParam().countLine);
    EXPECT_EQ(messages().last(), QStringLiteral("...concluído"));
    EXPECT_EQ(clock.calls.size(), GetParam().calls);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(idle());
}

// Builds about 18 MB of 16-character lines, each too short to be an employee, so the case measures
// reading and counting without a single clock call.
static QByteArray millionShortLines()
{
    QByteArray file;
    for (int i = 0; i < 1000000; ++i)
        file += "0000000001 curta\r\n";
    return file;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SenderBadInput,
    ::testing::Values(
        // NUL bytes are bytes like any other; a lone CR ends a line, as LF and CR LF do.
        BadInputCase{"nulAndCrOnly",
                     employeeLine("1", QByteArray("Jo\0\0o", 4), kPisA, "I") + "\r" +
                         employeeLine("2", "Bruno", kPisB, "I") + "\r" + employeeLine("3", "Caio", kPisA, "A") + "\n",
                     QStringLiteral("Enviando 3 funcionários..."), 3},
        BadInputCase{"lineOfMegabytes", employeeLine("1", "Ana", kPisA, "I") + QByteArray(3 << 20, 'x') + "\r\n",
                     QStringLiteral("Enviando 1 funcionários..."), 1},
        BadInputCase{"unprintableBytes", employeeLine("1", "\x81\x8d\x7f\x1b", kPisA, "I") + "\r\n",
                     QStringLiteral("Enviando 1 funcionários..."), 1},
        BadInputCase{"millionLines", millionShortLines(), QStringLiteral("Enviando 1000000 funcionários..."), 0}),
    CaseName());

TEST(SenderProgram, withoutArgumentOnlyTheMessageBox)
{
    DialogRecorder boxes;
    ScriptedClock clock;
    // A missing argument and an empty one are treated alike: each run shows one box and returns 1,
    // hence the two texts below.
    for (const QStringList &arguments : {QStringList{"EnvKronodex"}, QStringList{"EnvKronodex", ""}}) {
        EXPECT_EQ(runEnvKronodex(arguments, QStringLiteral("/nonexistent/"), clock, [](int) {}), 1);
    }
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Número do equipamento não informado!"),
                                          QStringLiteral("Número do equipamento não informado!")}));
    EXPECT_EQ(boxes.boxes.value(0).first, dialogs::Kind::Message);
    // The program must return without leaving a window behind.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(SenderProgram, runsUntilTheOperatorCloses)
{
    TestFolder folder;
    // The port line is empty, and the program still starts.
    folder.write("Config007.ini", "127.0.0.1\r\n007\r\n\r\n");
    DialogRecorder boxes;
    ScriptedClock clock;
    // runEnvKronodex does not return until the window is closed, so the click is queued beforehand
    // and is delivered once events are processed inside that call.
    QTimer::singleShot(0, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *close = widget->findChild<QPushButton *>("cmdFECHAR"))
                QTest::mouseClick(close, Qt::LeftButton);
    });
    EXPECT_EQ(runEnvKronodex({"EnvKronodex", "7"}, folder.path(), clock, [](int) {}), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(folder.exists("envio_ok.txt"));
}

// A folder under an export's or the settings file's name is no file: it is
// missing, as the host's platform sees it.
TEST_F(SenderWindow, foldersNamedLikeTheFilesCountAsMissing)
{
    // Asserted because if the folder were not created, the file would simply be missing and the
    // test would pass without trying its case.
    ASSERT_TRUE(QDir(folder.path()).mkdir("fun_sai.txt"));
    ASSERT_TRUE(QDir(folder.path()).mkdir("emp_sai.txt"));
    open();
    click("cmdFUNCIONARIOS");
    EXPECT_EQ(messages().value(1), QStringLiteral("O arquivo fun_sai.txt não foi encontrado"));
    click("cmdEMPRESA");
    EXPECT_EQ(messages().value(1), QStringLiteral("O arquivo emp_sai.txt não foi encontrado"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(clock.calls.isEmpty());

    ASSERT_TRUE(QDir(folder.path()).mkdir("Config005.ini"));
    // A second window is built here, since the settings file is looked for at startup.
    open("5");
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Arquivo de configurações não encontrado")});
    EXPECT_TRUE(window->startupFailed());
}

// Clicks made while a send holds the thread (the operator is impatient) are
// stale when it ends: they are dropped, not replayed as a second send, and a
// click on "Fechar" among them does not close the window either.
TEST_F(SenderWindow, clicksMadeDuringASendAreDropped)
{
    folder.write("fun_sai.txt",
                 employeeLine("11", "Ana", kPisA, "I") + "\r\n" + employeeLine("22", "Bruno", kPisB, "I") + "\r\n");
    // Gives a replayed click on "cmdEMPRESA" something to send, so it would show as an extra call;
    // the last click of the test uses it too.
    folder.write("emp_sai.txt", employerLine('0', "11222333000181", "Empresa", "Rua A, 1") + "\r\n");
    clock.fallbackCode = 13;
    open();
    bool disabledDuringCalls = true;
    clock.duringCall = [&] {
        disabledDuringCalls = disabledDuringCalls && !button("cmdEMPRESA")->isEnabled() &&
                              !button("cmdFUNCIONARIOS")->isEnabled();
        // Once more than one call is recorded, no further clicks are queued; the check above still
        // runs for later calls.
        if (clock.calls.size() > 1)
            return;
        // A repeated send, a different send and a close: each would leave its own trace in the
        // checks after the send.
        for (const char *name : {"cmdFUNCIONARIOS", "cmdFUNCIONARIOS", "cmdEMPRESA", "cmdFECHAR"})
            queueClick(button(name));
    };
    click("cmdFUNCIONARIOS");
    // Delivers whatever is still queued, so a click that was kept instead of dropped would act
    // now, before the checks. A replayed employee send would raise the 2 calls to 4.
    QApplication::processEvents();

    EXPECT_EQ(clock.calls.size(), 2); // one call per employee, once
    EXPECT_EQ(folder.read("envio_ok.txt"), kPisA + "\r\n" + kPisB + "\r\n");
    EXPECT_TRUE(disabledDuringCalls);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(idle());

    EXPECT_TRUE(button("cmdFUNCIONARIOS")->hasFocus()); // not "Fechar", which took it during the send

    click("cmdEMPRESA"); // after the send, a click works as ever
    ASSERT_EQ(clock.calls.size(), 3);
    EXPECT_EQ(clock.calls.last().first(), "cadastroEmpresa");
}

// A line wider than the list is shown whole, with a scroll bar to reach its
// end; the list keeps its place and size.
TEST_F(SenderWindow, aLongLineIsReadableWhole)
{
    folder.write("fun_sai.txt", employeeLine("22", "Bruno", kPisB, "I") + "\r\n");
    // The largest 32-bit int has no text of its own, so its ten digits are written out and make
    // the failure line long.
    clock.codes = {2147483647};
    open();
    const auto *list = window->findChild<QListWidget *>("lst");
    // Taken before the send, so that the last check can tell whether the long line or its scroll
    // bar moved or resized the list.
    const QRect geometry = list->geometry();
    click("cmdFUNCIONARIOS");
    // Lets the list lay out its new lines before widths and the scroll bar are checked.
    QApplication::processEvents();
    // Index 2 comes after the start and count lines.
    const QListWidgetItem *longest = list->item(2);
    ASSERT_EQ(longest->text(), QStringLiteral("Falha ao enviar funcionario... Erro inesperado 2147483647"));
    const int textWidth = list->fontMetrics().horizontalAdvance(longest->text());
    ASSERT_GT(textWidth, list->viewport()->width()); // the case: wider than the list
    // The item itself must be as wide as its text, or scrolling to the end would still not show
    // all of it.
    EXPECT_GE(list->visualItemRect(longest).width(), textWidth);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->geometry(), geometry);
}
