#pragma once

#include "kubernetes/workspace/K8sLogLine.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace obre {

class AuditLogStore;
class KubernetesAPIClient;
class KubernetesStore;
class K8sLineStream;

struct K8sLogStreamerServices {
    // The saved clusters that name the client's cluster in the audit events; none: unnamed.
    const KubernetesStore *store = nullptr;
    AuditLogStore *audit = nullptr; // the shared audit log when null
};

// Follows one pod's log: the last lines, then each new line as the container writes it.
// Keeps the newest `lineCap()` lines. Starting again ends the stream that ran; stopping or deleting the streamer ends
// the transfer. Opening a log, and the start or failure of its stream, go to the audit log. UI thread.
class K8sLogStreamer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxLines = 10'000;

    explicit K8sLogStreamer(K8sLogStreamerServices services = {}, QObject *parent = nullptr);
    ~K8sLogStreamer() override;

    void start(KubernetesAPIClient &client, const QString &namespaceName, const QString &pod,
               const std::optional<QString> &container, int tailLines = 500);
    void stop();

    bool isLoading() const { return m_loading; }
    bool isStreaming() const { return m_streaming; }
    // The lines' texts, oldest first, and the same lines with their marks.
    const QStringList &lines() const { return m_lines; }
    const QList<K8sLogLine> &entries() const { return m_entries; }
    qsizetype lineCap() const { return m_lineCap; }
    void setLineCap(qsizetype count) { m_lineCap = std::max<qsizetype>(count, 1); }
    const QString &error() const { return m_error; }
    QString pod() const { return m_pod; }

signals:
    // Lines from `from` on are new; 0 also after a start cleared the lines.
    void linesAppended(qsizetype from);
    // The oldest `count` lines are about to go to keep the cap (still readable now).
    void linesDropping(qsizetype count);
    void stateChanged();

private:
    friend struct K8sLogStreamerRun;
    void append(const QList<QByteArray> &lines);
    void setState(bool loading, bool streaming);

    K8sLogStreamerServices m_services;
    QStringList m_lines;
    QList<K8sLogLine> m_entries;
    qsizetype m_lineCap = maxLines;
    QString m_error;
    QString m_pod;
    bool m_loading = false;
    bool m_streaming = false;
    quint64 m_generation = 0;
    QPointer<K8sLineStream> m_stream;
};

} // namespace obre
