// The emulated clock's store on its own: a backlog larger than one answer may
// carry is collected in whole-record parts, and nothing is skipped or repeated.

#include "kronodex/emulator/ClockStore.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace kronodex;

namespace {

// The AFD a collection streams, whole.
std::string streamed(const ClockStore &store, const ClockStore::Collection &collection)
{
    std::string afd;
    EXPECT_TRUE(store.stream(collection, [&](std::string_view bytes) {
        afd.append(bytes);
        return true;
    }));
    EXPECT_EQ(afd.size(), collection.size());
    return afd;
}

} // namespace

TEST(ClockStore, aBacklogLargerThanOneAnswerComesInWholeParts)
{
    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    ASSERT_EQ(store.registerEmployee('I', "12012345672", "Nome"), 13);
    ASSERT_EQ(store.punch("12012345672", std::nullopt, 20000), 0);

    std::uint64_t next = 1, parts = 0;
    while (const auto collection = store.collect(true, 200000)) {
        const std::string afd = streamed(store, *collection);
        ASSERT_LE(afd.size(), 200000u);
        std::size_t at = afd.find("\r\n") + 2; // after the header
        std::uint64_t markings = 0;
        for (std::size_t end; (end = afd.find("\r\n", at)) != std::string::npos; at = end + 2) {
            const std::string record = afd.substr(at, end - at);
            if (record.rfind("999999999", 0) == 0) { // the trailer counts this part's markings
                EXPECT_EQ(std::stoull(record.substr(18, 9)), markings) << record;
                break;
            }
            ASSERT_EQ(std::stoull(record.substr(0, 9)), next) << "records in order, none skipped";
            markings += record[9] == '3';
            ++next;
        }
        EXPECT_EQ(next - 1, collection->lastNsr);
        ASSERT_TRUE(store.confirm(collection->lastNsr));
        ++parts;
    }
    EXPECT_EQ(next - 1, store.recordCount());
    EXPECT_GT(parts, 2u);

    // "T" starts again from the first record.
    const auto all = store.collect(false, 1 << 30);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->lastNsr, store.recordCount());
}

// The type 1 header has its 232 characters with or without an employer.
TEST(ClockStore, theHeaderIsWholeWhateverTheEmployer)
{
    TestFolder folder;
    ClockStore store(folder.file("relogio").toStdString());
    ASSERT_EQ(store.registerEmployee('I', "12012345672", "Nome"), 13);
    const auto headerNow = [&] { return store.collect(false, 1 << 20)->header; };
    for (const afd::Employer &employer :
         {afd::Employer{"1", "11222333000181", "", "Padaria", "Rua A"}, afd::Employer{"2", "12345678909", "", "Ana", "Rua B"}}) {
        const std::string header = headerNow();
        EXPECT_EQ(header.size(), 232u + 2) << header;
        EXPECT_EQ(header.substr(header.size() - 2), "\r\n");
        ASSERT_EQ(store.registerEmployer(employer), 15);
    }
    EXPECT_EQ(headerNow().size(), 232u + 2);
}
