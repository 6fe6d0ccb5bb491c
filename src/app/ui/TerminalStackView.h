#pragma once

#include "app/TerminalStackLayout.h"
#include "model/Session.h"
#include "terminal/TerminalContainerReconciler.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace obre {

class AppState;

// The terminal panes of every open terminal tab. A pane is made once per tab and reconnect
// token and stays a child of this view until its tab closes or its token changes: switching
// tabs, splitting and un-splitting only move, show and hide panes, so their shells and
// connections keep running. Panes hear whether they take input through the dynamic property
// "terminalActive".
class TerminalStackView : public QWidget {
    Q_OBJECT
public:
    // Makes the pane of one terminal session (never called for web or RDP sessions).
    using PaneFactory = std::function<QWidget *(const Session &session, QWidget *parent)>;

    // Tells a pane whether it is shown and takes input, after every layout. The stack never
    // focuses a pane: a pane takes the focus when it becomes active, not on a relayout.
    using PaneUpdater = std::function<void(QWidget *pane, bool isActive, bool isVisible)>;

    explicit TerminalStackView(PaneFactory factory, QWidget *parent = nullptr);
    void setPaneUpdater(PaneUpdater updater) { m_updater = std::move(updater); }

    // Brings the panes up to date; does nothing when the inputs equal the last ones. Panes are
    // made and ended at once; where they stand and which is shown follows in one layout pass
    // queued on the event loop, however many changes come before it.
    void setInputs(const TerminalStackInputs &inputs);
    const TerminalStackInputs &inputs() const { return m_inputs; }

    // Ends every pane (and with it its shell or connection) and makes no new one.
    void endAll();

    // What is drawn over the panes while the selected tab is a side of the split (a
    // placeholder until one is given); it covers the whole stack and lets the pointer
    // through where it shows nothing.
    void setSplitOverlay(QWidget *overlay);
    QWidget *splitOverlay() const { return m_splitOverlay; }

    // The live pane of a session, if any.
    QWidget *pane(const QUuid &sessionId) const;
    // How many times the panes were brought up to date (the equality gate's effect).
    int updateCount() const { return m_updateCount; }

    // What the stack shows when it has no pane to show.
    enum class Shown { welcome, empty, panes };
    Shown shown() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The area behind the terminals, seen where none is shown.
    void paintEvent(QPaintEvent *event) override;

private:
    // Who asked for a layout pass, as the container's trace lines name it. The window model's
    // updates after the first reach setConfiguration through its update bridge, which is
    // what they are named by.
    enum class Originator { modelUpdate, setConfiguration, setFrameSize, reentrant, unknown };
    static QString originatorLabel(Originator originator);
    void reconcile(Originator originator = Originator::unknown);
    // Size changes queue one layout pass on the event loop, and the size changes that come
    // before it runs join it. A configuration is laid out at once (taking the place of a pass
    // queued before it): a terminal starts once it has been shown, so each of several tabs
    // opened in one turn (a folder's "Open All Sessions") is shown as it opens.
    enum class PassTiming { now, queued };
    void scheduleLayoutPass(Originator originator, PassTiming timing);
    void performLayoutPass();
    void layoutPanes();
    void traceFrame(QWidget *pane, const QRect &frame);

    struct Pane {
        QPointer<QWidget> widget; // none for web and RDP sessions
    };

    PaneFactory m_factory;
    PaneUpdater m_updater;
    TerminalStackInputs m_inputs;
    bool m_hasInputs = false;
    QHash<QUuid, Pane> m_panes;
    TerminalContainerReconciler m_reconciler;
    QWidget *m_welcome;
    QWidget *m_splitOverlay;
    Shown m_shown = Shown::welcome;
    int m_updateCount = 0;
    bool m_inPass = false;
    bool m_layoutPassPending = false;
};

// The window's empty workspace: shown while no tab is open. It offers this computer's
// shell, so closing the last tab never leaves the window without a way back.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(QWidget *parent = nullptr);

signals:
    void openMyComputerRequested();
};

} // namespace obre
