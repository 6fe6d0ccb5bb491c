#include "web/ProxySession.h"

#include "core/Diagnostics.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/ProxyHeaderRewrite.h"
#include "web/ProxyShared.h"
#include "web/TLSFailureInfo.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpSocket>

namespace obre {

namespace {

constexpr qint64 chunkBytes = 96 * 1024;
// Bytes a session holds per direction before it stops reading (the kernel then slows the
// sender); the TLS side holds as many decrypted bytes, and its socket as many encrypted ones.
// Each relayed byte is copied several times on its way (into the TLS socket's buffers, through
// the decryption, into ours, into the kernel), so what a session holds in flight must stay
// within the processor's cache: with a few megabytes held, every copy went to memory and a
// large download through the proxy took half as long again as fetched directly. A TLS side no
// larger than the other side's queue is mostly emptied by each pass, and a TLS socket read empty
// decrypts what has already arrived at once instead of waiting for the next record. With small
// pieces held back (see pump), a queue of two chunks keeps the web view's side busy while the
// next chunk is decrypted: a download then costs no more than fetched directly.
constexpr qint64 bufferBytes = 192 * 1024;
// The pause before an upstream that refused the connection is asked again.
constexpr int upstreamRetryMs = 250;

bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ProxySession::ProxySession(qintptr descriptor, std::shared_ptr<ProxyShared> shared, QObject *parent)
    : QObject(parent)
    , m_shared(std::move(shared))
    , m_id(QString::number(m_shared->nextSessionId.fetch_add(1), 16))
    , m_down(new QTcpSocket(this))
{
    m_shared->sessions.fetch_add(1);
    m_down->setSocketDescriptor(descriptor);
    m_down->setReadBufferSize(bufferBytes);
    // Chunks go on as they arrive; Nagle's wait for an ACK would stall each small response.
    m_down->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_timer.setSingleShot(true);
    m_clock.start();
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Relaying) {
            const qint64 quiet = m_clock.elapsed() - m_lastMove;
            if (quiet < m_shared->limits.idleTimeoutMs) {
                m_timer.start(int(m_shared->limits.idleTimeoutMs - quiet));
                return;
            }
        }
        switch (m_phase) {
        case Phase::Head: log(QStringLiteral("no complete request head in time — closing")); break;
        case Phase::Connecting: log(QStringLiteral("upstream did not connect in time — closing")); break;
        default: log(QStringLiteral("idle time-out — closing")); break;
        }
        close();
    });
    m_timer.start(m_shared->limits.headTimeoutMs);
    connect(m_down, &QTcpSocket::readyRead, this, [this] { readDownstream(); });
    connect(m_down, &QTcpSocket::bytesWritten, this, [this] {
        if (m_phase != Phase::Relaying)
            return;
        // Bytes taken by the web view are bytes relayed, even while the next piece waits.
        m_lastMove = m_clock.elapsed();
        pump(m_up, m_down);
    });
    connect(m_down, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;
        if (m_phase == Phase::Head)
            fail(QStringLiteral("downstream receive error during headers: ") + m_down->errorString());
        else if (m_phase == Phase::Relaying)
            fail(QStringLiteral("down→up receive error: ") + m_down->errorString());
    });
    connect(m_down, &QTcpSocket::disconnected, this, [this] {
        if (m_phase == Phase::Relaying) {
            sourceEnded(m_down, m_up);
            return;
        }
        if (m_phase == Phase::Head)
            fail(QStringLiteral("downstream closed before headers complete"));
        close();
    });
    if (m_down->bytesAvailable() > 0)
        readDownstream();
}

ProxySession::~ProxySession()
{
    if (!m_finished)
        m_shared->sessions.fetch_sub(1);
}

// A line per request and per step is for finding a fault, not for every run: it is written
// only while the proxy's diagnostics are on.
void ProxySession::log(const QString &text) const
{
    if (!ProxyDiagnosticsLog::proxyDiagEnabled())
        return;
    diagnostic(QString(QStringLiteral("proxy.session.") + m_id), text);
}

// A session that ends on a fault says why, diagnostics on or off: such ends are rare.
void ProxySession::fail(const QString &text) const
{
    diagnostic(QString(QStringLiteral("proxy.session.") + m_id), text);
}

qint64 ProxySession::queuedUp() const
{
    return m_toUp.size() + (m_up && m_phase == Phase::Relaying ? m_up->bytesToWrite() : 0);
}

