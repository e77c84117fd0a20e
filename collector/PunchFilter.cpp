#include "collector/PunchFilter.h"

#include "collector/MarkingLine.h"
#include "shared/Errors.h"
#include "shared/HostFiles.h"
#include "shared/TextFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kChunk = 4 << 20;
constexpr qint64 kMapWindow = 16 << 20; // large enough to be fast, small enough to stay out of the way
constexpr qsizetype kTypePosition = markingline::kTypePosition;
constexpr char kMarking = '3';
constexpr char kCrLf[] = "\r\n";

// Streams the lines of a file through the test on their 10th character, whatever
// their length: memory stays bounded however large the file or its lines.
class MarkingFilter {
public:
    // inputSize: the pending buffer is made once, no larger than the file needs.
    MarkingFilter(AtomicFileWriter &out, qint64 inputSize) : m_out(out)
    {
        m_pending.reserve(std::size_t(std::min<qint64>(2 * kChunk, inputSize + inputSize / 8 + 2)));
    }

    void feed(const char *data, qsizetype size)
    {
        const char *const end = data + size;
        if (m_column > 0) { // a line begun in an earlier chunk
            const char *newline = findNewline(data, end);
            consume(data, newline ? newline : end);
            if (!newline)
                return;
            endLine();
            data = newline + 1;
        }
        // Whole lines: consecutive kept CR LF lines are copied as one run.
        const char *runStart = data, *runEnd = data;
        for (const char *newline; data < end && (newline = findNewline(data, end)); data = newline + 1) {
            if (newline - data <= kTypePosition || data[kTypePosition] != kMarking)
                continue;
            const qsizetype length = (newline - data) - (newline[-1] == '\r' ? 1 : 0);
            if (length > markingline::kLongestMarking)
                continue;
            ++m_kept;
            m_keptLength = length;
            if (newline[-1] == '\r') {
                if (runEnd != data) {
                    append(runStart, runEnd);
                    runStart = data;
                }
                runEnd = newline + 1;
            } else { // an LF line gets its CR
                append(runStart, runEnd);
                append(data, newline);
                append(kCrLf, kCrLf + 2);
                runStart = runEnd = newline + 1;
            }
        }
        append(runStart, runEnd);
        if (data < end)
            consume(data, end); // a line that goes on in the next chunk
    }

    void finish()
    {
        if (m_column > 0 && m_decision == Decision::Keep) { // a last line without its ending
            if (markingline::isWholeUnendedMarking(unendedLine(), m_keptLength))
                endLine();
            else
                dropCurrentLine(); // cut off: no marking reaches the host half written
        }
        flush();
    }

    qint64 kept() const { return m_kept; }

private:
    enum class Decision { Undecided, Keep, Drop };

    void consume(const char *from, const char *to)
    {
        if (m_decision == Decision::Undecided) {
            const qsizetype have = qsizetype(m_head.size());
            if (have + (to - from) <= kTypePosition) {
                m_head.insert(m_head.end(), from, to);
                m_column += to - from;
                return;
            }
            const char type = from[kTypePosition - have];
            m_decision = type == kMarking ? Decision::Keep : Decision::Drop;
            if (m_decision == Decision::Keep) {
                m_lineStart = m_emitted + qint64(m_pending.size());
                write(m_head.data(), qsizetype(m_head.size()));
            }
            m_head.clear();
        }
        if (m_decision == Decision::Keep)
            write(from, to - from);
        m_column += to - from;
        if (to > from)
            m_lastByte = to[-1];
    }

    void endLine()
    {
        const qsizetype length = m_column - (m_lastByte == '\r' ? 1 : 0);
        if (m_decision == Decision::Keep && length > markingline::kLongestMarking) {
            dropCurrentLine();
            return;
        }
        if (m_decision == Decision::Keep) {
            ++m_kept;
            m_keptLength = length;
            if (m_pending.empty() || m_pending.back() != '\r')
                m_pending.push_back('\r'); // an LF line gets its CR; a CR LF line has it
            m_pending.push_back('\n');
            if (qsizetype(m_pending.size()) >= kChunk)
                flush();
        }
        m_head.clear();
        m_column = 0;
        m_decision = Decision::Undecided;
    }

