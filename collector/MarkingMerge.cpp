#include "collector/MarkingMerge.h"

#include "collector/MarkingLine.h"
#include "shared/Errors.h"
#include "shared/TextFile.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype kChunk = kMarkingReadSize; // of the output, gathered before a write

// Memory left as the system gives it: filling a megabyte with zeros costs more
// than reading a small file, and a hand-over opens a few dozen.
class Buffer {
public:
    explicit Buffer(qsizetype size) : m_data(std::make_unique_for_overwrite<char[]>(std::size_t(size))) {}
    char *data() const { return m_data.get(); }
    char &operator[](std::size_t at) const { return m_data[at]; }

private:
    std::unique_ptr<char[]> m_data;
};

// The marking lines of one file, one at a time, without their line ends.
class MarkingReader {
public:
    explicit MarkingReader(const QString &path, qsizetype readSize = kMarkingReadSize)
        : m_file(path), m_readSize(readSize), m_buffer(m_readSize + markingline::kLongestMarking + 1)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw IoError::of(IoError::Action::Open, m_file);
    }

    // The next marking line; false at the end.
    bool next()
    {
        for (;;) {
            const char *const begin = m_buffer.data() + m_at;
            const char *const end = m_buffer.data() + m_size;
            const auto *newline = static_cast<const char *>(std::memchr(begin, '\n', std::size_t(end - begin)));
            if (!newline) {
                if (m_atEnd)
                    return lastLine(begin, end);
                refill();
                continue;
            }
            m_at = newline + 1 - m_buffer.data();
            if (m_skipping) { // the rest of a line too long to be a marking
                m_skipping = false;
                m_firstLine = false;
                continue;
            }
            QByteArrayView line(begin, newline - begin);
            if (line.endsWith('\r'))
                line.chop(1);
            if (std::exchange(m_firstLine, false))
                m_layoutLength = markingline::markingLengthOfHeader(line);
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
        m_at = m_size;
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_skipping || line.isEmpty() || !markingline::isWholeUnendedMarking(line, m_markingLength, m_layoutLength))
            return false;
        m_line = line;
        return true;
    }

    // Keeps the unfinished line and reads on; a line longer than any marking is skipped.
    void refill()
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_at, std::size_t(m_size - m_at));
        m_size -= m_at;
        m_at = 0;
        if (m_size > markingline::kLongestMarking + 1) { // the longest marking and its CR
            m_size = 0;
            m_skipping = true;
        }
        const qint64 got = m_file.read(m_buffer.data() + m_size, m_readSize);
        if (got < 0)
            throw IoError::of(IoError::Action::Read, m_file);
        m_size += qsizetype(got);
        m_atEnd = got == 0;
    }

    QFile m_file;
    qsizetype m_readSize;
    Buffer m_buffer; // one read, after what is left of a line
    qsizetype m_size = 0;
    qsizetype m_at = 0;
    bool m_atEnd = false;
    bool m_skipping = false;
    QByteArrayView m_line;
    qsizetype m_markingLength = 0; // of the last marking line
    bool m_firstLine = true;
    qsizetype m_layoutLength = 0; // a marking's, in the layout the file's header tells; 0: none told
};

// Lines gathered into large writes.
class Output {
public:
    explicit Output(AtomicFileWriter &out) : m_out(out), m_buffer(kChunk + markingline::kLongestMarking + 2) {}
    void line(QByteArrayView line)
    {
        std::memcpy(m_buffer.data() + m_used, line.data(), std::size_t(line.size()));
        m_used += line.size();
        m_buffer[std::size_t(m_used++)] = '\r';
        m_buffer[std::size_t(m_used++)] = '\n';
        if (m_used >= kChunk)
            flush();
    }
    void flush()
    {
        m_out.write(m_buffer.data(), m_used);
        m_used = 0;
    }

private:
    AtomicFileWriter &m_out;
    Buffer m_buffer;
    qsizetype m_used = 0;
};

// The lines handed over with one NSR: usually one, held without an allocation
// each. A clock that gives many markings one NSR numbers them wrongly: past
// kHeld of them, the rest come as they are, repeats and all, in bounded time
// and memory.
class Group {
public:
    static constexpr std::size_t kHeld = 256;
    void clear() { m_size = 0; }
    bool contains(QByteArrayView line) const
    {
        for (std::size_t at = 0; at < m_size; ++at)
            if (QByteArrayView(m_lines[at].data(), qsizetype(m_lines[at].size())) == line)
                return true;
        return false;
    }
    void add(QByteArrayView line)
    {
        if (m_size == kHeld)
            return;
        if (m_size == m_lines.size())
            m_lines.emplace_back();
        m_lines[m_size++].assign(line.data(), std::size_t(line.size()));
    }

private:
    std::vector<std::string> m_lines;
    std::size_t m_size = 0;
};

struct Head {
    std::unique_ptr<MarkingReader> reader;
    qint64 nsr = -1;
    bool done = false;
};

