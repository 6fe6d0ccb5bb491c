#include "terminal/ui/PasswordAwareTerminalView.h"

#include "core/Diagnostics.h"
#include "core/SidebarPerfTrace.h"
#include "platform/UserDefaults.h"
#include "platform/terminal/TerminalPasteText.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/TerminalAppearance.h"
#include "terminal/ui/TerminalSearchBarView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <unistd.h>

namespace obre {

// The tab's view-update trace (TerminalTabView) runs on every update of every terminal: off
// unless asked for (QT_LOGGING_RULES="obre.terminal.zoom.info=true"). The view's own zoom and
// frame lines below are always written: they are what a developer follows a zoom through
// layout with, and a frame change writes only two.
Q_LOGGING_CATEGORY(lcTerminalZoom, "obre.terminal.zoom", QtWarningMsg)

namespace {

// With Ctrl+Shift: the find bar's key.
constexpr int findKey = Qt::Key_G;

// Milliseconds since the epoch of the latest zoom gesture in any terminal; 0 before any.
qint64 zoomStartMs = 0;

QStringList droppedFilePaths(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

QString zoomDeltaText()
{
    if (zoomStartMs == 0)
        return QStringLiteral("Δt=---");
    const double ms = double(QDateTime::currentMSecsSinceEpoch() - zoomStartMs);
    return QStringLiteral("Δt=+%1ms").arg(ms, 7, 'f', 2);
}

PasswordAwareTerminalView::PasswordAwareTerminalView(QWidget *parent)
    : TerminalView(new TerminalSession, parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    sessionChanged();
}

PasswordAwareTerminalView::~PasswordAwareTerminalView()
{
    if (m_placing && !ownsSession())
        releaseSession(m_placing);
}

// ---- the session ----

PtySession *PasswordAwareTerminalView::makeSession()
{
    return new TerminalSession;
}

void PasswordAwareTerminalView::sessionChanged()
{
    TerminalSession *session = terminalSession();
    if (session == m_placing)
        return;
    releaseSession(m_placing);
    m_placing = session;
    QPointer<PasswordAwareTerminalView> self(this);
    session->setViewHasSize([self] { return !self || self->testAttribute(Qt::WA_Resized); });
    connect(session, &TerminalSession::startDeferred, this, [this] {
        QPointer<PasswordAwareTerminalView> self(this);
        QTimer::singleShot(placementWaitMs, this, [self] {
            if (self)
                self->placeSession();
        });
    });
    if (session->hasPendingStart() && testAttribute(Qt::WA_Resized))
        placeSession();
}

void PasswordAwareTerminalView::releaseSession(TerminalSession *session)
{
    if (!session)
        return;
    session->disconnect(this);
    session->setViewHasSize(nullptr);
    // A start that waited for this view waits no longer: the child gets the session's grid.
    session->runPendingStart();
}

void PasswordAwareTerminalView::placeSession()
{
    TerminalSession *session = terminalSession();
    if (!session->hasPendingStart())
        return;
    // A hidden view keeps the size its layout gave it until shown: take the grid from it now.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(size(), QSize());
        QCoreApplication::sendEvent(this, &resize);
    }
    session->runPendingStart();
}

// ---- keys ----

bool PasswordAwareTerminalView::isCommandKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == (Qt::ControlModifier | Qt::ShiftModifier) && !(event->modifiers() & Qt::KeypadModifier);
}

PasswordAwareTerminalView::ZoomKey PasswordAwareTerminalView::zoomKeyOf(const QKeyEvent *event)
{
    if (!isCommandKey(event))
        return ZoomKey::none;
    switch (event->key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return ZoomKey::in;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return ZoomKey::out;
    case Qt::Key_0:
    case Qt::Key_ParenRight:
        return ZoomKey::reset;
    default:
        return ZoomKey::none;
    }
}

bool PasswordAwareTerminalView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCommandKey(key)
            && (key->key() == findKey || key->key() == Qt::Key_K || zoomKeyOf(key) != ZoomKey::none)) {
            event->accept();
            return true;
        }
    }
    return TerminalView::event(event);
}