// Reads what the browser sent while the upstream side has room (all of it once the browser has
// gone), through the request framing.
void ProxySession::readDownstream(bool all)
{
    bool moved = false;
    while (m_phase != Phase::Closed && m_down->bytesAvailable() > 0 && (all || queuedUp() < bufferBytes)) {
        if (!take(m_down->read(chunkBytes)))
            return;
        moved = true;
    }
    if (moved && m_phase == Phase::Relaying)
        m_lastMove = m_clock.elapsed();
}

bool ProxySession::take(const QByteArray &chunk)
{
    const QList<ProxyRequestStream::Piece> pieces = m_requests.feed(chunk);
    switch (m_requests.error()) {
    case ProxyRequestStream::Error::none:
        break;
    case ProxyRequestStream::Error::headTooLarge:
        fail(QStringLiteral("header block too large (>1MB) — aborting"));
        close();
        return false;
    case ProxyRequestStream::Error::ambiguousLength:
        reject("400 Bad Request", QStringLiteral("request body length is ambiguous — refused"));
        return false;
    case ProxyRequestStream::Error::bareLineBreak:
        reject("400 Bad Request", QStringLiteral("bare CR or LF in the request — refused"));
        return false;
    }
    for (const ProxyRequestStream::Piece &piece : pieces) {
        if (!piece.isHead) {
            sendUp(piece.bytes);
            continue;
        }
        const std::optional<QByteArray> head = acceptHead(piece.bytes);
        if (!head)
            return false;
        sendUp(*head);
    }
    return true;
}

void ProxySession::sendUp(const QByteArray &bytes)
{
    if (m_phase == Phase::Relaying)
        m_up->write(bytes);
    else
        m_toUp += bytes;
}

// The first request is answered; a later one arrives while responses may still be on their way,
// so the connection is cut instead.
void ProxySession::reject(QByteArrayView status, const QString &why)
{
    if (m_phase == Phase::Head) {
        refuse(status, why);
        return;
    }
    log(why);
    close();
}

