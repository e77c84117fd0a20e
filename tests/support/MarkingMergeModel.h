#pragma once

#include "tests/support/PunchFilterModel.h"

#include <QByteArray>
#include <QByteArrayList>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

// What the hand-over's merge must do, written the plain way, to check the fast
// one against. Each file is read as punchFilterModel reads it. A line whose
// NSR (its first 9 characters) is digits and not below the NSR of the checked
// lines before it in its file is checked; any other goes as it came, at its
// place in its file. All lines are then sorted by the NSR of their file's last
// checked line (a stable sort keeps the files' order and each file's own),
// and a checked line is dropped when its NSR already brought it or the
// delivered list holds it (whose unchecked lines count for nothing). Past 256
// lines of one NSR, no more are remembered.
namespace mergemodel {

inline QByteArrayList markingLines(const QByteArray &file)
{
    QByteArrayList lines = punchFilterModel(file).split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

inline std::optional<qint64> nsr(const QByteArray &line)
{
    const QByteArray digits = line.left(9);
    if (digits.size() < 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

struct Line {
    qint64 nsr;   // of the last checked line of its file up to it
    bool checked; // against the lines of its NSR
    QByteArray text;
};

inline std::vector<Line> readLines(const QByteArray &file)
{
    std::vector<Line> lines;
    qint64 last = -1;
    for (const QByteArray &text : markingLines(file)) {
        const std::optional<qint64> value = nsr(text);
        const bool checked = value && *value >= last;
        if (checked)
            last = *value;
        lines.push_back({last, checked, text});
    }
    return lines;
}

struct Merged {
    QByteArray out;         // batidas.txt
    QByteArray delivered;   // the new list of what a host has had
    qint64 fromEarlier = 0; // lines written from the first earlierCount files
};

inline Merged merge(const QByteArrayList &files, const QByteArray &delivered, qint64 forgetBelow = 0,
                    qsizetype earlierCount = 0)
{
    constexpr std::size_t kHeld = 256;
    std::vector<std::tuple<qint64, std::size_t, std::size_t, Line>> all;
    for (std::size_t file = 0; file < std::size_t(files.size()); ++file) {
        const std::vector<Line> lines = readLines(files[qsizetype(file)]);
        for (std::size_t at = 0; at < lines.size(); ++at)
            all.emplace_back(lines[at].nsr, file, at, lines[at]);
    }
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    // What the merge holds of each NSR: its first 256 lines (a delivered line twice counts twice).
    struct Held {
        std::size_t count = 0;
        std::set<QByteArray> lines;
        void add(const QByteArray &line)
        {
            if (count < kHeld) {
                ++count;
                lines.insert(line);
            }
        }
    };
    std::map<qint64, Held> seen;
    // The new list: the delivered lines kept (before the written ones of their NSR), then what was written.
    std::vector<std::tuple<qint64, int, std::size_t, QByteArray>> list;
    for (const Line &line : readLines(delivered))
        if (line.checked) {
            seen[line.nsr].add(line.text);
            if (line.nsr >= forgetBelow)
                list.emplace_back(line.nsr, 0, list.size(), line.text);
        }
    Merged merged;
    for (const auto &[value, file, at, line] : all) {
        Held &held = seen[value];
        if (line.checked && held.lines.count(line.text))
            continue;
        merged.out += line.text + "\r\n";
        if (qsizetype(file) < earlierCount)
            ++merged.fromEarlier;
        if (line.checked) {
            held.add(line.text);
            list.emplace_back(value, 1, list.size(), line.text);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    for (const auto &entry : list)
        merged.delivered += std::get<3>(entry) + "\r\n";
    return merged;
}

} // namespace mergemodel
