#include "web/ProxyRequestStream.h"

#include "web/ProxyHeaderRewrite.h"

#include <QByteArrayView>

#include <optional>

namespace obre {

namespace {


std::optional<qint64> decimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

void ProxyRequestStream::startBody(const QByteArray &head)
{
    const QList<QByteArray> encodings = ProxyHeaderRewrite::headerValues(head, "Transfer-Encoding");
    const QList<QByteArray> lengths = ProxyHeaderRewrite::headerValues(head, "Content-Length");
    if (!encodings.isEmpty()) {
        // Both, or a coding other than chunked last, leave the length to interpretation.
        const QList<QByteArray> codings = encodings.join(',').split(',');
        if (!lengths.isEmpty() || codings.last().trimmed().toLower() != "chunked") {
            m_error = Error::ambiguousLength;
            return;
        }
        m_state = State::chunkSize;
        return;
    }
    if (lengths.isEmpty()) {
        m_state = State::head;
        return;
    }
    std::optional<qint64> length;
    for (const QByteArray &value : lengths)
        for (const QByteArray &item : value.split(',')) {
            const std::optional<qint64> n = decimal(item.trimmed());
            if (!n || (length && *length != *n)) {
                m_error = Error::ambiguousLength;
                return;
            }
            length = n;
        }
    m_remaining = *length;
    m_state = m_remaining > 0 ? State::body : State::head;
}

qsizetype ProxyRequestStream::nextLineEnd()
{
    const char *bytes = m_pending.constData();
    const qsizetype size = m_pending.size();
    for (qsizetype i = m_scanned; i < size; ++i) {
        if (bytes[i] == '\n') {
            m_error = Error::bareLineBreak;
            return -1;
        }
        if (bytes[i] != '\r')
            continue;
        if (i + 1 == size) { // its LF may be in the next piece
            m_scanned = i;
            return -1;
        }
        if (bytes[i + 1] != '\n') {
            m_error = Error::bareLineBreak;
            return -1;
        }
        m_scanned = i + 2;
        return i + 2;
    }
    m_scanned = size;
    return -1;
}

bool ProxyRequestStream::takeLine(QByteArray &line)
{
    const qsizetype end = nextLineEnd();
    if (end < 0) {
        if (m_error == Error::none && m_pending.size() > 4096)
            m_error = Error::ambiguousLength;
        return false;
    }
    line = m_pending.left(end);
    m_pending.remove(0, end);
    m_scanned = 0;
    return true;
}

QList<ProxyRequestStream::Piece> ProxyRequestStream::feed(const QByteArray &data)
{
    m_out.clear();
    if (m_error != Error::none)
        return {};
    m_pending += data;
    const auto passBody = [this](QByteArray bytes) {
        if (bytes.isEmpty())
            return;
        if (!m_out.isEmpty() && !m_out.last().isHead)
            m_out.last().bytes += bytes;
        else
            m_out.append({false, std::move(bytes)});
    };
    while (m_error == Error::none && !m_pending.isEmpty()) {
        switch (m_state) {
        case State::raw:
            passBody(std::exchange(m_pending, {}));
            break;
        case State::head: {
            // The head ends with the first CR LF CR LF; every line break before it is a CR LF.
            qsizetype end = -1;
            for (qsizetype lineEnd; (lineEnd = nextLineEnd()) >= 0;)
                if (lineEnd >= 4 && m_pending[lineEnd - 4] == '\r' && m_pending[lineEnd - 3] == '\n') {
                    end = lineEnd;
                    break;
                }
            if (end < 0) {
                if (m_error == Error::none && m_pending.size() > maxHeadBytes)
                    m_error = Error::headTooLarge;
                return m_error == Error::none ? m_out : QList<Piece>{};
            }
            const QByteArray head = m_pending.left(end);
            m_pending.remove(0, end);
            m_scanned = 0;
            startBody(head);
            if (m_error != Error::none)
                return {};
            m_out.append({true, head});
            // What follows a WebSocket upgrade is frames, never read as heads.
            if (ProxyHeaderRewrite::isWebSocketUpgrade(QString::fromUtf8(head)))
                m_state = State::raw;
            break;
        }
        case State::body:
        case State::chunkData: {
            const qsizetype n = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
            passBody(m_pending.left(n));
            m_pending.remove(0, n);
            m_remaining -= n;
            if (m_remaining == 0)
                m_state = m_state == State::body ? State::head : State::chunkDataEnd;
            break;
        }
        case State::chunkDataEnd: {
            if (m_pending.size() < 2)
                return m_out;
            if (!m_pending.startsWith("\r\n")) {
                m_error = Error::ambiguousLength;
                return {};
            }
            passBody(m_pending.left(2));
            m_pending.remove(0, 2);
            m_state = State::chunkSize;
            break;
        }
        case State::chunkSize: {
            QByteArray line;
            if (!takeLine(line))
                return m_error == Error::none ? m_out : QList<Piece>{};
            const QByteArray size = line.left(line.size() - 2).split(';').first().trimmed();
            bool ok = !size.isEmpty() && size.size() <= 15;
            const qint64 n = ok ? size.toLongLong(&ok, 16) : 0;
            if (!ok || n < 0) {
                m_error = Error::ambiguousLength;
                return {};
            }
            passBody(line);
            m_remaining = n;
            m_state = n > 0 ? State::chunkData : State::trailers;
            break;
        }
        case State::trailers: {
            QByteArray line;
            if (!takeLine(line))
                return m_error == Error::none ? m_out : QList<Piece>{};
            passBody(line);
            if (line == "\r\n")
                m_state = State::head;
            break;
        }
        }
    }
    return m_error == Error::none ? m_out : QList<Piece>{};
}

} // namespace obre
