/*
 * Cuts the upstream's byte stream into heads and body runs with a state machine that keeps its
 * place between reads. expect() queues a method, feed() joins new bytes to the unfinished rest,
 * and takePieces() works through them, with startBody() choosing the state after each head. No
 * code here leaves the raw state. A method must be queued before its response is fed, because a
 * missing one is read as GET.
 */
#include "web/ProxyResponseStream.h"

#include "web/ProxyHeaderRewrite.h"

#include <optional>

namespace obre {

namespace {


// "HTTP/1.1 200 OK" gives 200; a second field that is not a three-character number gives no
// status.
std::optional<int> statusOf(const QByteArray &head)
{
    const QList<QByteArray> fields = head.left(head.indexOf("\r\n")).split(' ');
    if (fields.size() < 2 || fields[1].size() != 3)
        return std::nullopt;
    bool ok = false;
    const int status = fields[1].toInt(&ok);
    return ok ? std::optional(status) : std::nullopt;
}

// Repeated lengths count only if they agree: "5, 5" gives 5, while "5, 6" or an empty item gives
// none.
std::optional<qint64> contentLength(const QList<QByteArray> &values)
{
    std::optional<qint64> length;
    for (const QByteArray &value : values)
        for (const QByteArray &item : value.split(',')) {
            const QByteArray text = item.trimmed();
            // Eighteen digits always fit a qint64, so the conversion below cannot overflow.
            bool ok = !text.isEmpty() && text.size() <= 18;
            for (char c : text)
                ok = ok && c >= '0' && c <= '9';
            if (!ok || (length && *length != text.toLongLong()))
                return std::nullopt;
            length = text.toLongLong();
        }
    return length;
}

} // namespace

void ProxyResponseStream::expect(QByteArrayView method)
{
    m_methods.append(method.toByteArray().toUpper());
}

void ProxyResponseStream::pass(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_out.isEmpty() && m_out.last().kind == Kind::body)
        m_out.last().bytes += bytes;
    else
        m_out.append({Kind::body, false, std::move(bytes)});
}

void ProxyResponseStream::startBody(const QByteArray &head)
{
    const std::optional<int> status = statusOf(head);
    if (!status) {
        m_state = State::raw;
        return;
    }
    // Tested before the 1xx range, which would treat 101 as interim and search the switched
    // protocol's bytes for heads.
    if (*status == 101) {
        m_state = State::raw;
        return;
    }
    // Returns before a method is taken, so the final answer still finds its own: HEAD stays queued
    // through a 100 and is used up by the 200.
    if (*status >= 100 && *status < 200) {
        m_state = State::head; // an interim answer: the final one follows
        return;
    }
    const QByteArray method = m_methods.isEmpty() ? QByteArray("GET") : m_methods.takeFirst();
    // Such a response may still state a Content-Length; counting it would swallow the next head as
    // body.
    if (method == "HEAD" || *status == 204 || *status == 304) {
        m_state = State::head;
        return;
    }
    if (method == "CONNECT" && *status < 300) {
        m_state = State::raw;
        return;
    }
    // Looked at before Content-Length, which it overrides when both are present.
    const QList<QByteArray> encodings = ProxyHeaderRewrite::headerValues(head, "Transfer-Encoding");
    if (!encodings.isEmpty()) {
        // The last coding decides, across repeated headers too: "gzip, chunked" is read by chunks,
        // "chunked, gzip" goes raw.
        const QList<QByteArray> codings = encodings.join(',').split(',');
        m_state = codings.last().trimmed().toLower() == "chunked" ? State::chunkSize : State::raw;
        return;
    }
    const QList<QByteArray> lengths = ProxyHeaderRewrite::headerValues(head, "Content-Length");
    if (lengths.isEmpty()) {
        m_state = State::raw; // the body runs to the end of the connection
        return;
    }
    const std::optional<qint64> length = contentLength(lengths);
    if (!length) {
        m_state = State::raw;
        return;
    }
    m_remaining = *length;
    m_state = m_remaining > 0 ? State::body : State::head;
}

// On false the caller must check m_state: raw means the held bytes can go on now, otherwise more
// input is needed.
bool ProxyResponseStream::takeLine(QByteArray &line)
{
    const qsizetype end = m_pending.indexOf("\r\n", m_pos);
    if (end < 0) {
        if (m_pending.size() - m_pos > 4096)
            m_state = State::raw;
        return false;
    }
    line = m_pending.mid(m_pos, end + 2 - m_pos);
    m_pos = end + 2;
    return true;
}

