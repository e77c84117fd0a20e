// The hand-over's merge against a plain model of it: each file read as the
// filter reads it, then all of their lines sorted by NSR (a stable sort keeps
// the files' order and each file's own), a line dropped when its NSR already
// brought it or the delivered list holds it; and the files one after the
// other, as they are, when any of them is out of NSR order.

#include "collector/MarkingMerge.h"
#include "shared/TextFile.h"
#include "tests/support/PunchFilterModel.h"
#include "tests/support/TestFolder.h"

#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

QByteArrayList markingLines(const QByteArray &file)
{
    QByteArrayList lines = punchFilterModel(file).split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

std::optional<qint64> nsr(const QByteArray &line)
{
    bool ok = false;
    const QByteArray digits = line.left(9);
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return value;
}

bool inOrder(const QByteArrayList &lines)
{
    qint64 last = -1;
    for (const QByteArray &line : lines) {
        const std::optional<qint64> value = nsr(line);
        if (!value || *value < last)
            return false;
        last = *value;
    }
    return true;
}

QByteArray mergeModel(const QByteArrayList &files, const QByteArray &delivered)
{
    std::vector<QByteArrayList> read;
    for (const QByteArray &file : files)
        read.push_back(markingLines(file));
    const QByteArrayList had = markingLines(delivered);
    bool ordered = inOrder(had);
    for (const QByteArrayList &lines : read)
        ordered = ordered && inOrder(lines);
    QByteArray out;
    if (!ordered) {
        for (const QByteArrayList &lines : read)
            for (const QByteArray &line : lines)
                out += line + "\r\n";
        return out;
    }
    std::vector<std::tuple<qint64, std::size_t, qsizetype, QByteArray>> all;
    for (std::size_t file = 0; file < read.size(); ++file)
        for (qsizetype at = 0; at < read[file].size(); ++at)
            all.emplace_back(*nsr(read[file][at]), file, at, read[file][at]);
    std::sort(all.begin(), all.end());
    std::map<qint64, std::set<QByteArray>> seen;
    for (const QByteArray &line : had)
        seen[*nsr(line)].insert(line);
    for (const auto &[value, file, at, line] : all)
        if (seen[value].insert(line).second)
            out += line + "\r\n";
    return out;
}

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

TEST(MergeModel, randomSetAsideFilesMatchThePlainModel)
{
    for (quint32 seed = 1; seed <= 400; ++seed) {
        QRandomGenerator random(seed);
        TestFolder folder;
        QByteArrayList files;
        QStringList paths;
        const int count = random.bounded(1, 5);
        for (int file = 0; file < count; ++file) {
            files.append(randomFile(random, random.bounded(4) != 0));
            paths.append(folder.file(QStringLiteral("f%1").arg(file)));
            folder.write(QStringLiteral("f%1").arg(file), files.last());
        }
        QByteArray delivered;
        MarkingSources sources{paths, 0, {}};
        if (random.bounded(2)) {
            delivered = punchFilterModel(randomFile(random, true));
            folder.write("entregues", delivered);
            sources.delivered = folder.file("entregues");
        }
        AtomicFileWriter out(folder.file("saida"));
        mergeMarkings(sources, out, nullptr, 0);
        out.commit();
        ASSERT_EQ(folder.read("saida").toStdString(), mergeModel(files, delivered).toStdString()) << "seed " << seed;
    }
}
