#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace obre {

// Finds each response head an upstream sends on a kept-alive connection, so every one of them
// can be adapted for the loopback origin, not only the first. Bodies are framed as HTTP/1.1
// frames responses: none after HEAD, 1xx, 204 and 304; a chunked body to its last chunk and
// trailers; else Content-Length bytes; else everything to the end of the connection. A response
// whose framing cannot be read for certain, or a head over maxHeadBytes, makes the rest of the
// connection pass untouched: no body byte is ever taken for a head.
class ProxyResponseStream {
public:
    enum class Kind { head, body, oversizedHead };
    struct Piece {
        Kind kind = Kind::body;
        bool isFinal = false; // a head that answers its request (not a 1xx interim one)
        QByteArray bytes;
    };

    static constexpr qsizetype maxHeadBytes = 1'000'000;

    // The method of each request sent upstream, in order; it decides whether its response has a body.
    void expect(QByteArrayView method);
    // The pieces completed by `data`, in order; body bytes pass as they arrive.
    QList<Piece> feed(const QByteArray &data);
    // The bytes held back when the upstream ends (an unfinished head), unchanged.
    QByteArray finish();

private:
    enum class State { head, body, chunkSize, chunkData, chunkDataEnd, trailers, raw };

    void startBody(const QByteArray &head);
    void pass(QByteArray bytes);
    // One CR LF-ended line from m_pending; false while incomplete (or the stream went raw).
    bool takeLine(QByteArray &line);
    void takePieces();

    State m_state = State::head;
    QByteArray m_pending;
    qsizetype m_pos = 0; // read position in m_pending during a feed
    qsizetype m_scanned = 0;
    qint64 m_remaining = 0;
    QList<QByteArray> m_methods;
    QList<Piece> m_out;
};

} // namespace obre
