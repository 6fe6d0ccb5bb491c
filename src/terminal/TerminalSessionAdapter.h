#pragma once

#include "terminal/SessionTerminal.h"

#include <QPointer>

namespace obre {

class TerminalSession;

// The remote features' view of a tab's terminal session: runbook steps and sudo fills reach
// the child, its output and its screen through here. Holds the session weakly.
class TerminalSessionAdapter final : public SessionTerminal {
public:
    explicit TerminalSessionAdapter(TerminalSession &session);

    void sendToChild(const QByteArray &bytes) override;
    QString lastScreenLine() const override;
    std::optional<QString> remoteSessionId() const override;
    void setRunbookDriving(bool driving) override;
    bool isRunbookDriving() const override;
    bool isAlternateScreen() const override;
    void setStepObservers(std::function<void(const QByteArray &)> output,
                          std::function<void(std::optional<qint32>)> exit) override;
    QObject *lifetime() override;

private:
    QPointer<TerminalSession> m_session;
};

} // namespace obre
