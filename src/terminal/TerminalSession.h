#pragma once

#include "model/Session.h"
#include "platform/terminal/PtySession.h"
#include "security/AskpassSetup.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalContextDetector.h"
#include "terminal/TerminalOutputTap.h"

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// One terminal of the system: the emulator's session plus what the system keeps around its
// child. It taps every chunk of child output after the engine has taken it (context detector,
// runbook driver, alternate-screen tracking, prompt handling, OSC 7 working directories),
// reports the child's end, and removes the askpass materials of its launch with it. Views
// attach to show it (TerminalView::attachSession); closing one does not end it, destroying it
// does.
class TerminalSession : public PtySession, public InteractiveTerminal {
    Q_OBJECT
public:
    explicit TerminalSession(QObject *parent = nullptr);
    ~TerminalSession() override;

    // The saved SSH session whose credentials the terminal may use: the fallback scope of sudo
    // prompt handling.
    std::optional<Session> credentialSession;
    bool isAlternateScreen = false;
    // Set by a runbook driver while it drives the terminal: every output chunk, and the end.
    std::function<void(QByteArrayView bytes)> onPtyBytesObserved;
    std::function<void(std::optional<qint32> exitCode)> onPtyExitObserved;
    // The id of the remote session folder, set by the SSH launch.
    std::optional<QString> remoteSessionId;
    bool isRunbookDriving = false;
    // Each working directory the child reports; OSC 7 is parsed only while this is set.
    std::function<void(const QString &path)> onPwdChange;
    std::unique_ptr<TerminalContextDetector> contextDetector;
    // Askpass materials of a Vault password login; removed when the child ends.
    std::optional<AskpassSetup> vaultAskpass;
    // Password and sudo prompt handling, given each decoded chunk while no runbook drives.
    std::function<void(const QString &text)> promptHandler;

    // Where the launch of the child stands: waiting for its gates (or its view's size), its
    // child started, refused by a gate, or failed to start.
    enum class Launch { idle, waiting, started, refused, failed };
    Launch launch() const { return m_launch; }
    void setLaunch(Launch launch);

    // Runs `start` (which starts the child) at once, or, while an attached view has no size
    // yet (see viewHasSize), once that view is placed, so the child's terminal has the pane's
    // size from its first line on. Input written meanwhile reaches the child once it runs.
    void startWhenPlaced(std::function<void()> start);
    bool hasPendingStart() const { return bool(m_pendingStart); }
    // Runs the start that waits for placement, if any, and lets held input go.
    void runPendingStart();
    // Set by the attached view: whether it has been given its size.
    std::function<bool()> viewHasSize;

    // Erases the screen and the scrollback; nothing reaches the child.
    void clearScreenAndScrollback();
    void feedText(const QString &text) { PtySession::feed(QByteArrayView(text.toUtf8())); }

    // InteractiveTerminal
    void setCredentialSession(std::optional<Session> session) override { credentialSession = std::move(session); }
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override
    {
        onPtyExitObserved = std::move(observer);
    }
    void feed(const QString &text) override { feedText(text); }
    QObject *object() override { return this; }
    using PtySession::feed;

signals:
    void launchChanged(TerminalSession::Launch launch);
    // A start waits for the attached view's size (see startWhenPlaced).
    void startDeferred();

protected:
    void dataReceived(QByteArrayView bytes) override;
    void processEnded(std::optional<int> exitCode) override;

private:
    void handleOsc7(const QString &text);
    bool mayHoldWorkingDirectory(QByteArrayView bytes) const;

    Osc7Parser m_osc7;
    QString m_decoded; // reused for each chunk's text
    std::function<void()> m_pendingStart;
    Launch m_launch = Launch::idle;
};

} // namespace obre
