/*
 * Follows one pod's log in a coroutine and feeds its lines to the streamer, with audit events
 * along the way. start() ends the previous follow, resets the state and launches
 * K8sLogStreamerRun::run(), which opens the stream, checks its status and passes batches to
 * append() until an empty one ends it. The two sides share m_generation: start() and stop() raise
 * it, and the coroutine compares it with its own number after each wait, so an outdated follow
 * leaves without touching the streamer.
 */
#include "kubernetes/workspace/K8sLogStreamer.h"

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/workspace/K8sAudit.h"
#include "logging/AuditLogStore.h"

#include <QHash>

namespace obre {

namespace {

// "HTTP 403: Forbidden"
QString httpStatusText(int status)
{
    // The standard reason phrases (RFC 9110 and its registry).
    static const QHash<int, QLatin1StringView> reasons{
        {100, QLatin1StringView("Continue")},
        {101, QLatin1StringView("Switching Protocols")},
        {200, QLatin1StringView("OK")},
        {201, QLatin1StringView("Created")},
        {202, QLatin1StringView("Accepted")},
        {203, QLatin1StringView("Non-Authoritative Information")},
        {204, QLatin1StringView("No Content")},
        {205, QLatin1StringView("Reset Content")},
        {206, QLatin1StringView("Partial Content")},
        {300, QLatin1StringView("Multiple Choices")},
        {301, QLatin1StringView("Moved Permanently")},
        {302, QLatin1StringView("Found")},
        {303, QLatin1StringView("See Other")},
        {304, QLatin1StringView("Not Modified")},
        {305, QLatin1StringView("Use Proxy")},
        {307, QLatin1StringView("Temporary Redirect")},
        {308, QLatin1StringView("Permanent Redirect")},
        {400, QLatin1StringView("Bad Request")},
        {401, QLatin1StringView("Unauthorized")},
        {402, QLatin1StringView("Payment Required")},
        {403, QLatin1StringView("Forbidden")},
        {404, QLatin1StringView("Not Found")},
        {405, QLatin1StringView("Method Not Allowed")},
        {406, QLatin1StringView("Not Acceptable")},
        {407, QLatin1StringView("Proxy Authentication Required")},
        {408, QLatin1StringView("Request Timeout")},
        {409, QLatin1StringView("Conflict")},
        {410, QLatin1StringView("Gone")},
        {411, QLatin1StringView("Length Required")},
        {412, QLatin1StringView("Precondition Failed")},
        {413, QLatin1StringView("Content Too Large")},
        {414, QLatin1StringView("URI Too Long")},
        {415, QLatin1StringView("Unsupported Media Type")},
        {416, QLatin1StringView("Range Not Satisfiable")},
        {417, QLatin1StringView("Expectation Failed")},
        {421, QLatin1StringView("Misdirected Request")},
        {422, QLatin1StringView("Unprocessable Content")},
        {423, QLatin1StringView("Locked")},
        {424, QLatin1StringView("Failed Dependency")},
        {425, QLatin1StringView("Too Early")},
        {426, QLatin1StringView("Upgrade Required")},
        {428, QLatin1StringView("Precondition Required")},
        {429, QLatin1StringView("Too Many Requests")},
        {431, QLatin1StringView("Request Header Fields Too Large")},
        {451, QLatin1StringView("Unavailable For Legal Reasons")},
        {500, QLatin1StringView("Internal Server Error")},
        {501, QLatin1StringView("Not Implemented")},
        {502, QLatin1StringView("Bad Gateway")},
        {503, QLatin1StringView("Service Unavailable")},
        {504, QLatin1StringView("Gateway Timeout")},
        {505, QLatin1StringView("HTTP Version Not Supported")},
        {506, QLatin1StringView("Variant Also Negotiates")},
        {507, QLatin1StringView("Insufficient Storage")},
        {508, QLatin1StringView("Loop Detected")},
        {510, QLatin1StringView("Not Extended")},
        {511, QLatin1StringView("Network Authentication Required")},
    };
    // A code the registry does not name reads as its class.
    static const QLatin1StringView classes[]{QLatin1StringView("Informational"), QLatin1StringView("Successful"),
                                             QLatin1StringView("Redirection"), QLatin1StringView("Client Error"),
                                             QLatin1StringView("Server Error")};
    // 404 gives "HTTP 404: Not Found". 418 is not in the table, so it takes its class: 418 / 100 -
    // 1 is 3, which gives "HTTP 418: Client Error".
    const QString code = QStringLiteral("HTTP ") + QString::number(status);
    if (const auto reason = reasons.constFind(status); reason != reasons.constEnd())
        return code + QStringLiteral(": ") + *reason;
    // The range check keeps the index within the five classes, 0 for 100 up to 4 for 599. Other
    // numbers are shown as the bare code.
    if (status >= 100 && status <= 599)
        return code + QStringLiteral(": ") + classes[status / 100 - 1];
    return code;
}

// The audit events of one opened log: its opening, then the start or failure of its stream.
struct LogAudit {
    // Not owned: the log store has to live as long as a follow may still record to it.
    AuditLogStore *audit;
    std::optional<QString> cluster;
    QString namespaceName;
    QString pod;
    std::optional<QString> container;

