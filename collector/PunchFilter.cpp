#include "collector/PunchFilter.h"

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
constexpr qsizetype kTypePosition = 9;  // 0-based: the 10th character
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
        if (m_column > 0)
            endLine(); // a last line without its ending
        flush();
    }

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
            if (m_decision == Decision::Keep)
                write(m_head.data(), qsizetype(m_head.size()));
            m_head.clear();
        }
        if (m_decision == Decision::Keep)
            write(from, to - from);
        m_column += to - from;
    }

    void endLine()
    {
        if (m_decision == Decision::Keep) {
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
            m_out.write(from, to - from);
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
            m_out.write(m_pending.data(), qsizetype(m_pending.size()) - 1);
            m_pending.erase(m_pending.begin(), m_pending.end() - 1);
        }
    }

    void flush()
    {
        m_out.write(m_pending.data(), qsizetype(m_pending.size()));
        m_pending.clear();
    }

    AtomicFileWriter &m_out;
    std::vector<char> m_pending;
    std::vector<char> m_head; // the first characters of a line not yet decided
    qsizetype m_column = 0;
    Decision m_decision = Decision::Undecided;
};

} // namespace

void FiltrarBatidas(const QString &folder) { FiltrarBatidas(folder, kMapWindow); }

void FiltrarBatidas(const QString &folder, qint64 mapWindow)
{
    const QString path = folder + hostfiles::name(hostfiles::kMarkings);
    if (!isRegularFile(path))
        return;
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
}