QList<ProxyResponseStream::Piece> ProxyResponseStream::feed(const QByteArray &data)
{
    m_out.clear();
    // Most reads start with nothing pending: the read is taken as it is, not copied.
    if (m_pending.isEmpty())
        m_pending = data;
    else
        m_pending += data;
    // Pieces are taken from a read position and the bytes before it dropped once at the end:
    // a read holding many small chunks would otherwise move the rest of the buffer per chunk.
    m_pos = 0;
    takePieces();
    if (m_pos == m_pending.size())
        m_pending = QByteArray();
    else
        m_pending.remove(0, m_pos);
    m_pos = 0;
    return m_out;
}

// Every pass consumes bytes, changes state or returns, so the loop ends. A return leaves the bytes
// from m_pos on for the next feed.
void ProxyResponseStream::takePieces()
{
    while (m_pos < m_pending.size()) {
        const qsizetype available = m_pending.size() - m_pos;
        switch (m_state) {
        case State::raw:
            pass(m_pending.mid(m_pos));
            m_pos = m_pending.size();
            break;
        case State::head: {
            // Steps back three bytes because the blank line may be split between reads: after 100
            // scanned bytes the search resumes at 97.
            const qsizetype from = m_pos + std::max<qsizetype>(0, m_scanned - 3);
            const qsizetype end = m_pending.indexOf("\r\n\r\n", from);
            if (end < 0) {
                m_scanned = available;
                if (available > maxHeadBytes) {
                    m_out.append({Kind::oversizedHead, false, m_pending.mid(m_pos)});
                    m_pos = m_pending.size();
                    m_state = State::raw;
                    m_scanned = 0;
                }
                return;
            }
            const QByteArray head = m_pending.mid(m_pos, end + 4 - m_pos);
            m_pos = end + 4;
            m_scanned = 0;
            const std::optional<int> status = statusOf(head);
            // A head with an unreadable status also counts as final.
            m_out.append({Kind::head, !status || *status >= 200 || *status == 101, head});
            startBody(head);
            break;
        }
        case State::body:
        case State::chunkData: {
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, available));
            pass(m_pending.mid(m_pos, n));
            m_pos += n;
            m_remaining -= n;
            if (m_remaining == 0)
                m_state = m_state == State::body ? State::head : State::chunkDataEnd;
            break;
        }
        case State::chunkDataEnd:
            // The CR and LF may arrive in separate reads.
            if (available < 2)
                return;
            if (!QByteArrayView(m_pending).sliced(m_pos).startsWith("\r\n")) {
                m_state = State::raw;
                break;
            }
            pass(m_pending.mid(m_pos, 2));
            m_pos += 2;
            m_state = State::chunkSize;
            break;
        case State::chunkSize: {
            QByteArray line;
            if (!takeLine(line)) {
                if (m_state == State::raw)
                    break;
                return;
            }
            // Extensions are dropped for parsing only: "1a;x=y" gives 26 bytes, and the line
            // passes on whole.
            const QByteArray size = line.left(line.size() - 2).split(';').first().trimmed();
            bool ok = !size.isEmpty() && size.size() <= 15;
            const qint64 n = ok ? size.toLongLong(&ok, 16) : 0;
            // Passed before the size is judged, since takeLine has already moved past it and going
            // raw would lose it.
            pass(line);
            if (!ok || n < 0) {
                m_state = State::raw;
                break;
            }
            m_remaining = n;
            m_state = n > 0 ? State::chunkData : State::trailers;
            break;
        }
        case State::trailers: {
            QByteArray line;
            if (!takeLine(line)) {
                if (m_state == State::raw)
                    break;
                return;
            }
            pass(line);
            // The blank line ends the trailers, or directly follows the zero chunk when there are
            // none.
            if (line == "\r\n")
                m_state = State::head;
            break;
        }
        }
    }
}

QByteArray ProxyResponseStream::finish()
{
    // The count refers to bytes in m_pending, so it is reset along with them.
    m_scanned = 0;
    return std::exchange(m_pending, {});
}

} // namespace obre