class Merge {
public:
    Merge(const MarkingSources &sources, Output &out, Output *delivered, qint64 forgetBelow)
        : m_earlierCount(sources.earlierCount), m_out(out), m_deliveredOut(delivered), m_forgetBelow(forgetBelow)
    {
        for (qsizetype index = 0; index < sources.files.size(); ++index) {
            m_heads.push_back(Head{std::make_unique<MarkingReader>(sources.files[index], sources.readSize)});
            advance(m_heads.back(), index);
        }
        if (!sources.delivered.isEmpty()) {
            m_delivered.reader = std::make_unique<MarkingReader>(sources.delivered, sources.readSize);
            advance(m_delivered, kDelivered);
        }
    }

    MergedMarkings run()
    {
        for (;;) {
            const qsizetype next = leastHead();
            if (next < 0)
                break;
            Head &head = m_heads[std::size_t(next)];
            if (head.nsr != m_groupNsr)
                startGroup(head.nsr);
            const QByteArrayView line = head.reader->line();
            if (!m_group.contains(line)) {
                write(line, next);
                if (m_deliveredOut)
                    m_deliveredOut->line(line);
                m_group.add(line);
            }
            advance(head, next);
        }
        passDeliveredBelow(std::numeric_limits<qint64>::max());
        return m_result;
    }

private:
    static constexpr qsizetype kDelivered = -1;

    void write(QByteArrayView line, qsizetype source)
    {
        m_out.line(line);
        ++m_result.written;
        if (source < m_earlierCount)
            ++m_result.fromEarlier;
    }

    // To the file's next marking in NSR order. One without an NSR, or below
    // the file's last, tells nothing of what it repeats: it goes as it came,
    // at its place in its file, and costs no other marking its check. The
    // delivered list's own are dropped: at worst that marking comes again.
    void advance(Head &head, qsizetype source)
    {
        while (head.reader->next()) {
            const std::optional<qint64> nsr = markingline::nsrOf(head.reader->line());
            if (nsr && *nsr >= head.nsr) {
                head.nsr = *nsr;
                return;
            }
            if (source != kDelivered) {
                write(head.reader->line(), source);
                ++m_result.asTheyCame;
            }
        }
        head.done = true;
    }

    qsizetype leastHead() const
    {
        qsizetype least = -1;
        for (qsizetype index = 0; index < qsizetype(m_heads.size()); ++index)
            if (!m_heads[std::size_t(index)].done &&
                (least < 0 || m_heads[std::size_t(index)].nsr < m_heads[std::size_t(least)].nsr))
                least = index;
        return least;
    }

    // The lines of nsr handed over so far: the delivered ones first.
    void startGroup(qint64 nsr)
    {
        m_group.clear();
        m_groupNsr = nsr;
        passDeliveredBelow(nsr);
        while (m_delivered.reader && !m_delivered.done && m_delivered.nsr == nsr) {
            const QByteArrayView line = m_delivered.reader->line();
            m_group.add(line);
            keepDelivered(line, nsr);
            advance(m_delivered, kDelivered);
        }
    }

    void passDeliveredBelow(qint64 nsr)
    {
        while (m_delivered.reader && !m_delivered.done && m_delivered.nsr < nsr) {
            keepDelivered(m_delivered.reader->line(), m_delivered.nsr);
            advance(m_delivered, kDelivered);
        }
    }

    void keepDelivered(QByteArrayView line, qint64 nsr)
    {
        if (m_deliveredOut && nsr >= m_forgetBelow)
            m_deliveredOut->line(line);
    }

    qsizetype m_earlierCount;
    Output &m_out;
    Output *m_deliveredOut;
    qint64 m_forgetBelow;
    std::vector<Head> m_heads;
    Head m_delivered;
    qint64 m_groupNsr = -1;
    Group m_group; // the lines of m_groupNsr handed over
    MergedMarkings m_result;
};

} // namespace

MergedMarkings mergeMarkings(const MarkingSources &sources, AtomicFileWriter &out, AtomicFileWriter *deliveredOut,
                             qint64 forgetBelow)
{
    Output output(out);
    std::optional<Output> delivered;
    if (deliveredOut)
        delivered.emplace(*deliveredOut);
    const MergedMarkings result = Merge(sources, output, delivered ? &*delivered : nullptr, forgetBelow).run();
    output.flush();
    if (delivered)
        delivered->flush();
    return result;
}

std::optional<qint64> firstMarkingNsr(const QString &path)
{
    MarkingReader reader(path);
    if (!reader.next())
        return std::nullopt;
    return markingline::nsrOf(reader.line()).value_or(0);
}

std::optional<qint64> lastMarkingNsr(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError::of(IoError::Action::Open, file);
    constexpr qint64 kTail = 4096;
    if (!file.seek(std::max<qint64>(0, file.size() - kTail)))
        throw IoError::of(IoError::Action::Read, file);
    const QByteArray tail = file.read(kTail);
    if (file.error() != QFileDevice::NoError)
        throw IoError::of(IoError::Action::Read, file);
    // The last whole line whose 10th character is a "3", within the tail.
    QByteArrayList lines = tail.split('\n');
    lines.removeLast(); // after the last line end, or a line that may not be whole
    const qsizetype firstWhole = file.size() <= kTail ? 0 : 1; // the tail may start inside a line
    for (qsizetype at = lines.size() - 1; at >= firstWhole; --at) {
        QByteArray line = lines[at];
        if (line.endsWith('\r'))
            line.chop(1);
        if (markingline::isMarking(line))
            return markingline::nsrOf(line);
    }
    return std::nullopt;
}
