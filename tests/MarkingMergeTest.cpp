// The hand-over's merge against a plain model of it (tests/support/MarkingMergeModel.h).

#include "collector/MarkingMerge.h"
#include "shared/TextFile.h"
#include "tests/support/MarkingMergeModel.h"
#include "tests/support/TestFolder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// A file as a library or a killed run may leave it: markings mostly in NSR
// order, now and then one out of order or without an NSR, other records,
// lines of other lengths, CR LF or LF, a last line whole, cut or ended.
QByteArray randomFile(QRandomGenerator &random, bool mostlyInOrder)
{
    QByteArray file = "0000000001" + QByteArray(222, '0') + "\r\n";
    int at = random.bounded(6);
    const int count = random.bounded(8);
    for (int line = 0; line < count; ++line) {
        at += random.bounded(3);
        QByteArray marking = QByteArray::number(at).rightJustified(9, '0') + "3161220260800" + "12012345672" +
                             char('0' + random.bounded(3));
        const int kind = random.bounded(mostlyInOrder ? 40 : 8);
        if (kind == 0)
            marking.replace(0, 9, "ABCDEFGHI");
        else if (kind == 1)
            marking.replace(0, 9, QByteArray::number(random.bounded(6)).rightJustified(9, '0'));
        else if (kind == 2)
            marking += "x";
        else if (kind == 3)
            file += "000000000" + QByteArray::number(random.bounded(2, 9)) + "rest\r\n";
        file += marking + (random.bounded(4) ? "\r\n" : "\n");
    }
    switch (random.bounded(4)) {
    case 0:
        file.chop(file.endsWith("\r\n") ? 2 : 1); // the last line without its ending
        break;
    case 1:
        file.chop(random.bounded(1, 30)); // cut anywhere
        break;
    default: break;
    }
    return file;
}

} // namespace

// The merge's own files are written out without waiting for the disk: what
// is tried here is what they hold.
TEST(MergeModel, randomSetAsideFilesMatchThePlainModel)
{
    TestFolder folder;
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QRandomGenerator random(seed);
        QByteArrayList files;
        QStringList paths;
        const int count = random.bounded(1, 5);
        for (int file = 0; file < count; ++file) {
            files.append(randomFile(random, random.bounded(4) != 0));
            paths.append(folder.file(QStringLiteral("f%1").arg(file)));
            folder.write(QStringLiteral("f%1").arg(file), files.last());
        }
        QByteArray delivered;
        MarkingSources sources{paths, random.bounded(count + 1), {}};
        if (random.bounded(2)) {
            delivered = punchFilterModel(randomFile(random, random.bounded(4) != 0));
            folder.write("entregues", delivered);
            sources.delivered = folder.file("entregues");
        }
        const qint64 forgetBelow = random.bounded(12);
        AtomicFileWriter out(folder.file("saida")), list(folder.file("lista"));
        const MergedMarkings merged = mergeMarkings(sources, out, &list, forgetBelow);
        out.commit(AtomicFileWriter::Durability::Cached);
        list.commit(AtomicFileWriter::Durability::Cached);
        const mergemodel::Merged model = mergemodel::merge(files, delivered, forgetBelow, sources.earlierCount);
        ASSERT_EQ(folder.read("saida").toStdString(), model.out.toStdString()) << "seed " << seed;
        ASSERT_EQ(folder.read("lista").toStdString(), model.delivered.toStdString()) << "seed " << seed;
        ASSERT_EQ(merged.written, model.out.count('\n')) << "seed " << seed;
        ASSERT_EQ(merged.fromEarlier, model.fromEarlier) << "seed " << seed;
    }
}

// A line without an NSR, or a file out of NSR order, goes as it came: every
// other marking is still checked against what a host has had, and the list
// keeps all it knew.
TEST(MergeModel, anOddLineOrFileCostsOnlyItself)
{
    const auto marking = [](int nsr) {
        return QByteArray::number(nsr).rightJustified(9, '0') + "316122026080012012345672";
    };
    TestFolder folder;
    const QByteArray had = marking(2) + "\r\n" + marking(3) + "\r\n";
    folder.write("entregues", had);
    // Sent again after a lost confirmation, with one line without an NSR, and a file out of order.
    const QByteArray odd = "ABCDEFGHI316122026080012012345672";
    folder.write("f0", marking(2) + "\r\n" + odd + "\r\n" + marking(3) + "\r\n" + marking(4) + "\r\n");
    folder.write("f1", marking(6) + "\r\n" + marking(5) + "\r\n");
    folder.write("f2", marking(3) + "\r\n" + marking(4) + "\r\n" + marking(7) + "\r\n");
    AtomicFileWriter out(folder.file("saida")), list(folder.file("lista"));
    const MergedMarkings merged = mergeMarkings(
        {{folder.file("f0"), folder.file("f1"), folder.file("f2")}, 0, folder.file("entregues")}, out, &list, 0);
    out.commit(AtomicFileWriter::Durability::Cached);
    list.commit(AtomicFileWriter::Durability::Cached);
    EXPECT_EQ(folder.read("saida"),
              odd + "\r\n" + marking(4) + "\r\n" + marking(6) + "\r\n" + marking(5) + "\r\n" + marking(7) + "\r\n");
    EXPECT_EQ(merged.asTheyCame, 2);
    EXPECT_EQ(folder.read("lista"), had + marking(4) + "\r\n" + marking(6) + "\r\n" + marking(7) + "\r\n");
}
