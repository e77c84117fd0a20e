#include "collector/MarkingMerge.h"

#include "collector/MarkingLine.h"
#include "shared/Errors.h"
#include "shared/TextFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qsizetype kChunk = 1 << 20;

// The marking lines of one file, one at a time, without their line ends.
class MarkingReader {
public:
    explicit MarkingReader(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw IoError::of(IoError::Action::Open, m_file);
    }

    // The next marking line; false at the end.
    bool next()
    {
        for (;;) {
            const char *const begin = m_buffer.constData() + m_at;
            const char *const end = m_buffer.constData() + m_buffer.size();
            const auto *newline = static_cast<const char *>(std::memchr(begin, '\n', std::size_t(end - begin)));
            if (!newline) {
                if (m_atEnd)
                    return lastLine(begin, end);
                refill();
                continue;
            }
            m_at = newline + 1 - m_buffer.constData();
            if (m_skipping) { // the rest of a line too long to be a marking
                m_skipping = false;
                continue;
            }
            QByteArrayView line(begin, newline - begin);
            if (line.endsWith('\r'))
                line.chop(1);
            if (markingline::isMarking(line) && line.size() <= markingline::kLongestMarking) {
                m_line = line;
                m_markingLength = line.size();
                return true;
            }
        }
    }

    QByteArrayView line() const { return m_line; }

private:
    bool lastLine(const char *begin, const char *end)
    {
        QByteArrayView line(begin, end - begin);
        m_at = m_buffer.size();
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_skipping || line.isEmpty() || !markingline::isWholeUnendedMarking(line, m_markingLength))
            return false;
        m_line = line;
        return true;
    }

    // Keeps the unfinished line and reads on; a line longer than any marking is skipped.
    void refill()
    {
        m_buffer.remove(0, m_at);
        m_at = 0;
        if (m_buffer.size() > markingline::kLongestMarking) {
            m_buffer.clear();
            m_skipping = true;
        }
        const qsizetype kept = m_buffer.size();
        m_buffer.resize(kept + kChunk);
        const qint64 got = m_file.read(m_buffer.data() + kept, kChunk);
        if (got < 0)
            throw IoError::of(IoError::Action::Read, m_file);
        m_buffer.resize(kept + qsizetype(got));
        m_atEnd = got == 0;
    }

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_atEnd = false;
    bool m_skipping = false;
    QByteArrayView m_line;
    qsizetype m_markingLength = 0;
};

// Lines gathered into large writes.
class Output {
public:
    explicit Output(AtomicFileWriter &out) : m_out(out) { m_buffer.reserve(kChunk + markingline::kLongestMarking); }
    ~Output() = default;
    void line(QByteArrayView line)
    {
        m_buffer.append(line.data(), line.size());
        m_buffer.append("\r\n", 2);
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void flush()
    {
        m_out.write(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
    }

private:
    AtomicFileWriter &m_out;
    QByteArray m_buffer;
};

struct NotInOrder {};

struct Head {
    std::unique_ptr<MarkingReader> reader;
    qint64 nsr = -1;
    bool done = false;
};

void advance(Head &head)
{
    if (!head.reader->next()) {
        head.done = true;
        return;
    }
    const std::optional<qint64> nsr = markingline::nsrOf(head.reader->line());
    if (!nsr || *nsr < head.nsr)
        throw NotInOrder{};
    head.nsr = *nsr;
}

MergedMarkings merged(const QStringList &sources, qsizetype firstCount, Output &out)
{
    std::vector<Head> heads;
    for (const QString &source : sources) {
        heads.push_back({std::make_unique<MarkingReader>(source)});
        advance(heads.back());
    }
    MergedMarkings result;
    qint64 groupNsr = -1;
    std::vector<QByteArray> group; // the lines written with groupNsr
    for (;;) {
        Head *least = nullptr;
        qsizetype leastIndex = 0;
        for (qsizetype index = 0; index < qsizetype(heads.size()); ++index)
            if (!heads[index].done && (!least || heads[index].nsr < least->nsr)) {
                least = &heads[index];
                leastIndex = index;
            }
        if (!least)
            return result;
        if (least->nsr != groupNsr) {
            group.clear();
            groupNsr = least->nsr;
        }
        const QByteArrayView line = least->reader->line();
        if (std::find(group.begin(), group.end(), line) == group.end()) {
            out.line(line);
            group.emplace_back(line.data(), line.size());
            ++result.written;
            if (leastIndex < firstCount)
                ++result.fromFirst;
        }
        advance(*least);
    }
}

MergedMarkings concatenated(const QStringList &sources, qsizetype firstCount, Output &out)
{
    MergedMarkings result;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        MarkingReader reader(sources[index]);
        while (reader.next()) {
            out.line(reader.line());
            ++result.written;
            if (index < firstCount)
                ++result.fromFirst;
        }
    }
    return result;
}

} // namespace

MergedMarkings mergeMarkings(const QStringList &sources, qsizetype firstCount, AtomicFileWriter &out)
{
    {
        Output output(out);
        try {
            const MergedMarkings result = merged(sources, firstCount, output);
            output.flush();
            return result;
        } catch (const NotInOrder &) {
        }
    }
    // What was written goes: the sources come again, as they are.
    out.truncate(0);
    Output output(out);
    const MergedMarkings result = concatenated(sources, firstCount, output);
    output.flush();
    return result;
}
