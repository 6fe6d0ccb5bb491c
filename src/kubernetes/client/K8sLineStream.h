#pragma once

#include "kubernetes/client/KubernetesError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace obre {

class K8sStreamNetworks;

// Cuts the bytes of a stream into lines at each LF, without the LF and a CR before it. A
// longer line keeps its first maxLineBytes; the rest up to its end is dropped, so one runaway
// line cannot take the memory.
class K8sLineSplitter {
public:
    explicit K8sLineSplitter(qsizetype maxLineBytes) : m_maxLineBytes(maxLineBytes) {}
    void setMaxLineBytes(qsizetype bytes) { m_maxLineBytes = bytes; }
    // Appends the lines `chunk` ends to `lines`; whether it ended any.
    bool feed(QByteArrayView chunk, QList<QByteArray> &lines);
    // The last line when the stream ended within it.
    std::optional<QByteArray> finish();

private:
    QByteArray m_partial;
    bool m_skipping = false; // dropping the overlong rest of a line
    qsizetype m_maxLineBytes;
};

// One long-lived GET (a watch or a log follow) whose body is read line by line while the
// server still sends. It runs on a network manager of its own, so it holds its own
// connection and never takes one of the few that ordinary requests share; the manager comes
// from `networks` and goes back there when the stream is deleted (its own one without them).
// Deleting it ends the transfer.
class K8sLineStream : public QObject {
    Q_OBJECT
public:
    // A longer line keeps its first maxLineBytes; the rest up to its end is dropped, so one
    // runaway line cannot take the memory.
    static constexpr qsizetype defaultMaxLineBytes = 16 * 1024 * 1024;

    using ErrorMapper = std::function<KubernetesError(QNetworkReply *)>;
    using ReplyHook = std::function<void(QNetworkReply *)>;

    K8sLineStream(QNetworkRequest request, ReplyHook onStart, ErrorMapper mapError,
                  K8sStreamNetworks *networks = nullptr, QObject *parent = nullptr);
    ~K8sLineStream() override;

    // Waits for the response head; the failure when the transfer ended before it.
    QCoro::Task<std::optional<KubernetesError>> waitForHead();
    int status() const { return m_status; }
    QByteArray header(const QByteArray &name) const;
    // How long the transfer may go without a byte before it fails; 0: for ever.
    int idleTimeoutMs() const { return m_reply ? m_reply->request().transferTimeout() : 0; }

    // The next line without its terminator; nothing once the stream has ended (error() then
    // tells whether it failed).
    QCoro::Task<std::optional<QByteArray>> nextLine();
    // Every line that has arrived, at most `max`, waiting for one; empty once the stream has
    // ended.
    QCoro::Task<QList<QByteArray>> nextLines(qsizetype max);
    bool atEnd() const { return m_ended && m_lines.isEmpty(); }
    std::optional<KubernetesError> error() const { return m_error; }
    void close();
    void setMaxLineBytes(qsizetype bytes) { m_splitter.setMaxLineBytes(bytes); }

signals:
    void headReady();
    void changed();

private:
    void readAvailable();
    void finish();
    QCoro::Task<> waitForChange();
    void wake();

    QPointer<K8sStreamNetworks> m_networks;
    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    ErrorMapper m_mapError;
    int m_status = 0;
    bool m_headSeen = false;
    bool m_ended = false;
    bool m_closed = false;
    K8sLineSplitter m_splitter{defaultMaxLineBytes};
    QList<QByteArray> m_lines;
    std::optional<KubernetesError> m_error;
    std::shared_ptr<QPromise<void>> m_waiter;
};

} // namespace obre
