// libKronodex.so when memory runs out inside one of its functions: the call
// answers as a clock that did not answer, rather than throwing into a caller
// that cannot catch it, and the next call works as ever.
//
// This program replaces operator new for the whole process (the library's
// allocations included), which is why it is a test program of its own.

#include "dll1510/Kronodex.h"
#include "tests/support/CaseName.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Only the thread that asked for it runs out: Qt's and the test runner's own
// threads go on as ever.
thread_local bool t_outOfMemory = false;

void *allocate(std::size_t size)
{
    if (t_outOfMemory)
        return nullptr;
    return std::malloc(size ? size : 1);
}

} // namespace

void *operator new(std::size_t size)
{
    if (void *memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return ::operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { std::free(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { std::free(memory); }

namespace {

const char *const kPis = "12012345672";

// While it lives, every allocation of this thread fails.
class OutOfMemory {
public:
    OutOfMemory() { t_outOfMemory = true; }
    ~OutOfMemory() { t_outOfMemory = false; }
    OutOfMemory(const OutOfMemory &) = delete;
    OutOfMemory &operator=(const OutOfMemory &) = delete;
};

struct StarvedCall {
    const char *name;
    int (*call)(const char *port, const char *output);
    int noAnswer;   // with no memory
    int afterwards; // the same call again, with memory
};
KRONODEX_NAMED_CASE(StarvedCall)

class LibraryOutOfMemory : public ::testing::TestWithParam<StarvedCall> {};

} // namespace

TEST_P(LibraryOutOfMemory, answersNoAnswerAndTheNextCallWorks)
{
    TestFolder folder;
    Emulator clock(folder.file("clock"));
    const QByteArray port = clock.port();
    const QByteArray output = folder.file("batidas.txt").toLocal8Bit();
    ASSERT_EQ(cadastroFuncionario("127.0.0.1", port.constData(), "I", kPis, "Nome", "00000001"), 13);
    ASSERT_TRUE(clock.punch(kPis));

    int starved = 0;
    {
        const OutOfMemory noMemory;
        starved = GetParam().call(port.constData(), output.constData());
    }
    EXPECT_EQ(starved, GetParam().noAnswer);
    EXPECT_EQ(folder.entries(), QStringList{"clock"}); // nothing half-written
    EXPECT_EQ(GetParam().call(port.constData(), output.constData()), GetParam().afterwards);
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryOutOfMemory,
                         ::testing::Values(StarvedCall{"cadastroEmpresa",
                                                       [](const char *port, const char *) {
                                                           return cadastroEmpresa("127.0.0.1", port, "1",
                                                                                  "11222333000181", "", "Padaria",
                                                                                  "Rua");
                                                       },
                                                       14, 15},
                                           StarvedCall{"cadastroFuncionario",
                                                       [](const char *port, const char *) {
                                                           return cadastroFuncionario("127.0.0.1", port, "A", kPis,
                                                                                      "Nome Novo", "00000001");
                                                       },
                                                       11, 13},
                                           // The marking the starved call could not bring comes with the next.
                                           StarvedCall{"coletaMarcacao",
                                                       [](const char *port, const char *output) {
                                                           return coletaMarcacao("127.0.0.1", port, output, "N");
                                                       },
                                                       6, 7}),
                         CaseName());
