/*
 * Keeps one pane for each open terminal tab and shows those that the selection or the split calls
 * for. New inputs are compared with the last ones, then reconciled: panes are deleted and made,
 * and the welcome, empty or pane state is chosen. A layout pass then sets frames, visibility and
 * the active mark; a resize goes straight to such a pass, queued. Hidden panes stay alive, so
 * changing tabs does not make them anew. With the zoom log category on, the steps are also written
 * to the log.
 */
#include "app/ui/TerminalStackView.h"

#include "modules/ui/NeighbourPlaceholder.h"
#include "core/CallStack.h"
#include "core/Diagnostics.h"
#include "core/SidebarPerfTrace.h"
#include "platform/ui/Symbols.h"
#include "terminal/ui/PasswordAwareTerminalView.h"

#include <QHashFunctions>
#include <QLabel>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

// The container's "[HZOOM] CONTAINER" lines go with the terminals' own zoom lines: off unless
// "obre.terminal.zoom.info" is switched on.
Q_LOGGING_CATEGORY(lcTerminalContainer, "obre.terminal.zoom", QtWarningMsg)

namespace {

// Asked before a trace text is built, so that the formatting and the stack capture cost nothing
// while the category is off.
bool tracing()
{
    return lcTerminalContainer().isInfoEnabled();
}

void traceLine(const QString &text)
{
    diagnostic(lcTerminalContainer(), QtInfoMsg, u"HZOOM", QStringLiteral("CONTAINER ") + zoomDeltaText() + u' ' + text);
}

// The call stack under the request: two frames left out, at most twenty, each without its
// address column where it has one.
QString stackText(const QStringList &frames)
{
    static const QRegularExpression address(QStringLiteral(" 0x[0-9a-fA-F]+ "));
    QStringList lines;
    // Lines are numbered from 0 again after the two frames left out, so frame 2 prints as [ 0].
    // Text up to and including the address is cut: "app 0x1f2e main" leaves "main".
    for (int i = 2; i < frames.size() && lines.size() < 20; ++i) {
        const QString &frame = frames[i];
        const QRegularExpressionMatch match = address.match(frame);
        lines << QStringLiteral("  [%1] %2").arg(lines.size(), 2).arg(match.hasMatch() ? frame.mid(match.capturedEnd()) : frame);
    }
    return lines.join(u'\n');
}

} // namespace

WelcomeView::WelcomeView(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet below selects by this name; changing one without the other loses the
    // background.
    setObjectName(QStringLiteral("WelcomeView"));
    // The whole view takes the background, not each label on it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#WelcomeView { background: #191A1B; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    // This stretch and the one at the end share the spare height equally, which keeps the column
    // centred.
    layout->addStretch();
    auto *symbol = new QLabel(this);
    // QColor ignores the alpha byte of a plain number, so 0xF59E0B is opaque although its top byte
    // is 0.
    symbol->setPixmap(Symbols::icon(QStringLiteral("terminal.fill"), QColor(0xF59E0B)).pixmap(60, 60));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Welcome to OBRE"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 22px; font-weight: bold;"));
    layout->addWidget(title);
    auto *open = new QPushButton(Symbols::icon(QStringLiteral("desktopcomputer"), QColor(0xE8E8E8)),
                                 QStringLiteral("Open My Computer"), this);
    open->setObjectName(QStringLiteral("OpenMyComputer"));
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral("QPushButton { color: #E8E8E8; background: #2A2B2E; border: 1px solid #34373F;"
                                       " border-radius: 6px; padding: 7px 16px; }"
                                       "QPushButton:hover { background: #33373E; }"));
    connect(open, &QPushButton::clicked, this, &WelcomeView::openMyComputerRequested);
    layout->addWidget(open, 0, Qt::AlignHCenter);
    layout->addStretch();
}

