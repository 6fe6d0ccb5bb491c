#pragma once

#include <QHash>
#include <QObject>
#include <QUuid>

namespace obre {

class TerminalContextDetector;

// Whether the terminal of each session waits at its shell prompt, as the context detector
// reading its output tells. Detectors enter and leave themselves; a session without one
// shows no prompt. A QObject so that a detector outliving it leaves nothing. UI thread only.
class ShellPrompts : public QObject {
    Q_OBJECT
public:
    void attach(const QUuid &sessionId, const TerminalContextDetector *detector);
    // Only the detector attached for the session leaves; a newer one stays.
    void detach(const QUuid &sessionId, const TerminalContextDetector *detector);
    bool showsPrompt(const QUuid &sessionId) const;

private:
    QHash<QUuid, const TerminalContextDetector *> m_detectors;
};

} // namespace obre