void ProxySession::refuse(QByteArrayView status, const QString &why)
{
    log(why);
    m_phase = Phase::Closed;
    m_down->write(QByteArray("HTTP/1.1 ") + status.toByteArray() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    m_down->disconnectFromHost();
    finishIfDone();
}

std::optional<QByteArray> ProxySession::acceptHead(const QByteArray &headBytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString head = utf8.decode(headBytes);
    if (utf8.hasError()) {
        fail(QStringLiteral("non-UTF8 request headers — aborting"));
        close();
        return std::nullopt;
    }
    const auto token = ProxyHeaderRewrite::headerValue(QString(ProxyHeaderRewrite::tokenHeaderName), head);
    if (!token || !sameSecret(token->toLatin1(), m_shared->token)) {
        reject("403 Forbidden", QStringLiteral("request without the proxy's token — refused"));
        return std::nullopt;
    }
    const bool upgrade = ProxyHeaderRewrite::isWebSocketUpgrade(head);
    if (upgrade)
        m_requests.passRest();
    QString rewritten = ProxyHeaderRewrite::removeHeader(head, ProxyHeaderRewrite::tokenHeaderName);
    rewritten = ProxyHeaderRewrite::replaceHostHeader(
        rewritten, ProxyHeaderRewrite::upstreamHostHeader(m_shared->upstreamHost, m_shared->upstreamPort));

    const QString method = ProxyHeaderRewrite::requestMethod(head).value_or(QStringLiteral("?"));
    m_responses.expect(method.toLatin1());
    // What the log tells of a request is worked out only while the log is written: this runs
    // for every request a page makes.
    if (ProxyDiagnosticsLog::proxyDiagEnabled()) {
        const QString path =
            ProxyHeaderRewrite::pathForLog(ProxyHeaderRewrite::requestPath(head).value_or(QStringLiteral("?")));
        log(QStringLiteral("request method=%1 path=%2 isWebSocket=%3").arg(method, path, flag(upgrade)));
        m_diagRequests.append({method, path});
        const int cookies = ProxyHeaderRewrite::cookieCount(head);
        ProxyDiagnosticsLog::proxyDiagLog(m_id, QStringLiteral("REQ %1 %2 → %3:%4 ws=%5 cookieHeader=%6 cookies=%7")
                                           .arg(method, path, m_shared->upstreamHost,
                                                QString::number(m_shared->upstreamPort), flag(upgrade),
                                                cookies > 0 ? QStringLiteral("present") : QStringLiteral("absent"),
                                                QString::number(cookies)));
    } else {
        m_diagRequests.append({QStringLiteral("?"), QStringLiteral("?")});
    }
    if (m_phase == Phase::Head)
        openUpstream();
    return rewritten.toUtf8();
}

void ProxySession::openUpstream()
{
    m_phase = Phase::Connecting;
    m_timer.start(m_shared->limits.connectTimeoutMs);
    m_up = new QSslSocket(this);
    m_up->setReadBufferSize(bufferBytes);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    const QList<QSslCertificate> extra = m_shared->caCertificates();
    if (!extra.isEmpty())
        tls.addCaCertificates(extra);
    // Resumed sessions, as a browser's TLS stack does: each of a page's parallel connections
    // would otherwise pay a full handshake.
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    tls.setSessionTicket(m_shared->ticket());
    m_up->setSslConfiguration(tls);
    m_up->setPeerVerifyName(m_shared->upstreamHost);
    connect(m_up, &QSslSocket::newSessionTicketReceived, this, [this] {
        if (!m_acceptedByPin)
            m_shared->keepTicket(m_up->sslConfiguration().sessionTicket());
    });

    connect(m_up, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        const QString fingerprint = WebTLSChallenge::sha256Fingerprint(m_up->peerCertificate());
        if (!m_up->peerCertificate().isNull() && m_shared->isPinned(fingerprint)) {
            log(QStringLiteral("upstream verify_block fired host=%1:%2 — accepting (operator trusted)")
                    .arg(m_shared->upstreamHost, QString::number(m_shared->upstreamPort)));
            m_acceptedByPin = true;
            m_up->ignoreSslErrors(errors);
        }
    });
    connect(m_up, &QSslSocket::encrypted, this, [this] {
        log(QStringLiteral("upstream ready host=%1:%2 — sending rewritten request (%3B)")
                .arg(m_shared->upstreamHost, QString::number(m_shared->upstreamPort), QString::number(m_toUp.size())));
        m_phase = Phase::Relaying;
        // TLS 1.2 hands its ticket over in the handshake itself.
        if (!m_acceptedByPin && !m_up->sslConfiguration().sessionTicket().isEmpty())
            m_shared->keepTicket(m_up->sslConfiguration().sessionTicket());
        m_up->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_lastMove = m_clock.elapsed();
        m_timer.start(m_shared->limits.idleTimeoutMs);
        const QByteArray initial = std::exchange(m_toUp, {});
        m_initialUnsent = initial.size();
        if (!initial.isEmpty() && m_up->write(initial) < 0) {
            fail(QStringLiteral("upstream initial send failed: ") + m_up->errorString());
            close();
            return;
        }
        readDownstream();
        pump(m_up, m_down);
    });
    connect(m_up, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const bool forNow = error == QAbstractSocket::ConnectionRefusedError || error == QAbstractSocket::NetworkError;
        if (m_phase == Phase::Connecting && forNow && m_up->state() == QAbstractSocket::UnconnectedState) {
            // Nothing listens there yet, or no route for now: try again until the connect
            // time-out gives up on it.
            if (!std::exchange(m_waitingTold, true))
                fail(QStringLiteral("upstream waiting: ") + m_up->errorString());
            QTimer::singleShot(upstreamRetryMs, m_up, [this] {
                if (m_phase == Phase::Connecting && m_up->state() == QAbstractSocket::UnconnectedState)
                    m_up->connectToHostEncrypted(m_shared->upstreamHost, quint16(m_shared->upstreamPort));
            });
        } else if (m_phase == Phase::Connecting) {
            fail(QStringLiteral("upstream failed: ") + m_up->errorString());
            close();
        } else if (m_phase == Phase::Relaying && m_initialUnsent > 0) {
            fail(QStringLiteral("upstream initial send failed: ") + m_up->errorString());
            close();
        } else if (error != QAbstractSocket::RemoteHostClosedError && m_phase == Phase::Relaying) {
            fail((m_responseHeadSeen ? QStringLiteral("up→down receive error: ")
                                     : QStringLiteral("up→down receive error during headers: "))
                 + m_up->errorString());
            close();
        }
    });
    connect(m_up, &QSslSocket::readyRead, this, [this] {
        if (m_phase == Phase::Relaying)
            pump(m_up, m_down);
    });
    connect(m_up, &QSslSocket::bytesWritten, this, [this](qint64 written) {
        m_initialUnsent = std::max<qint64>(0, m_initialUnsent - written);
        if (m_phase == Phase::Relaying)
            readDownstream();
    });
    connect(m_up, &QSslSocket::disconnected, this, [this] {
        if (m_phase == Phase::Relaying)
            sourceEnded(m_up, m_down);
        else
            finishIfDone();
    });
    m_up->connectToHostEncrypted(m_shared->upstreamHost, quint16(m_shared->upstreamPort));
}

