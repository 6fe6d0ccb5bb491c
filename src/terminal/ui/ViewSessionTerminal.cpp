#include "terminal/ui/ViewSessionTerminal.h"

#include "terminal/ui/PasswordAwareTerminalView.h"

namespace obre {

ViewSessionTerminal::ViewSessionTerminal(PasswordAwareTerminalView &view)
    : m_view(&view)
{
}

void ViewSessionTerminal::sendToChild(const QByteArray &bytes)
{
    if (m_view)
        m_view->send(bytes);
}

QString ViewSessionTerminal::lastScreenLine() const
{
    if (!m_view)
        return {};
    const TerminalScreen &screen = m_view->engine().screen();
    for (qint64 line = screen.lastLineId(); line >= screen.screenTopId(); --line) {
        const QString text = screen.text({{line, 0}, {line, screen.columns() - 1}});
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

std::optional<QString> ViewSessionTerminal::remoteSessionId() const
{
    return m_view ? m_view->remoteSessionId : std::nullopt;
}

void ViewSessionTerminal::setRunbookDriving(bool driving)
{
    if (m_view)
        m_view->isRunbookDriving = driving;
}

bool ViewSessionTerminal::isRunbookDriving() const
{
    return m_view && m_view->isRunbookDriving;
}

bool ViewSessionTerminal::isAlternateScreen() const
{
    return m_view && m_view->isAlternateScreen;
}

void ViewSessionTerminal::setStepObservers(std::function<void(const QByteArray &)> output,
                                           std::function<void(std::optional<qint32>)> exit)
{
    if (!m_view)
        return;
    if (output)
        m_view->onPtyBytesObserved = [output = std::move(output)](QByteArrayView bytes) {
            output(bytes.toByteArray());
        };
    else
        m_view->onPtyBytesObserved = nullptr;
    m_view->onPtyExitObserved = std::move(exit);
}

QObject *ViewSessionTerminal::lifetime()
{
    return m_view;
}

} // namespace obre
