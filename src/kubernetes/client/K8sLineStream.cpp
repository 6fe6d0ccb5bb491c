#include "kubernetes/client/K8sLineStream.h"

#include "kubernetes/client/K8sStreamNetworks.h"

#include <QCoroFuture>
#include <QNetworkAccessManager>

#include <algorithm>
#include <utility>

namespace obre {

K8sLineStream::K8sLineStream(QNetworkRequest request, ReplyHook onStart, ErrorMapper mapError,
                             K8sStreamNetworks *networks, QObject *parent)
    : QObject(parent)
    , m_networks(networks)
    , m_network(networks ? networks->take(this) : new QNetworkAccessManager(this))
    , m_mapError(std::move(mapError))
{
    m_reply = m_network->get(request);
    if (onStart)
        onStart(m_reply);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && !m_headSeen) {
            m_status = status.toInt();
            m_headSeen = true;
            wake();
            emit headReady();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] { finish(); });
}

K8sLineStream::~K8sLineStream()
{
    close();
    if (m_networks) {
        delete m_reply; // a child of the manager, which outlives this stream
        m_networks->give(m_network);
    }
}

QByteArray K8sLineStream::header(const QByteArray &name) const
{
    return m_reply ? m_reply->rawHeader(name) : QByteArray();
}

QCoro::Task<std::optional<KubernetesError>> K8sLineStream::waitForHead()
{
    while (!m_headSeen && !m_ended)
        co_await waitForChange();
    if (!m_headSeen)
        co_return m_error.value_or(KubernetesError::noConnection());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> K8sLineStream::nextLine()
{
    while (m_lines.isEmpty() && !m_ended)
        co_await waitForChange();
    if (m_lines.isEmpty())
        co_return std::nullopt;
    co_return m_lines.takeFirst();
}

QCoro::Task<QList<QByteArray>> K8sLineStream::nextLines(qsizetype max)
{
    while (m_lines.isEmpty() && !m_ended)
        co_await waitForChange();
    if (m_lines.size() <= max)
        co_return std::exchange(m_lines, {});
    QList<QByteArray> taken = m_lines.first(max);
    m_lines.remove(0, max);
    co_return taken;
}

QCoro::Task<> K8sLineStream::waitForChange()
{
    // A promise rather than the signal: two signals before the waiter resumes must not
    // resume it twice.
    if (!m_waiter) {
        m_waiter = std::make_shared<QPromise<void>>();
        m_waiter->start();
    }
    QFuture<void> changed = m_waiter->future();
    co_await changed;
}

void K8sLineStream::wake()
{
    if (auto waiter = std::exchange(m_waiter, nullptr))
        waiter->finish();
}

void K8sLineStream::close()
{
    if (!m_reply || m_ended)
        return;
    m_closed = true;
    m_reply->abort();
}

bool K8sLineSplitter::feed(QByteArrayView chunk, QList<QByteArray> &lines)
{
    bool added = false;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype end = chunk.indexOf('\n', from);
        const qsizetype stop = end < 0 ? chunk.size() : end;
        if (!m_skipping) {
            const qsizetype room = std::max<qsizetype>(0, m_maxLineBytes - m_partial.size());
            m_partial.append(chunk.data() + from, std::min(room, stop - from));
            m_skipping = stop - from > room;
        }
        if (end < 0)
            break;
        QByteArray line = std::exchange(m_partial, {});
        if (!m_skipping && line.endsWith('\r')) // a line cut at the cap keeps its last byte
            line.chop(1);
        lines.append(std::move(line));
        m_skipping = false;
        added = true;
        from = end + 1;
    }
    return added;
}

std::optional<QByteArray> K8sLineSplitter::finish()
{
    m_skipping = false;
    if (m_partial.isEmpty())
        return std::nullopt;
    return std::exchange(m_partial, {});
}

void K8sLineStream::readAvailable()
{
    if (!m_reply->isOpen()) // aborted: nothing more to read
        return;
    if (m_splitter.feed(m_reply->readAll(), m_lines)) {
        wake();
        emit changed();
    }
}

void K8sLineStream::finish()
{
    if (m_ended)
        return;
    readAvailable();
    if (std::optional<QByteArray> last = m_splitter.finish())
        m_lines.append(std::move(*last));
    if (m_reply->error() != QNetworkReply::NoError && !m_closed)
        m_error = m_mapError ? m_mapError(m_reply) : KubernetesError::transport(m_reply->errorString());
    m_ended = true;
    wake();
    if (!m_headSeen)
        emit headReady();
    emit changed();
}

} // namespace obre

#include "moc_K8sLineStream.cpp"