    // The message has to end in a space, because the namespace and pod are appended to it: "Opened
    // logs for " becomes "Opened logs for default/web". A failure is recorded with severity
    // warning, other results with info.
    void record(const QString &action, AuditResult result, const QString &message,
                std::optional<QString> error = std::nullopt) const
    {
        QMap<QString, QString> details;
        if (container)
            details.insert(QStringLiteral("container"), *container);
        const bool failed = result == AuditResult::failure;
        recordK8sAudit(*audit,
                       {action, cluster, namespaceName, QStringLiteral("Pod"), pod, result,
                        failed ? AuditSeverity::warning : AuditSeverity::info,
                        message + namespaceName + QLatin1Char('/') + pod, std::move(error), details, std::nullopt});
    }
    void streamFailed(const QString &error) const
    {
        record(QStringLiteral("logs_stream_started"), AuditResult::failure, QStringLiteral("Log stream failed for "),
               error);
    }
};

} // namespace

// The follow itself, outside the streamer: it owns the stream and outlives a deleted
// streamer until the closed transfer wakes it.
struct K8sLogStreamerRun {
    // The parameters are taken by value because the coroutine goes on after start() has returned;
    // references to the caller's values would dangle. The QPointers turn null when the streamer or
    // the client is deleted.
    static QCoro::Task<> run(QPointer<K8sLogStreamer> self, QPointer<KubernetesAPIClient> client, LogAudit audit,
                             int tailLines, quint64 generation)
    {
        // Tests the pointer first, then the generation. It has to be asked again after each
        // co_await, since the streamer may have been stopped, restarted or deleted during the
        // wait.
        auto current = [&] { return self && self->m_generation == generation; };
        if (!client)
            co_return;
        auto opened = co_await client->followPodLog(audit.namespaceName, audit.pod, audit.container, tailLines);
        // An outdated follow ends here without an audit event or a state change; the stream it may
        // have opened goes with the local result.
        if (!current())
            co_return;
        if (!opened) {
            // The error is set before setState(), so listeners of stateChanged() can already read
            // it.
            self->m_error = opened.error().description();
            audit.streamFailed(self->m_error);
            self->setState(false, false);
            co_return;
        }
        // The coroutine owns the stream, so it is destroyed when the follow ends, on whichever
        // path.
        std::unique_ptr<K8sLineStream> stream = std::move(opened->lines);
        // An opened transfer can still carry a refusal, so the status is checked before any line
        // is read.
        if (stream->status() != 200) {
            self->m_error = httpStatusText(stream->status());
            audit.streamFailed(self->m_error);
            self->setState(false, false);
            co_return;
        }
        // The streamer gets only a guarded pointer, which stop() needs to close the transfer while
        // the coroutine waits for lines.
        self->m_stream = stream.get();
        self->setState(false, true);
        audit.record(QStringLiteral("logs_stream_started"), AuditResult::success,
                     QStringLiteral("Log stream started for "));
        for (;;) {
            const QList<QByteArray> lines = co_await stream->nextLines(500);
            // Checked before the empty test: closing the stream in stop() may also end the wait,
            // and that must not be taken for the log's own end.
            if (!current())
                co_return;
            if (lines.isEmpty())
                break;
            self->append(lines);
        }
        // Read once the stream has ended by itself; a plain end leaves m_error empty, as start()
        // cleared it.
        if (const auto error = stream->error(); error && !self->m_stream.isNull())
            self->m_error = error->description();
        self->m_stream.clear();
        self->setState(false, false);
    }
};

K8sLogStreamer::K8sLogStreamer(K8sLogStreamerServices services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

K8sLogStreamer::~K8sLogStreamer()
{
    // Raises the generation and closes the transfer, so the waiting coroutine can wake, see that
    // it is outdated and free the stream.
    stop();
}

void K8sLogStreamer::start(KubernetesAPIClient &client, const QString &namespaceName, const QString &pod,
                           const std::optional<QString> &container, int tailLines)
{
    // Comes first, so that the old follow is outdated before the lines are cleared and cannot add
    // to the new log.
    stop();
    m_lines.clear();
    m_entries.clear();
    m_error.clear();
    m_pod = pod;
    setState(true, false);
    // The cluster's name is looked up now and copied, so later events of this log carry the same
    // name. Without a store the cluster stays unnamed.
    const LogAudit audit{m_services.audit ? m_services.audit : &AuditLogStore::shared(),
                         m_services.store ? k8sClusterName(*m_services.store, client) : std::nullopt, namespaceName,
                         pod, container};
    // Recorded before the follow is launched, so the opening precedes the stream's start or
    // failure in the log.
    audit.record(QStringLiteral("logs_opened"), AuditResult::started, QStringLiteral("Opened logs for "));
    // The follow gets the number that is current from now on. A QCoro task starts at once and
    // keeps running although the returned task is dropped.
    K8sLogStreamerRun::run(this, &client, audit, tailLines, ++m_generation);
}

void K8sLogStreamer::stop()
{
    // Raised before the stream is closed, so a coroutine woken by close() already finds itself
    // outdated.
    ++m_generation;
    if (m_stream) {
        // The member is cleared before close(), so code that runs during the call no longer sees a
        // stream to close.
        K8sLineStream *stream = m_stream;
        m_stream.clear();
        stream->close();
    }
    // Stopping an idle streamer emits no stateChanged().
    if (m_loading || m_streaming)
        setState(false, false);
}

void K8sLogStreamer::append(const QList<QByteArray> &lines)
{
    // One change per line, also for lines that arrived together.
    for (const QByteArray &line : lines) {
        K8sLogLine entry = K8sLogLine::fromRaw(QString::fromUtf8(line));
        // The text is copied before the entry is moved. Both lists grow and shrink together, so
        // one index names the same line in each.
        m_lines.append(entry.text);
        m_entries.append(std::move(entry));
        if (m_lines.size() > m_lineCap) {
            // Emitted while the oldest line is still in place; the new one is already at the end.
            // With a cap of 3, the fourth line makes the size 4, linesDropping(1) is emitted, the
            // first line goes, and linesAppended(2) follows.
            emit linesDropping(1);
            m_lines.removeFirst();
            m_entries.removeFirst();
        }
        // Computed after the removal, so the index is where the new line finally stands.
        emit linesAppended(m_lines.size() - 1);
    }
}

void K8sLogStreamer::setState(bool loading, bool streaming)
{
    // Both flags are set before the signal, so listeners never see one new and one old value.
    m_loading = loading;
    m_streaming = streaming;
    emit stateChanged();
}

} // namespace obre

#include "moc_K8sLogStreamer.cpp"
