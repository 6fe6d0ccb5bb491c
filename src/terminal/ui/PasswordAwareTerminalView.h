#pragma once

#include "model/Session.h"
#include "platform/terminal/ui/TerminalView.h"
#include "security/AskpassSetup.h"
#include "security/InteractiveSSHRegistry.h"
#include "terminal/TerminalContextDetector.h"
#include "terminal/TerminalOutputTap.h"
#include "terminal/ui/TerminalSearchBarView.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace obre {

// The terminal view of every terminal tab and runbook SSH pane: the emulator's process-backed
// view plus what the system needs around it. It taps every chunk of child output after the
// emulator has shown it (context detector, runbook driver, alternate-screen tracking, prompt
// handling, OSC 7 working directories), reports the child's exit, types dropped files as
// shell-quoted paths, and carries the context menu, the find bar and the font zoom.
class PasswordAwareTerminalView : public TerminalView, public InteractiveTerminalView {
    Q_OBJECT
public:
    explicit PasswordAwareTerminalView(QWidget *parent = nullptr);
    ~PasswordAwareTerminalView() override;

    using TerminalView::feed;

    // The saved SSH session of the tab: the fallback scope of sudo prompt handling.
    std::optional<Session> biometricSession;
    bool isAlternateScreen = false;
    // Set by a runbook driver while it drives the tab: every output chunk, and the child's end.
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

    // InteractiveTerminalView
    void setBiometricSession(std::optional<Session> session) override { biometricSession = std::move(session); }
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override
    {
        onPtyExitObserved = std::move(observer);
    }
    void feed(const QString &text) override { feedText(text); }
    QObject *object() override { return this; }

    // Find bar.
    void showFindBar();
    TerminalSearchBarView *searchBarView() const { return m_searchBar; }

    // The context menu: "Copy", "Paste", a separator, "Select All".
    QMenu *makeContextMenu(QWidget *parent);

    // Font zoom: applies the size, clamped by the caller, and stores it as the default for new
    // terminals. Limits and the reset size of the zoom gestures:
    void applyFontPointSize(double points);
    static constexpr double minimumFontSize = 9;
    static constexpr double maximumFontSize = 32;
    static constexpr double resetFontSize = 13;
    double fontPointSize() const { return terminalFont().pointSizeF(); }

    // Runs `start` (which starts the child) once the view has its real size, so the child's
    // terminal has the pane's size from its first line on: at once when a layout or its owner
    // has sized the view, else at the view's first resize, or after `placementWait` when nobody
    // lays it out. Input sent meanwhile reaches the child once it runs.
    void startWhenPlaced(std::function<void()> start);
    static constexpr int placementWaitMs = 2000;

    // Erases the screen and the scrollback; nothing reaches the child.
    void clearScreenAndScrollback();
    // Types the paths, shell-quoted, as if the operator had typed them.
    void typeDroppedPaths(const QStringList &paths);

signals:
    // A diagnostic "[HZOOM]" line was written (the line as written).
    void zoomTraceWritten(const QString &line);

protected:
    void dataReceived(QByteArrayView bytes) override;
    void sendData(QByteArrayView bytes) override;
    void processEnded(std::optional<int> exitCode) override;

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class ZoomKey { none, in, out, reset };
    static ZoomKey zoomKeyOf(const QKeyEvent *event);
    static bool isCommandKey(const QKeyEvent *event);
    void handleOsc7(const QString &text);
    bool mayHoldWorkingDirectory(QByteArrayView bytes) const;
    void zoomBy(double step);
    void trace(const QString &label);
    QString traceIdentity() const;
    void layoutFindBar();

    Osc7Parser m_osc7;
    QString m_decoded; // reused for each chunk's text
    QPointer<TerminalSearchBarView> m_searchBar;
    std::function<void()> m_pendingStart;
    QByteArray m_heldInput;
    void runPendingStart();
};

// The time since the latest zoom gesture in any terminal, as the trace lines show it.
QString zoomDeltaText();

} // namespace obre
