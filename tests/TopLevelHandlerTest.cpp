/*
 * Checks that runHandler keeps exceptions from escaping, returns whether the work finished and
 * tells the user of a failure in Portuguese. Each test creates its DialogRecorder before running a
 * handler, then reads the boxes from it.
 */
#include "shared/Errors.h"
#include "shared/ui/TopLevelHandler.h"
#include "tests/support/DialogRecorder.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(TopLevelHandler, errorFromAClickShowsTheBoxAndTheWindowGoesOn)
{
    DialogRecorder recorder;
    QPushButton button("Falhar");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, [&] {
        // The exception has to be caught inside the slot, because Qt does not support throwing
        // through a signal's delivery.
        runHandler(&button, [&] {
            ++clicks;
            throw IoError(IoError::Action::Read, "fun_sai.txt", "disco com defeito");
        });
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // A second click proves the button still works after the first failure.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes[0].first, dialogs::Kind::Error);
    EXPECT_EQ(recorder.boxes[0].second,
              QStringLiteral("Não foi possível ler o arquivo 'fun_sai.txt': disco com defeito"));
}

TEST(TopLevelHandler, reportsWhetherTheWorkEnded)
{
    DialogRecorder recorder;
    EXPECT_TRUE(runHandler(nullptr, [] {}));
    // The successful run adds no box, so the list below holds one text, without "boom".
    EXPECT_FALSE(runHandler(nullptr, [] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Erro inesperado.")});
}

// No English of the C++ library's inside the box: its what() is for programmers.
TEST(TopLevelHandler, otherExceptionsAreToldInPortuguese)
{
    DialogRecorder recorder;
    runHandler(nullptr, [] { throw std::bad_alloc(); });
    // The error code supplies the reason; the "write" given with it stays out of the box.
    runHandler(nullptr, [] { throw std::system_error(ENOSPC, std::generic_category(), "write"); });
    // An int is no std::exception, so it has no what() or code to draw on and gets the general
    // text.
    runHandler(nullptr, [] { throw 42; });
    EXPECT_EQ(recorder.texts(), (QStringList{QStringLiteral("Não há memória suficiente; a operação foi interrompida."),
                                             QStringLiteral("Erro inesperado: não há espaço no disco."),
                                             QStringLiteral("Erro inesperado.")}));
}
