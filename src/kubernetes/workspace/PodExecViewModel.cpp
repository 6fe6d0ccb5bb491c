#include "kubernetes/workspace/PodExecViewModel.h"

#include <QCoreApplication>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;

ExecSessionBridge::ExecSessionBridge(OutputHandler outputHandler, CloseHandler closeHandler)
    : m_outputHandler(std::move(outputHandler))
    , m_closeHandler(std::move(closeHandler))
{
}

void ExecSessionBridge::didReceive(const QByteArray &data, ExecChannel channel)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [self = shared_from_this(), data, channel] {
        self->m_outputHandler(data, channel);
    });
}

void ExecSessionBridge::didClose(const std::optional<KubernetesError> &error)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = shared_from_this(), error] { self->m_closeHandler(error); });
}

PodExecViewModel::PodExecViewModel(KubernetesExecSession::Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}

PodExecViewModel::~PodExecViewModel()
{
    // The shell ends with the drawer that shows it.
    if (m_session)
        m_session->close();
}

void PodExecViewModel::start(KubernetesAPIClient *client, const QString &podName, const QString &namespaceName,
                             const QString &containerName, const QStringList &command)
{
    stop();
    const quint64 generation = ++m_generation;
    QPointer<PodExecViewModel> self = this;
    auto *session = new KubernetesExecSession(client, podName, namespaceName, containerName, command, m_services);
    m_bridge = std::make_shared<ExecSessionBridge>(
        [self, generation](const QByteArray &data, ExecChannel channel) {
            if (self)
                self->received(generation, data, channel);
        },
        [self, generation, session = QPointer(session)](const std::optional<KubernetesError> &error) {
            // A closed session goes once its close notice is out.
            if (session)
                session->deleteLater();
            if (self)
                self->closed(generation, error);
        });
    session->setDelegate(m_bridge);
    m_session = session;
    m_target = namespaceName + u'/' + podName;
    m_printed = false;
    m_endError.reset();
    m_stdout = outputDecoder();
    m_stderr = outputDecoder();
    setRunning(true);
    setOutput(QString());

    [](QPointer<PodExecViewModel> self, QPointer<KubernetesExecSession> session, quint64 generation) -> QCoro::Task<> {
        QCoro::Task<K8sResult<void>> connecting = session->connect();
        const K8sResult<void> connected = co_await connecting;
        if (connected)
            co_return;
        if (session)
            session->deleteLater();
        if (!self || self->m_generation != generation)
            co_return;
        self->m_endError = connected.error();
        self->append(u"[error: "_s + connected.error().description() + u"]\n"_s);
        self->m_session = nullptr;
        self->setRunning(false);
    }(self, session, generation);
}

void PodExecViewModel::stop()
{
    if (m_session)
        m_session->close();
    m_session = nullptr;
    m_bridge.reset();
    setRunning(false);
}

void PodExecViewModel::setOutput(const QString &text)
{
    m_output = text.right(maxOutputChars);
    emit outputReset();
}

void PodExecViewModel::append(const QString &text)
{
    if (text.isEmpty())
        return;
    m_output += text;
    if (m_output.size() > maxOutputChars) {
        // Drop the oldest quarter at once (from a line start where there is one), so that a
        // steady stream trims rarely.
        qsizetype cut = m_output.size() - maxOutputChars * 3 / 4;
        const qsizetype lineStart = m_output.indexOf(u'\n', cut);
        if (lineStart >= 0 && lineStart < m_output.size() - 1)
            cut = lineStart + 1;
        m_output.remove(0, cut);
        emit outputTrimmed();
        return;
    }
    emit outputAppended(text);
}

void PodExecViewModel::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged(running);
}

// Bytes that are not UTF-8 come out as NUL characters, which are then dropped (as a terminal
// drops a NUL): they show neither as text nor as a replacement mark.
QStringDecoder PodExecViewModel::outputDecoder()
{
    return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInvalidToNull);
}

void PodExecViewModel::received(quint64 generation, const QByteArray &data, ExecChannel channel)
{
    if (generation != m_generation)
        return;
    if (!data.isEmpty())
        m_printed = true;
    // Each channel keeps its own decoder: a character split between two messages comes
    // out whole with the second.
    QStringDecoder &decoder = channel == ExecChannel::stderr ? m_stderr : m_stdout;
    QString text = decoder.decode(data);
    text.remove(QChar::Null);
    append(text);
}

void PodExecViewModel::closed(quint64 generation, const std::optional<KubernetesError> &error)
{
    // A late notice of a session a later start replaced changes nothing of the new one.
    if (generation != m_generation)
        return;
    m_session = nullptr;
    m_endError = error;
    if (error)
        append(u"\n[closed: "_s + error->description() + u"]\n"_s);
    else
        append(u"\n[session closed]\n"_s);
    setRunning(false);
}

} // namespace obre