// Moves what the source holds while the destination's queue has room; the rest waits for the
// destination's bytesWritten. A socket hands the kernel one queued piece per pass of the event
// loop, and the TLS socket tells of every 4 KiB it decrypts: a few bytes queued behind others
// would take a pass, a write call and a wake-up of the web view of their own, so they wait
// until the queue has emptied or a whole chunk has gathered.
void ProxySession::pump(QTcpSocket *from, QTcpSocket *to)
{
    bool moved = false;
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < bufferBytes
           && to->state() == QAbstractSocket::ConnectedState) {
        if (to->bytesToWrite() > 0 && from->bytesAvailable() < chunkBytes)
            break;
        const QByteArray chunk = from->read(chunkBytes);
        to->write(from == m_up ? towardsDownstream(chunk) : chunk);
        moved = true;
    }
    // The idle timer is not restarted per chunk: it looks at the last move when it fires.
    if (moved)
        m_lastMove = m_clock.elapsed();
}

QByteArray ProxySession::towardsDownstream(const QByteArray &chunk)
{
    QByteArray out;
    for (ProxyResponseStream::Piece &piece : m_responses.feed(chunk)) {
        if (piece.kind != ProxyResponseStream::Kind::body)
            m_responseHeadSeen = true;
        switch (piece.kind) {
        case ProxyResponseStream::Kind::body:
            out += piece.bytes;
            break;
        case ProxyResponseStream::Kind::oversizedHead:
            log(QStringLiteral("up→down response headers >1MB — forwarding without cookie rewrite"));
            out += piece.bytes;
            break;
        case ProxyResponseStream::Kind::head: {
            const ProxyHeaderRewrite::RewrittenHead rewritten = ProxyHeaderRewrite::rewriteResponseHead(piece.bytes);
            if (rewritten.changedSetCookies > 0)
                log(QStringLiteral("up→down: stripped Secure from %1 Set-Cookie header(s) for loopback origin")
                        .arg(rewritten.changedSetCookies));
            if (piece.isFinal) {
                if (ProxyDiagnosticsLog::proxyDiagEnabled())
                    logResponseHead(piece.bytes);
                if (!m_diagRequests.isEmpty())
                    m_diagRequests.removeFirst();
            }
            out += rewritten.head;
            break;
        }
        }
    }
    return out;
}

void ProxySession::logResponseHead(const QByteArray &head)
{
    const auto [method, path] =
        m_diagRequests.isEmpty() ? std::pair(QStringLiteral("?"), QStringLiteral("?")) : m_diagRequests.first();
    const QString text = QString::fromUtf8(head);
    const auto status = ProxyHeaderRewrite::statusCode(text);
    ProxyDiagnosticsLog::proxyDiagLog(m_id, QStringLiteral("RESP status=%1 for %2 %3")
                                       .arg(status ? QString::number(*status) : QStringLiteral("?"), method, path));
    if (const auto location = ProxyHeaderRewrite::redirectLocationForLog(text))
        ProxyDiagnosticsLog::proxyDiagLog(m_id, QStringLiteral("  redirect Location=") + *location);
    for (const QString &summary : ProxyHeaderRewrite::setCookieSummaries(head))
        ProxyDiagnosticsLog::proxyDiagLog(m_id, QStringLiteral("  ") + summary);
}

// One direction ended: what is left goes on, then the other side is closed once its queue has
// drained. The session ends when both connections are closed.
void ProxySession::sourceEnded(QTcpSocket *from, QTcpSocket *to)
{
    if (from == m_down && to && to->state() == QAbstractSocket::ConnectedState) {
        readDownstream(true);
        if (m_phase == Phase::Closed)
            return;
        to->disconnectFromHost();
    } else if (to && to->state() == QAbstractSocket::ConnectedState) {
        const QByteArray rest = from->readAll();
        to->write(from == m_up ? towardsDownstream(rest) + m_responses.finish() : rest);
        to->disconnectFromHost();
    }
    finishIfDone();
}

void ProxySession::finishIfDone()
{
    if (m_finished)
        return;
    const bool downOpen = m_down->state() != QAbstractSocket::UnconnectedState;
    const bool upOpen = m_up && m_up->state() != QAbstractSocket::UnconnectedState;
    if (downOpen || upOpen)
        return;
    m_finished = true;
    m_phase = Phase::Closed;
    m_timer.stop();
    m_shared->sessions.fetch_sub(1);
    deleteLater();
}

void ProxySession::close()
{
    m_phase = Phase::Closed;
    m_down->abort();
    if (m_up)
        m_up->abort();
    finishIfDone();
}

} // namespace obre
