#pragma once

#include "model/Session.h"
#include "platform/terminal/PtySession.h"
#include "security/AskpassSetup.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/SudoPromptDetector.h"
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
    const std::optional<Session> &credentialSession() const { return m_credentialSession; }
    bool isAlternateScreen() const { return m_alternateScreen; }
    // The id of the remote session folder, set by the SSH launch.
    const std::optional<QString> &remoteSessionId() const { return m_remoteSessionId; }
    void setRemoteSessionId(std::optional<QString> id) { m_remoteSessionId = std::move(id); }
    // While a runbook drives the terminal, prompts are left to it.
    bool isRunbookDriving() const { return m_runbookDriving; }
    void setRunbookDriving(bool driving) { m_runbookDriving = driving; }

    // Set by a runbook driver while it drives the terminal: every output chunk, and the end.
    void setOnPtyBytesObserved(std::function<void(QByteArrayView bytes)> observer)
    {
        m_onPtyBytesObserved = std::move(observer);
    }
    // Each working directory the child reports; OSC 7 is parsed only while one is set.
    void setOnPwdChange(std::function<void(const QString &path)> handler) { m_onPwdChange = std::move(handler); }
    // Password and sudo prompt handling, given each decoded chunk while no runbook drives.
    void setPromptHandler(std::function<void(const QString &text)> handler) { m_promptHandler = std::move(handler); }
    // Set by the attached view: whether it has been given its size.
    void setViewHasSize(std::function<bool()> hasSize) { m_viewHasSize = std::move(hasSize); }

    // The detector of the terminal's context; the terminal feeds it every output chunk.
    TerminalContextDetector *contextDetector() const { return m_contextDetector.get(); }
    void setContextDetector(std::unique_ptr<TerminalContextDetector> detector)
    {
        m_contextDetector = std::move(detector);
    }
    // Askpass materials of a Vault password login; removed (and told under vaultAskpassTag)
    // when the child ends, fails to start, or the terminal goes first.
    static constexpr QLatin1StringView vaultAskpassTag{"ssh-vault"};
    void setVaultAskpass(std::optional<AskpassSetup> materials) { m_vaultAskpass = std::move(materials); }
    void releaseVaultAskpass();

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

    // Erases the screen and the scrollback; nothing reaches the child.
    void clearScreenAndScrollback();
    void feedText(const QString &text) { PtySession::feed(QByteArrayView(text.toUtf8())); }

    // InteractiveTerminal
    void setCredentialSession(std::optional<Session> session) override { m_credentialSession = std::move(session); }
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override
    {
        m_onPtyExitObserved = std::move(observer);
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
    // What a prompt handler is given of a chunk: at least the last UTF-16 units of the output
    // that the sudo prompt detector keeps, which take at most 3 bytes each.
    static constexpr qsizetype promptTailBytes = 3 * SudoPromptDetector::window;
    static QByteArrayView promptTail(QByteArrayView bytes);
    const QString &decoded(QByteArrayView bytes);
    void handleOsc7(const QString &text);
    bool mayHoldWorkingDirectory(QByteArrayView bytes) const;

    std::optional<Session> m_credentialSession;
    bool m_alternateScreen = false;
    std::optional<QString> m_remoteSessionId;
    bool m_runbookDriving = false;
    std::function<void(QByteArrayView bytes)> m_onPtyBytesObserved;
    std::function<void(std::optional<qint32> exitCode)> m_onPtyExitObserved;
    std::function<void(const QString &path)> m_onPwdChange;
    std::function<void(const QString &text)> m_promptHandler;
    std::function<bool()> m_viewHasSize;
    std::unique_ptr<TerminalContextDetector> m_contextDetector;
    std::optional<AskpassSetup> m_vaultAskpass;
    Osc7Parser m_osc7;
    QString m_decoded; // reused for each chunk's text
    std::function<void()> m_pendingStart;
    Launch m_launch = Launch::idle;
};

} // namespace obre
