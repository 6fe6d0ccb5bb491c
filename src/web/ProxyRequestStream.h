#pragma once

#include <QByteArray>
#include <QList>

namespace obre {

// Splits what a browser sends on one connection into request heads and the bytes after them,
// so the proxy can check and rewrite every head on a kept-alive connection, not only the first.
// Bodies are framed as HTTP/1.1 frames requests: a chunked body to its last chunk and trailers,
// else Content-Length bytes, else none. A request whose body length is ambiguous is refused
// rather than guessed at (another reading upstream would let a body pass as a head). So is a
// head or chunk line holding a CR or LF that is not part of a CR LF pair: a lenient upstream
// would end a line, or the head, where this reading does not.
class ProxyRequestStream {
public:
    enum class Error { none, headTooLarge, ambiguousLength, bareLineBreak };
    struct Piece {
        bool isHead = false;
        QByteArray bytes;
    };

    static constexpr qsizetype maxHeadBytes = 1'000'000;

    // The pieces completed by `data`, in order; body bytes pass as they arrive. Nothing more
    // comes out once an error is set.
    QList<Piece> feed(const QByteArray &data);
    Error error() const { return m_error; }
    // After a protocol switch (a WebSocket upgrade) the rest of the connection is not HTTP.
    void passRest() { m_state = State::raw; }

private:
    enum class State { head, body, chunkSize, chunkData, chunkDataEnd, trailers, raw };

    void startBody(const QByteArray &head);
    // The offset just past the next CR LF in m_pending, or -1 while there is none yet (or a bare
    // CR or LF set the error). Scans only bytes not scanned before.
    qsizetype nextLineEnd();
    // Consumes one CR LF-ended line from m_pending into `line`; false while the line is incomplete.
    bool takeLine(QByteArray &line);

    State m_state = State::head;
    QByteArray m_pending; // bytes of a head or a chunk line not yet complete
    qsizetype m_scanned = 0; // how much of m_pending nextLineEnd has looked at
    qint64 m_remaining = 0;
    Error m_error = Error::none;
    QList<Piece> m_out;
};

} // namespace obre
