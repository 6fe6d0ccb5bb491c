#include "terminal/TerminalSessionAdapter.h"

#include "terminal/TerminalSession.h"

namespace obre {

TerminalSessionAdapter::TerminalSessionAdapter(TerminalSession &session)
    : m_session(&session)
{
}

void TerminalSessionAdapter::sendToChild(const QByteArray &bytes)
{
    if (m_session)
        m_session->write(bytes);
}

QString TerminalSessionAdapter::lastScreenLine() const
{
    if (!m_session)
        return {};
    const TerminalScreen &screen = m_session->engine().screen();
    for (qint64 line = screen.lastLineId(); line >= screen.screenTopId(); --line) {
        const QString text = screen.text({{line, 0}, {line, screen.columns() - 1}});
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

std::optional<QString> TerminalSessionAdapter::remoteSessionId() const
{
    return m_session ? m_session->remoteSessionId() : std::nullopt;
}

void TerminalSessionAdapter::setRunbookDriving(bool driving)
{
    if (m_session)
        m_session->setRunbookDriving(driving);
}

bool TerminalSessionAdapter::isRunbookDriving() const
{
    return m_session && m_session->isRunbookDriving();
}

bool TerminalSessionAdapter::isAlternateScreen() const
{
    return m_session && m_session->isAlternateScreen();
}

void TerminalSessionAdapter::setStepObservers(std::function<void(const QByteArray &)> output,
                                           std::function<void(std::optional<qint32>)> exit)
{
    if (!m_session)
        return;
    if (output)
        m_session->setOnPtyBytesObserved(
            [output = std::move(output)](QByteArrayView bytes) { output(bytes.toByteArray()); });
    else
        m_session->setOnPtyBytesObserved(nullptr);
    m_session->setOnPtyExitObserved(std::move(exit));
}

QObject *TerminalSessionAdapter::lifetime()
{
    return m_session;
}

} // namespace obre
