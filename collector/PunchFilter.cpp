#include "PunchFilter.h"

#include "Errors.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kChunk = 4 << 20;
constexpr qsizetype kTypePosition = 9; // 0-based: the 10th character
constexpr char kMarking = '3';

// Streams the lines of a file through the test on their 10th character, whatever
// their length: memory stays at two chunks however large the file or its lines.
class MarkingFilter {
public:
    explicit MarkingFilter(AtomicFileWriter &out) : m_out(out) { m_pending.reserve(kChunk); }

    void feed(const char *data, qsizetype size)
    {
        const char *const end = data + size;
        while (data < end) {
            const char *newline = static_cast<const char *>(std::memchr(data, '\n', std::size_t(end - data)));
            const char *stop = newline ? newline : end;
            consume(data, stop);
            if (!newline)
                return;
            endLine();
            data = newline + 1;
        }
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

void FiltrarBatidas(const QString &folder)
{
    const QString path = folder + QStringLiteral("batidas.txt");
    if (!QFile::exists(path))
        return;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw IoError(IoError::Action::Open, QDir::toNativeSeparators(path), in.errorString());
    AtomicFileWriter out(path, folder + QStringLiteral("batidas.tmp"));
    MarkingFilter filter(out);
    std::vector<char> chunk(kChunk);
    for (;;) {
        const qint64 got = in.read(chunk.data(), kChunk);
        if (got < 0)
            throw IoError(IoError::Action::Read, QDir::toNativeSeparators(path), in.errorString());
        if (got == 0)
            break;
        filter.feed(chunk.data(), got);
    }
    filter.finish();
    in.close();
    out.commit();
}