TerminalStackView::TerminalStackView(PaneFactory factory, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_welcome(new WelcomeView(this))
    , m_splitOverlay(new NeighbourPlaceholder(QStringLiteral("SplitOverlayView"),
                                              QStringLiteral("Split view is not available yet."), {}, this))
{
    setObjectName(QStringLiteral("TerminalStackView"));
    m_splitOverlay->hide();
    // Must be false before the reconcile, whose layout pass then leaves early. It also lets the
    // first setInputs through even when its inputs equal the default ones.
    m_hasInputs = false;
    reconcile();
}

// Takes ownership: the old overlay is deleted and the new one becomes a child. The argument must
// be a widget other than the current one and not null, since the layout uses the pointer untested.
// setParent hides the new overlay, and the pass run at once shows it again where it is due.
void TerminalStackView::setSplitOverlay(QWidget *overlay)
{
    delete m_splitOverlay;
    m_splitOverlay = overlay;
    m_splitOverlay->setParent(this);
    scheduleLayoutPass(Originator::unknown, PassTiming::now);
}

// Null has two meanings here: there is no pane for the id, or the tab has one without a widget, as
// web and remote desktop tabs do.
QWidget *TerminalStackView::pane(const QUuid &sessionId) const
{
    const auto it = m_panes.constFind(sessionId);
    return it == m_panes.cend() ? nullptr : it->widget.data();
}

void TerminalStackView::endAll()
{
    // Dropped first, because the tabs are still in the inputs: panes that the reconcile below adds
    // for them stay without a widget, and no terminal starts again.
    m_factory = nullptr;
    for (const Pane &pane : std::as_const(m_panes))
        delete pane.widget.data();
    // The reconcile takes the keys of this map as the existing panes, so the deleted ones must be
    // gone from it by then.
    m_panes.clear();
    reconcile();
}

void TerminalStackView::setInputs(const TerminalStackInputs &inputs)
{
    if (tracing()) {
        if (m_hasInputs)
            traceLine(QStringLiteral("window model update → setConfiguration"));
        traceLine(QStringLiteral("setConfiguration  sessions=%1 selectedTabId=%2 split=%3 totalSize=%4x%5")
                      .arg(inputs.terminalTabs.size())
                      .arg(inputs.selectedTabId
                               ? inputs.selectedTabId->toString(QUuid::WithoutBraces).toUpper().left(8)
                               : QStringLiteral("nil"))
                      .arg(inputs.splitState ? QStringLiteral("Y") : QStringLiteral("N"))
                      .arg(width())
                      .arg(height()));
    }
    // Worked out before the flag is set further down. It only labels the trace lines and does not
    // change what the pass does.
    const Originator originator = m_hasInputs ? Originator::modelUpdate : Originator::setConfiguration;
    if (m_hasInputs && inputs == m_inputs) {
        // Equal inputs change nothing; traced, the pass still runs to show that (all SKIP).
        if (tracing())
            scheduleLayoutPass(originator, PassTiming::now);
        return;
    }
    m_inputs = inputs;
    m_hasInputs = true;
    // Counts the inputs that differed from the ones before; equal ones have returned already.
    ++m_updateCount;
    reconcile(originator);
}

void TerminalStackView::reconcile(Originator originator)
{
    // Panes of closed tabs, and panes given a new reconnect token, go; nothing else does.
    QList<QUuid> open;
    for (const WorkspaceTab &tab : std::as_const(m_inputs.terminalTabs))
        open << tab.id;
    const QList<QUuid> existing = m_panes.keys();
    // The reconciler gets the open ids, the reconnect tokens and the ids that have a pane, and
    // answers with the ids to end and to make.
    const TerminalContainerChanges changes =
        m_reconciler.reconcile(open, m_inputs.reconnectTokens, QSet<QUuid>(existing.cbegin(), existing.cend()));
    // Ending comes before making: an id that is in both lists must have lost its old entry, or the
    // contains test below would skip its new pane.
    for (const QUuid &id : changes.ended) {
        delete m_panes.value(id).widget.data();
        m_panes.remove(id);
    }
    for (const WorkspaceTab &tab : std::as_const(m_inputs.terminalTabs)) {
        if (!changes.made.contains(tab.id) || m_panes.contains(tab.id))
            continue;
        Pane pane;
        // Web and remote desktop tabs get an entry without a widget. Their ids then count as
        // existing, and the layout skips them.
        if (tab.session.type != SessionType::web && tab.session.type != SessionType::rdp && m_factory) {
            pane.widget = m_factory(tab.session, this);
            // Hidden explicitly, or it would appear together with the stack before it has a frame.
            // The layout pass shows it once it is placed.
            pane.widget->hide();
        }
        m_panes.insert(tab.id, pane);
    }

    // The order matters: with no tabs at all the welcome view wins over everything else. A split
    // keeps the panes state even when the list of terminal tabs is empty.
    if (!m_inputs.hasAnyTabs)
        m_shown = Shown::welcome;
    else if (m_inputs.terminalTabs.isEmpty() && !m_inputs.splitState)
        m_shown = Shown::empty;
    else
        m_shown = Shown::panes;
    m_welcome->setVisible(m_shown == Shown::welcome);
    scheduleLayoutPass(originator, PassTiming::now);
}

QString TerminalStackView::originatorLabel(Originator originator)
{
    // There is no default branch, so a compiler can warn when a new originator has no label.
    switch (originator) {
    case Originator::modelUpdate:
        return QStringLiteral("window-model-update-bridge");
    case Originator::setConfiguration:
        return QStringLiteral("TerminalContainerNSView.setConfiguration");
    case Originator::setFrameSize:
        return QStringLiteral("TerminalContainerNSView.setFrameSize");
    case Originator::reentrant:
        return QStringLiteral("RE-ENTRANT-from-performLayoutPass");
    case Originator::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Queued requests are merged: three resizes before the event loop runs again give one pass. With
// PassTiming::now the pass has run when this returns, though it places nothing while the window
// has no native handle.
void TerminalStackView::scheduleLayoutPass(Originator originator, PassTiming timing)
{
    const bool pending = m_layoutPassPending;
    if (tracing()) {
        traceLine(QStringLiteral("scheduleLayoutPass called%1 originator=%2")
                      .arg(pending ? QStringLiteral(" (coalesced \u2014 already pending)") : QString(),
                           originatorLabel(m_inPass ? Originator::reentrant : originator)));
        traceLine(QStringLiteral("scheduleLayoutPass STACK:\n") + stackText(callStackFrames(0, 22)));
    }
    if (timing == PassTiming::now) {
        // This pass takes the place of the one queued, if any.
        m_layoutPassPending = false;
        performLayoutPass();
        return;
    }
    // The call already queued reads the members when it runs, so it will see the newest state as
    // well.
    if (pending)
        return;
    m_layoutPassPending = true;
    // Cleared before the pass runs, so that a request made during the pass queues the next one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A pass run at once in the meantime has cleared the flag, which leaves this call
            // nothing to do. If another pass was queued after that, the older call serves it and
            // the later one stops here. Calls still queued when the stack is destroyed are
            // dropped, as it is their context object.
            if (!m_layoutPassPending)
                return;
            m_layoutPassPending = false;
            performLayoutPass();
        },
        Qt::QueuedConnection);
}

// A stack whose window has not been shown yet places nothing: showing the window sends it its
// size, which asks for a pass again.
void TerminalStackView::performLayoutPass()
{
    const bool inWindow = window()->windowHandle() != nullptr;
    const bool traced = tracing();
    if (traced)
        traceLine(QStringLiteral("performLayoutPass.IN  window=%1").arg(inWindow ? QStringLiteral("Y") : QStringLiteral("N")));
    if (!inWindow) {
        if (traced)
            traceLine(QStringLiteral("performLayoutPass.OUT (skipped \u2014 no window)"));
        return;
    }
    layoutPanes();
    if (traced)
        traceLine(QStringLiteral("performLayoutPass.OUT"));
}

// Reads the inputs and the chosen state and applies them to the widgets; it never makes or deletes
// a pane. Running it again with the same inputs and size gives the same result.
void TerminalStackView::layoutPanes()
{
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::layoutPasses);
    const bool traced = tracing();
    if (traced)
        traceLine(QStringLiteral("layoutTerminals.IN  bounds=%1x%2 children=%3").arg(width()).arg(height()).arg(m_panes.size()));
    if (!m_hasInputs) {
        if (traced) {
            traceLine(QStringLiteral("layoutTerminals: no configuration \u2014 bailing"));
            traceLine(QStringLiteral("layoutTerminals.OUT"));
        }
        return;
    }
    // Saved and put back, not just cleared, because setting a geometry or calling the updater can
    // lead to a nested pass, and the outer one is still running when that ends. The flag only
    // changes the trace label; it does not stop nesting.
    const bool wasInPass = m_inPass;
    m_inPass = true;
    const double w = width();
    const double h = height();
    // When the whole area is too small, no pane changes its frame or shown state, not even one
    // that should now be hidden.
    const bool areaTooSmall = w < minTerminalLayoutDimension || h < minTerminalLayoutDimension;
    // The iterators run over the map itself, so nothing called from this loop, the updater
    // included, may add or remove panes.
    for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it) {
        QWidget *widget = it->widget;
        if (!widget)
            continue;
        const TerminalLayout layout = terminalLayout(m_inputs, it.key(), w, h);
        bool visible = m_shown == Shown::panes && layout.isVisible;
        // Rounds outwards to whole pixels: a span from 100.5 to 200.5 becomes 100 to 201.
        // Neighbouring panes of a split so leave no gap, though they may overlap by a pixel.
        const QRect frame = layout.frame.toAlignedRect();
        // Only asked of a pane that should be shown; one that should go is hidden whatever its
        // frame is.
        const bool tooSmall = visible
            && (frame.width() < minTerminalLayoutDimension || frame.height() < minTerminalLayoutDimension);
        // Too small: left as it is, frame and shown state, until the area grows again.
        const bool laidOut = !areaTooSmall && !tooSmall;
        // isHidden reads the pane's own flag. isVisible would also be false while a parent is
        // hidden, and the active pane would lose its mark.
        if (!laidOut)
            visible = !widget->isHidden();
        // A hidden terminal keeps its frame: only a shown one is placed.
        if (laidOut && visible) {
            // The trace may set the geometry itself, to log the terminal's grid before and after.
            // The frame is set below in either case.
            if (traced)
                traceFrame(widget, frame);
            widget->setGeometry(frame.x(), frame.y(), std::max(frame.width(), 1), std::max(frame.height(), 1));
        }
        // Derived from the shown state just settled, so a pane left as it is in a small area can
        // still gain or lose the active mark.
        const bool active = visible && isTerminalActive(m_inputs, it.key());
        // A property never set reads as false, so a pane that has not been active yet is left
        // untouched here.
        if (widget->property("terminalActive").toBool() != active)
            widget->setProperty("terminalActive", active);
        if (laidOut)
            widget->setVisible(visible);
        // The pane takes the focus itself when it becomes active; a relayout never moves it.
        if (m_updater)
            m_updater(widget, active, visible);
    }
    const bool overlay = m_shown == Shown::panes && m_inputs.isSelectedTabInSplit();
    // Sized even while hidden, so that it already covers the whole stack when it is shown and
    // raised above the panes.
    m_splitOverlay->setGeometry(rect());
    m_splitOverlay->setVisible(overlay);
    if (overlay)
        m_splitOverlay->raise();
    m_inPass = wasInPass;
    if (traced)
        traceLine(QStringLiteral("layoutTerminals.OUT"));
}

