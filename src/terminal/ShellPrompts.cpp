/*
 * Maps each session to the detector reading its output and passes prompt questions on to it.
 */
#include "terminal/ShellPrompts.h"

#include "terminal/TerminalContextDetector.h"

namespace obre {

void ShellPrompts::attach(const QUuid &sessionId, const TerminalContextDetector *detector)
{
    // Replaces an earlier entry. If a new detector attaches before the old one detaches, the
    // pointer comparison in detach() keeps the new one.
    m_detectors.insert(sessionId, detector);
}

void ShellPrompts::detach(const QUuid &sessionId, const TerminalContextDetector *detector)
{
    const auto it = m_detectors.constFind(sessionId);
    if (it != m_detectors.constEnd() && *it == detector)
        m_detectors.remove(sessionId);
}

bool ShellPrompts::showsPrompt(const QUuid &sessionId) const
{
    const TerminalContextDetector *detector = m_detectors.value(sessionId);
    return detector && detector->showsShellPrompt();
}

} // namespace obre
