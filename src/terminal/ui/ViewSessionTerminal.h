#pragma once

#include "terminal/SessionTerminal.h"

#include <QPointer>

namespace obre {

class PasswordAwareTerminalView;

// The remote features' view of a terminal tab while its session still lives in the view:
// runbook steps and sudo fills reach the child, its output and its screen through here.
class ViewSessionTerminal final : public SessionTerminal {
public:
    explicit ViewSessionTerminal(PasswordAwareTerminalView &view);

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
    QPointer<PasswordAwareTerminalView> m_view;
};

} // namespace obre