void PasswordAwareTerminalView::keyPressEvent(QKeyEvent *event)
{
    // A key the find field left comes up to its parent, this view: it is the field's, and
    // must not reach the child (an arrow would recall the shell's history, a paste run there),
    // nor clear or zoom the terminal.
    if (findFieldHasFocus()) {
        event->ignore();
        return;
    }
    if (isCommandKey(event)) {
        const ZoomKey zoom = zoomKeyOf(event);
        if (event->key() == findKey) {
            showFindBar();
            return;
        }
        if (event->key() == Qt::Key_K) {
            clearScreenAndScrollback();
            return;
        }
        if (zoom != ZoomKey::none) {
            zoomStartMs = QDateTime::currentMSecsSinceEpoch();
            // The key's own character: with Control held the event's text is often a control
            // character, and Command's Shift turns "-" and "0" into "_" and ")".
            const QString character = zoom == ZoomKey::out ? QStringLiteral("-")
                : zoom == ZoomKey::reset                  ? QStringLiteral("0")
                : event->key() == Qt::Key_Plus            ? QStringLiteral("+")
                                                          : QStringLiteral("=");
            trace(QStringLiteral("KEY.entry char=%1 keyCode=%2 repeat=%3")
                      .arg(character, QString::number(event->nativeScanCode()),
                           event->isAutoRepeat() ? QStringLiteral("true") : QStringLiteral("false")));
            if (zoom == ZoomKey::reset)
                applyFontPointSize(resetFontSize);
            else
                zoomBy(zoom == ZoomKey::in ? 1 : -1);
            trace(QStringLiteral("KEY.exit char=%1").arg(character));
            return;
        }
    }
    TerminalView::keyPressEvent(event);
}

// ---- font zoom ----

bool PasswordAwareTerminalView::findFieldHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return m_searchBar && focus && m_searchBar->isAncestorOf(focus);
}

void PasswordAwareTerminalView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        TerminalView::wheelEvent(event);
        return;
    }
    event->accept();
    double step = 0;
    if (!event->pixelDelta().isNull())
        step = event->pixelDelta().y() > 0 ? 0.5 : event->pixelDelta().y() < 0 ? -0.5 : 0;
    else
        step = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
    if (step == 0)
        return;
    zoomStartMs = QDateTime::currentMSecsSinceEpoch();
    // The step as a decimal even when whole ("1.0"), as the other zoom lines write it. Qt
    // reports a touchpad's coasting as one more phase: it goes in the momentum field, with no
    // phase of its own, so that the two fields read as the gesture's and the coasting's.
    const bool coasting = event->phase() == Qt::ScrollMomentum;
    trace(QStringLiteral("SCROLL.entry step=%1 phase=%2 momentum=%3")
              .arg(QString::number(step, 'f', 1))
              .arg(coasting ? 0 : uint(event->phase()))
              .arg(coasting ? uint(event->phase()) : 0));
    zoomBy(step);
    trace(QStringLiteral("SCROLL.exit"));
}

void PasswordAwareTerminalView::zoomBy(double step)
{
    const double current = fontPointSize();
    const double next = std::clamp(current + step, minimumFontSize, maximumFontSize);
    if (std::abs(next - current) >= 0.01)
        applyFontPointSize(next);
}

QString PasswordAwareTerminalView::fontFamily() const
{
    return m_preferences ? m_preferences->fontFamily() : TerminalPreferences::defaultFontFamily;
}

void PasswordAwareTerminalView::applyFontPointSize(double points)
{
    trace(QStringLiteral("applyFontPointSize.IN  target=%1").arg(points, 0, 'f', 2));
    applyFont(*this, points, fontFamily());
    trace(QStringLiteral("applyFontPointSize.afterFontSet"));
    UserDefaults::standard().setValue(terminalFontSizeKey, points);
    trace(QStringLiteral("applyFontPointSize.afterDefaultsWrite"));
}

QString PasswordAwareTerminalView::traceIdentity() const
{
    const bool main = QThread::currentThread() == qApp->thread();
    return QStringLiteral("tv=%1 %2 main=%3 tid=%4")
        .arg(quintptr(this) & 0xffff, 4, 16, QLatin1Char('0'))
        .arg(zoomDeltaText(), main ? QStringLiteral("Y") : QStringLiteral("N"))
        .arg(qint64(gettid()));
}