    // The kept line being read, without a CR at its end; empty when it is too
    // long to be held (no marking is).
    QByteArrayView unendedLine() const
    {
        const qint64 at = m_lineStart - m_emitted;
        if (at < 0)
            return QByteArrayView();
        QByteArrayView line(m_pending.data() + at, qsizetype(m_pending.size()) - qsizetype(at));
        return line.endsWith('\r') ? line.chopped(1) : line;
    }

    void dropCurrentLine()
    {
        const qint64 keep = m_lineStart - m_emitted;
        if (keep >= 0) {
            m_pending.resize(std::size_t(keep));
        } else {
            m_out.truncate(m_lineStart);
            m_emitted = m_lineStart;
            m_pending.clear();
        }
        m_head.clear();
        m_column = 0;
        m_decision = Decision::Undecided;
    }

    static const char *findNewline(const char *from, const char *to)
    {
        return static_cast<const char *>(std::memchr(from, '\n', std::size_t(to - from)));
    }

    // Whole lines, from the fast path. A long run of kept lines (a file of
    // markings only is one run per window) goes out straight from the input,
    // never copied: memory stays at one window and one chunk.
    void append(const char *from, const char *to)
    {
        if (to - from >= kChunk) {
            flush();
            put(from, to - from);
            return;
        }
        m_pending.insert(m_pending.end(), from, to);
        if (qsizetype(m_pending.size()) >= kChunk)
            flush();
    }

    // Part of a line cut by the chunks.
    void write(const char *data, qsizetype size)
    {
        m_pending.insert(m_pending.end(), data, data + size);
        // Keep the last byte back: it may be the CR of this line's ending.
        if (qsizetype(m_pending.size()) > kChunk) {
            put(m_pending.data(), qsizetype(m_pending.size()) - 1);
            m_pending.erase(m_pending.begin(), m_pending.end() - 1);
        }
    }

    void flush()
    {
        put(m_pending.data(), qsizetype(m_pending.size()));
        m_pending.clear();
    }

    void put(const char *data, qsizetype size)
    {
        m_out.write(data, size);
        m_emitted += size;
    }

    AtomicFileWriter &m_out;
    std::vector<char> m_pending;
    std::vector<char> m_head; // the first characters of a line not yet decided
    qsizetype m_column = 0;
    char m_lastByte = 0;
    Decision m_decision = Decision::Undecided;
    qint64 m_emitted = 0;       // bytes gone to m_out
    qint64 m_lineStart = 0;     // where the kept line being read begins in the output
    qint64 m_kept = 0;          // marking lines kept
    qsizetype m_keptLength = 0; // the length of the last of them, without its line end
};

} // namespace

qint64 FiltrarBatidas(const QString &folder) { return FiltrarBatidas(folder, kMapWindow); }

qint64 FiltrarBatidas(const QString &folder, qint64 mapWindow)
{
    const QString path = folder + hostfiles::name(hostfiles::kMarkings);
    if (!isRegularFile(path))
        return 0;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw IoError::of(IoError::Action::Open, in);
    AtomicFileWriter out(path, folder + hostfiles::name(hostfiles::kMarkingsWork));
    const qint64 size = in.size();
    MarkingFilter filter(out, size);
    // Mapped a window at a time: no copy of the input, and no more of it in
    // memory than one window. Where mapping fails, plain reads do the rest.
    qint64 offset = 0;
    for (; mapWindow > 0 && offset < size; offset += mapWindow) {
        const qint64 length = std::min(mapWindow, size - offset);
        uchar *window = in.map(offset, length);
        if (!window)
            break;
        filter.feed(reinterpret_cast<const char *>(window), length);
        in.unmap(window);
    }
    if (offset < size) {
        if (!in.seek(offset))
            throw IoError::of(IoError::Action::Read, in);
        std::vector<char> chunk(kChunk);
        for (qint64 got; (got = in.read(chunk.data(), kChunk)) != 0;) {
            if (got < 0)
                throw IoError::of(IoError::Action::Read, in);
            filter.feed(chunk.data(), got);
        }
    }
    filter.finish();
    in.close();
    out.commit();
    return filter.kept();
}
