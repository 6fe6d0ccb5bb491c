#pragma once

#include "platform/terminal/ui/TerminalView.h"
#include "platform/ui/DesignFont.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/TerminalSession.h"
#include "terminal/ui/TerminalSearchBarView.h"

#include <QPointer>

class QMenu;

namespace obre {

// The terminal view of every terminal tab and runbook SSH pane: shows a TerminalSession (its
// own until another is attached) and carries what the operator uses around it: the context
// menu, the find bar, the font zoom and dropped files typed as shell-quoted paths. While it has
// no size yet, the session's child waits for it (TerminalSession::startWhenPlaced).
class PasswordAwareTerminalView : public TerminalView {
    Q_OBJECT
public:
    explicit PasswordAwareTerminalView(QWidget *parent = nullptr);
    ~PasswordAwareTerminalView() override;

    // The session shown; never null.
    TerminalSession *terminalSession() const { return static_cast<TerminalSession *>(session()); }
    // Shows `session`, which outlives the view (see TerminalView::attachSession).
    void attachSession(TerminalSession *session) { TerminalView::attachSession(session); }

    // Find bar, on Ctrl+Shift+G (Ctrl+Shift+F is the window's search); also the Edit menu's
    // "Find in Terminal…".
    Q_INVOKABLE void showFindBar();
    TerminalSearchBarView *searchBarView() const { return m_searchBar; }

    // The context menu: "Copy", "Paste", a separator, "Select All".
    QMenu *makeContextMenu(QWidget *parent);

    // Font zoom: applies the size, clamped by the caller, and stores it as the default for new
    // terminals. Limits and the reset size of the zoom gestures:
    void applyFontPointSize(double points);
    static constexpr double minimumFontSize = 9;
    static constexpr double maximumFontSize = 32;
    static constexpr double resetFontSize = 13;
    double fontPointSize() const { return designSize(terminalFont()); }
    // The preferences whose font family the zoom keeps; without them, the default family.
    void setPreferences(TerminalPreferences &preferences) { m_preferences = &preferences; }
    QString fontFamily() const;

    // How long a start waits for the view's size when nobody lays it out.
    static constexpr int placementWaitMs = 2000;

    // Erases the screen and the scrollback; nothing reaches the child.
    void clearScreenAndScrollback() { terminalSession()->clearScreenAndScrollback(); }
    // Types the paths, shell-quoted, as if the operator had typed them.
    void typeDroppedPaths(const QStringList &paths);

signals:
    // A diagnostic "[HZOOM]" line was written (the line as written).
    void zoomTraceWritten(const QString &line);

protected:
    PtySession *makeSession() override;
    void sessionChanged() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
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
    void zoomBy(double step);
    // The terminal's keys (find, clear, zoom) are its own only while it, not its find bar, has the keyboard.
    bool findFieldHasFocus() const;
    void trace(const QString &label);
    void traceFrameChange(QResizeEvent *event);
    QString traceIdentity() const;
    void layoutFindBar();

    // The session's child may start now that the view has its size (or waited long enough).
    void placeSession();
    void releaseSession(TerminalSession *session);

    QPointer<TerminalSearchBarView> m_searchBar;
    QPointer<TerminalSession> m_placing; // the session whose starts this view's size gates
    QPointer<TerminalPreferences> m_preferences;
};

// The time since the latest zoom gesture in any terminal, as the trace lines show it.
QString zoomDeltaText();

} // namespace obre
