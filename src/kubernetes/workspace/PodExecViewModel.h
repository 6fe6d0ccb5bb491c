#pragma once

#include "kubernetes/workspace/KubernetesExecSession.h"

#include <QObject>
#include <QPointer>
#include <QStringDecoder>

#include <functional>
#include <memory>

namespace obre {

// A session's delegate: hands each output message and the close notice to its two handlers on
// a later turn of the UI thread, in the order the session produced them. Each notice keeps the
// bridge alive until delivered.
class ExecSessionBridge : public KubernetesExecDelegate, public std::enable_shared_from_this<ExecSessionBridge> {
public:
    using OutputHandler = std::function<void(const QByteArray &, ExecChannel)>;
    using CloseHandler = std::function<void(const std::optional<KubernetesError> &)>;

    ExecSessionBridge(OutputHandler outputHandler, CloseHandler closeHandler);

    void didReceive(const QByteArray &data, ExecChannel channel) override;
    void didClose(const std::optional<KubernetesError> &error) override;

private:
    OutputHandler m_outputHandler;
    CloseHandler m_closeHandler;
};

// The state behind the drawer's exec shell: one session at a time, everything it prints in
// one text (the newest `maxOutputChars` characters: a shell left following a log would
// otherwise hold all it ever printed in memory), and whether it runs. Notices of a session
// that a later start replaced change nothing. UI thread.
class PodExecViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxOutputChars = 1 << 20;

    explicit PodExecViewModel(KubernetesExecSession::Services services = {}, QObject *parent = nullptr);
    ~PodExecViewModel() override;

    // The panel's connect and disconnect, named start and stop because QObject's own connect()
    // and disconnect() would be hidden by them.
    // Stops any session, empties the output and starts the command; returns at once.
    void start(KubernetesAPIClient *client, const QString &podName, const QString &namespaceName,
               const QString &containerName, const QStringList &command);
    // Ends the current session; its "[session closed]" line follows on a later turn.
    void stop();

    const QString &output() const { return m_output; }
    void setOutput(const QString &text);
    bool running() const { return m_running; }
    KubernetesExecSession *session() const { return m_session; }
    // The pod and container of the last session started ("namespace/pod").
    QString target() const { return m_target; }
    // Whether the last session printed anything, and how it ended (nothing: orderly or running).
    bool printedOutput() const { return m_printed; }
    const std::optional<KubernetesError> &endError() const { return m_endError; }

signals:
    // The whole output changed (a start, a clear); new text at its end; new text at its end
    // while the cap dropped the oldest.
    void outputReset();
    void outputAppended(const QString &text);
    void outputTrimmed();
    void runningChanged(bool running);

private:
    static QStringDecoder outputDecoder();
    void append(const QString &text);
    void setRunning(bool running);
    void received(quint64 generation, const QByteArray &data, ExecChannel channel);
    void closed(quint64 generation, const std::optional<KubernetesError> &error);

    KubernetesExecSession::Services m_services;
    QString m_output;
    bool m_running = false;
    QPointer<KubernetesExecSession> m_session;
    std::shared_ptr<ExecSessionBridge> m_bridge;
    quint64 m_generation = 0; // of the last start; a notice carries its session's
    QStringDecoder m_stdout = outputDecoder();
    QStringDecoder m_stderr = outputDecoder();
    QString m_target;
    bool m_printed = false;
    std::optional<KubernetesError> m_endError;
};

} // namespace obre