// The frame line of one shown pane, before its geometry is set: SKIP when it stays within half
// a point, else IN and, once set, OUT with the terminal's grid before and after.
void TerminalStackView::traceFrame(QWidget *pane, const QRect &frame)
{
    // The pane may be the terminal itself or a widget around it. If neither holds, the font size
    // and the grid are logged as 0.
    auto *terminal = qobject_cast<PasswordAwareTerminalView *>(pane);
    if (!terminal)
        terminal = pane->findChild<PasswordAwareTerminalView *>();
    // A short tag that tells the panes apart in the log: the low 16 bits of the pointer's hash as
    // four hex digits, such as 00af. Two panes can share one.
    const QString id = QStringLiteral("%1").arg(::qHash(static_cast<const void *>(pane)) & 0xFFFF, 4, 16, QLatin1Char('0'));
    const double pt = terminal ? terminal->fontPointSize() : 0;
    const int cols = terminal ? terminal->columns() : 0;
    const int rows = terminal ? terminal->rows() : 0;
    const QRect current = pane->geometry();
    const double dw = std::abs(current.width() - frame.width());
    const double dh = std::abs(current.height() - frame.height());
    const double dx = std::abs(current.x() - frame.x());
    const double dy = std::abs(current.y() - frame.y());
    // Both frames are in whole pixels, so a difference is either 0 or at least 1; under 0.5 means
    // equal.
    if (dw < 0.5 && dh < 0.5 && dx < 0.5 && dy < 0.5) {
        traceLine(QStringLiteral("tv=%1 tv.frame.SKIP pt=%2 cols=%3 rows=%4 frame=%5x%6 (all deltas <0.5pt; not writing)")
                      .arg(id)
                      .arg(pt, 0, 'f', 2)
                      .arg(cols)
                      .arg(rows)
                      .arg(current.width())
                      .arg(current.height()));
        return;
    }
    traceLine(QStringLiteral("tv=%1 tv.frame.IN  pt=%2 cols=%3 rows=%4 old=%5x%6 new=%7x%8 \u0394w=%9 \u0394h=%10 "
                             "\u0394x=%11 \u0394y=%12%13")
                  .arg(id)
                  .arg(pt, 0, 'f', 2)
                  .arg(cols)
                  .arg(rows)
                  .arg(current.width())
                  .arg(current.height())
                  .arg(frame.width())
                  .arg(frame.height())
                  .arg(dw, 0, 'f', 2)
                  .arg(dh, 0, 'f', 2)
                  .arg(dx, 0, 'f', 2)
                  .arg(dy, 0, 'f', 2)
                  .arg(dw < 0.5 && dh < 0.5 ? QStringLiteral(" (SIZE UNCHANGED, ORIGIN DIFFERS)") : QString()));
    // Set here and not left to the caller, so that the OUT line can read the grid that follows
    // from the new frame.
    pane->setGeometry(frame);
    traceLine(QStringLiteral("tv=%1 tv.frame.OUT pt=%2 cols=%3\u2192%4 rows=%5\u2192%6 frame=%7x%8")
                  .arg(id)
                  .arg(pt, 0, 'f', 2)
                  .arg(cols)
                  .arg(terminal ? terminal->columns() : 0)
                  .arg(rows)
                  .arg(terminal ? terminal->rows() : 0)
                  .arg(frame.width())
                  .arg(frame.height()));
}

// Paints only the part asked for. The colour is seen where no child covers the stack, as in the
// empty state.
void TerminalStackView::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(event->rect(), QColor::fromRgbF(0.04f, 0.05f, 0.07f));
}

void TerminalStackView::resizeEvent(QResizeEvent *event)
{
    if (tracing())
        traceLine(QStringLiteral("setFrameSize  old=%1x%2 new=%3x%4")
                      .arg(event->oldSize().width())
                      .arg(event->oldSize().height())
                      .arg(event->size().width())
                      .arg(event->size().height()));
    QWidget::resizeEvent(event);
    // The welcome view follows the size at once, as it is cheap to place; the panes wait for the
    // queued pass, so a run of resize events does not lay out the terminals for each one.
    m_welcome->setGeometry(rect());
    scheduleLayoutPass(Originator::setFrameSize, PassTiming::queued);
}

} // namespace obre

#include "moc_TerminalStackView.cpp"