void PasswordAwareTerminalView::trace(const QString &label)
{
    const QSizeF cell = cellSize();
    const QSizeF optimal = gridSize();
    // The label may hold typed text: it goes in last, so no later step reads markers in it.
    const QString line =
        QStringLiteral("%12 %13 pt=%1 cols=%2 rows=%3 cellW=%4 cellH=%5 frame=%6x%7 bounds=%8x%9 opt=%10x%11")
            .arg(fontPointSize(), 0, 'f', 2)
            .arg(columns())
            .arg(rows())
            .arg(columns() >= 1 ? cell.width() : 0, 0, 'f', 2)
            .arg(rows() >= 1 ? cell.height() : 0, 0, 'f', 2)
            .arg(width())
            .arg(height())
            .arg(width())
            .arg(height())
            .arg(optimal.width(), 0, 'f', 0)
            .arg(optimal.height(), 0, 'f', 0)
            .arg(traceIdentity(), label);
    diagnostic(u"HZOOM", line);
    emit zoomTraceWritten(DiagnosticLine{QtInfoMsg, QStringLiteral("HZOOM"), line}.line());
}

void PasswordAwareTerminalView::resizeEvent(QResizeEvent *event)
{
    traceFrameChange(event);
    layoutFindBar();
    placeSession();
}

// The frame change with its two lines; the sidebar trace times this much of it, not the
// start of a child that waited for the size.
void PasswordAwareTerminalView::traceFrameChange(QResizeEvent *event)
{
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::tvResize);
    const int columnsBefore = columns();
    const int rowsBefore = rows();
    diagnostic(u"HZOOM",
               QStringLiteral("%1 setFrameSize.IN  old=%2x%3 new=%4x%5 pt=%6 cols=%7 rows=%8")
                   .arg(traceIdentity())
                   .arg(event->oldSize().width())
                   .arg(event->oldSize().height())
                   .arg(event->size().width())
                   .arg(event->size().height())
                   .arg(fontPointSize(), 0, 'f', 2)
                   .arg(columnsBefore)
                   .arg(rowsBefore));
    TerminalView::resizeEvent(event);
    diagnostic(u"HZOOM",
               QStringLiteral("%1 setFrameSize.OUT cols=%2→%3 rows=%4→%5")
                   .arg(traceIdentity())
                   .arg(columnsBefore)
                   .arg(columns())
                   .arg(rowsBefore)
                   .arg(rows()));
}

// ---- find bar and context menu ----

void PasswordAwareTerminalView::showFindBar()
{
    if (!m_searchBar) {
        m_searchBar = new TerminalSearchBarView(this, this);
        if (QWidget *scrollBarBox = verticalScrollBar()->parentWidget(); scrollBarBox && scrollBarBox != this)
            scrollBarBox->installEventFilter(this);
    }
    m_searchBar->show();
    m_searchBar->raise();
    layoutFindBar();
    QPointer<PasswordAwareTerminalView> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_searchBar) {
            self->m_searchBar->searchField()->setFocus(Qt::ShortcutFocusReason);
            self->m_searchBar->searchField()->selectAll();
        }
    });
}

void PasswordAwareTerminalView::layoutFindBar()
{
    if (m_searchBar && m_searchBar->isVisible())
        m_searchBar->setGeometry(0, 0, width(), TerminalSearchBarView::barHeight);
}

bool PasswordAwareTerminalView::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area raises its scroll bar over its other children whenever it lays them out
    // (a resize, a new scrollback range): the bar goes back on top, or the scroll bar covers
    // its right end and the close button.
    if (event->type() == QEvent::ZOrderChange && m_searchBar && m_searchBar->isVisible()
        && watched == verticalScrollBar()->parentWidget())
        m_searchBar->raise();
    return TerminalView::eventFilter(watched, event);
}

QMenu *PasswordAwareTerminalView::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *copyAction = menu->addAction(tr("Copy"), this, &TerminalView::copy);
    copyAction->setEnabled(hasSelection());
    menu->addAction(tr("Paste"), this, &TerminalView::paste);
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &TerminalView::selectAll);
    TerminalMenuSanitizer::trim(menu);
    return menu;
}

void PasswordAwareTerminalView::mousePressEvent(QMouseEvent *event)
{
    // The right button opens the context menu (contextMenuEvent) and is not reported.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    TerminalView::mousePressEvent(event);
}

void PasswordAwareTerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// ---- drag and drop ----

void PasswordAwareTerminalView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFilePaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PasswordAwareTerminalView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedFilePaths(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PasswordAwareTerminalView::dropEvent(QDropEvent *event)
{
    const QStringList paths = droppedFilePaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    typeDroppedPaths(paths);
    setFocus(Qt::OtherFocusReason);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PasswordAwareTerminalView::typeDroppedPaths(const QStringList &paths)
{
    if (!paths.isEmpty())
        sendText(pasteSafeText(TerminalLaunch::shellQuotedPaths(paths)));
}

} // namespace obre

#include "moc_PasswordAwareTerminalView.cpp"
