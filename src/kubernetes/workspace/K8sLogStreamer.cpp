#include "kubernetes/workspace/K8sLogStreamer.h"

#include "kubernetes/client/KubernetesAPIClient.h"

namespace obre {

// The follow itself, outside the streamer: it owns the stream and outlives a deleted
// streamer until the closed transfer wakes it.
struct K8sLogStreamerRun {
    static QCoro::Task<> run(QPointer<K8sLogStreamer> self, QPointer<KubernetesAPIClient> client, QString namespaceName,
                             QString pod, std::optional<QString> container, int tailLines, quint64 generation)
    {
        auto current = [&] { return self && self->m_generation == generation; };
        if (!client)
            co_return;
        auto opened = co_await client->followPodLog(namespaceName, pod, container, tailLines);
        if (!current())
            co_return;
        if (!opened) {
            self->m_error = opened.error().description();
            self->setState(false, false);
            co_return;
        }
        std::unique_ptr<K8sLineStream> stream = std::move(opened->lines);
        if (stream->status() < 200 || stream->status() > 299) {
            self->m_error = QStringLiteral("The log could not be read (HTTP %1).").arg(stream->status());
            self->setState(false, false);
            co_return;
        }
        self->m_stream = stream.get();
        self->setState(false, true);
        for (;;) {
            const QList<QByteArray> lines = co_await stream->nextLines(500);
            if (!current())
                co_return;
            if (lines.isEmpty())
                break;
            self->append(lines);
        }
        if (const auto error = stream->error(); error && !self->m_stream.isNull())
            self->m_error = error->description();
        self->m_stream.clear();
        self->setState(false, false);
    }
};

K8sLogStreamer::K8sLogStreamer(QObject *parent)
    : QObject(parent)
{
}

K8sLogStreamer::~K8sLogStreamer()
{
    stop();
}

void K8sLogStreamer::start(KubernetesAPIClient &client, const QString &namespaceName, const QString &pod,
                           const std::optional<QString> &container, int tailLines)
{
    stop();
    m_lines.clear();
    m_error.clear();
    m_pod = pod;
    setState(true, false);
    K8sLogStreamerRun::run(this, &client, namespaceName, pod, container, tailLines, ++m_generation);
}

void K8sLogStreamer::stop()
{
    ++m_generation;
    if (m_stream) {
        K8sLineStream *stream = m_stream;
        m_stream.clear();
        stream->close();
    }
    if (m_loading || m_streaming)
        setState(false, false);
}

void K8sLogStreamer::append(const QList<QByteArray> &lines)
{
    const qsizetype from = m_lines.size();
    for (const QByteArray &line : lines)
        m_lines.append(QString::fromUtf8(line));
    if (m_lines.size() > maxLines) {
        m_lines.remove(0, m_lines.size() - maxLines);
        emit linesAppended(0);
        return;
    }
    emit linesAppended(from);
}

void K8sLogStreamer::setState(bool loading, bool streaming)
{
    m_loading = loading;
    m_streaming = streaming;
    emit stateChanged();
}

} // namespace obre
