#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

struct SIEMConfig;

struct SyslogTransportError {
    enum class Kind {
        connectionFailed,
        tlsFailed,
        sendFailed,
        invalidEndpoint,
        connectTimeout,
        notConnected,
        cancelled
    };

    Kind kind = Kind::connectionFailed;
    QString detail; // the network layer's own text, for the first three kinds

    QString description() const;
    bool operator==(const SyslogTransportError &) const = default;
};

// Success is no error. (A coroutine result of std::expected<void, E> trips libstdc++ 12.)
using SyslogResult = std::optional<SyslogTransportError>;

// A client certificate with its private key, for mutual TLS.
struct SIEMClientIdentity {
    QSslCertificate certificate;
    QSslKey privateKey;
    QList<QSslCertificate> chain; // intermediates shipped with it
};

// How far the collector's TCP has acknowledged what the open connection carried, in bytes on
// the wire: everything handed to the kernel so far, how much of it the collector acknowledged,
// and the receive window it last offered (how much more it would take; shrinking while its
// program does not read).
struct SyslogWireProgress {
    quint64 written = 0;
    quint64 acknowledged = 0;
    std::optional<quint64> peerWindow; // not told by older kernels
    // While the kernel sends data again that was not acknowledged: how long it waits before
    // its next try (it doubles with each one). Silence shorter than that says nothing of the
    // way to the collector: a collector short of buffer drops what comes and takes it again
    // on a later try.
    qint64 retryWaitMs = 0;
};

// One connection to a collector. The owner keeps it in a shared_ptr while it awaits, so a
// close() from elsewhere never frees an object a suspended call still uses.
class SyslogTransport {
public:
    virtual ~SyslogTransport() = default;
    // Returns once the peer is reachable (and the TLS handshake done); a live connection is reused.
    virtual QCoro::Task<SyslogResult> connect() = 0;
    // Returns once the bytes were handed to the operating system's socket.
    virtual QCoro::Task<SyslogResult> send(QByteArray bytes) = 0;
    virtual void close() = 0;
    // How many connections this transport has opened so far: a change after connect() means
    // the previous connection ended, and with it whatever the collector had not yet read.
    virtual quint64 connectionSerial() const = 0;
    // Whether the open connection is known to have ended (closed or reset by the collector);
    // asks the socket and the kernel, opens nothing. False when there is no connection.
    virtual bool connectionEnded() const = 0;
    // The kernel's count for the open connection; nothing without one, or when the kernel can't tell.
    virtual std::optional<SyslogWireProgress> wireProgress() const = 0;
};

class SyslogChannel;

class TCPTransport final : public SyslogTransport {
public:
    TCPTransport(const QString &host, qint64 port, double timeoutSeconds);
    ~TCPTransport() override;
    QCoro::Task<SyslogResult> connect() override;
    QCoro::Task<SyslogResult> send(QByteArray bytes) override;
    void close() override;
    quint64 connectionSerial() const override;
    bool connectionEnded() const override;
    std::optional<SyslogWireProgress> wireProgress() const override;

private:
    std::unique_ptr<SyslogChannel> m_channel; // absent when host or port is unusable
};

class TLSTransport final : public SyslogTransport {
public:
    // TLS 1.2 or later. With verify on, the chain must lead to a system root or one of the
    // given CA certificates (DER) and the certificate must name the host.
    TLSTransport(const QString &host, qint64 port, bool verify, double timeoutSeconds,
                 const QList<QByteArray> &caCertificates, const std::optional<SIEMClientIdentity> &identity);
    ~TLSTransport() override;
    QCoro::Task<SyslogResult> connect() override;
    QCoro::Task<SyslogResult> send(QByteArray bytes) override;
    void close() override;
    quint64 connectionSerial() const override;
    bool connectionEnded() const override;
    std::optional<SyslogWireProgress> wireProgress() const override;

private:
    std::unique_ptr<SyslogChannel> m_channel;
};

// The transport a settings snapshot asks for; CA file and client identity are read here.
std::shared_ptr<SyslogTransport> makeSyslogTransport(const SIEMConfig &config, double timeoutSeconds);

} // namespace obre
