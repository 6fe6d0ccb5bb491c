#include "app/ui/TerminalStackView.h"

#include "modules/ui/NeighbourPlaceholder.h"
#include "core/SidebarPerfTrace.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace obre {

WelcomeView::WelcomeView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WelcomeView"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background: #191A1B;"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->addStretch();
    auto *symbol = new QLabel(this);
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
    m_hasInputs = false;
    reconcile();
}

void TerminalStackView::setSplitOverlay(QWidget *overlay)
{
    delete m_splitOverlay;
    m_splitOverlay = overlay;
    m_splitOverlay->setParent(this);
    layoutPanes();
}

QWidget *TerminalStackView::pane(const QUuid &sessionId) const
{
    const auto it = m_panes.constFind(sessionId);
    return it == m_panes.cend() ? nullptr : it->widget.data();
}

void TerminalStackView::endAll()
{
    m_factory = nullptr;
    for (const Pane &pane : std::as_const(m_panes))
        delete pane.widget.data();
    m_panes.clear();
    reconcile();
}

void TerminalStackView::setInputs(const TerminalStackInputs &inputs)
{
    if (m_hasInputs && inputs == m_inputs)
        return;
    m_inputs = inputs;
    m_hasInputs = true;
    ++m_updateCount;
    reconcile();
}

void TerminalStackView::reconcile()
{
    // Panes of closed tabs, and panes given a new reconnect token, go; nothing else does.
    QList<QUuid> open;
    for (const WorkspaceTab &tab : std::as_const(m_inputs.terminalTabs))
        open << tab.id;
    const QList<QUuid> existing = m_panes.keys();
    const TerminalContainerChanges changes =
        m_reconciler.reconcile(open, m_inputs.reconnectTokens, QSet<QUuid>(existing.cbegin(), existing.cend()));
    for (const QUuid &id : changes.ended) {
        delete m_panes.value(id).widget.data();
        m_panes.remove(id);
    }
    for (const WorkspaceTab &tab : std::as_const(m_inputs.terminalTabs)) {
        if (!changes.made.contains(tab.id) || m_panes.contains(tab.id))
            continue;
        Pane pane;
        if (tab.session.type != SessionType::web && tab.session.type != SessionType::rdp && m_factory) {
            pane.widget = m_factory(tab.session, this);
            pane.widget->hide();
        }
        m_panes.insert(tab.id, pane);
    }

    if (!m_inputs.hasAnyTabs)
        m_shown = Shown::welcome;
    else if (m_inputs.terminalTabs.isEmpty() && !m_inputs.splitState)
        m_shown = Shown::empty;
    else
        m_shown = Shown::panes;
    m_welcome->setVisible(m_shown == Shown::welcome);
    layoutPanes();
}

void TerminalStackView::layoutPanes()
{
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::layoutPasses);
    const double w = width();
    const double h = height();
    m_welcome->setGeometry(rect());
    for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it) {
        QWidget *widget = it->widget;
        if (!widget)
            continue;
        const TerminalLayout layout = terminalLayout(m_inputs, it.key(), w, h);
        const bool visible = m_shown == Shown::panes && layout.isVisible;
        const QRect frame = layout.frame.toAlignedRect();
        widget->setGeometry(frame.x(), frame.y(), std::max(frame.width(), 1), std::max(frame.height(), 1));
        const bool active = visible && isTerminalActive(m_inputs, it.key());
        if (widget->property("terminalActive").toBool() != active)
            widget->setProperty("terminalActive", active);
        widget->setVisible(visible);
        // The pane takes the focus itself when it becomes active; a relayout never moves it.
        if (m_updater)
            m_updater(widget, active, visible);
    }
    const bool overlay = m_shown == Shown::panes && m_inputs.isSelectedTabInSplit();
    m_splitOverlay->setGeometry(rect());
    m_splitOverlay->setVisible(overlay);
    if (overlay)
        m_splitOverlay->raise();
}

void TerminalStackView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

} // namespace obre

#include "moc_TerminalStackView.cpp"
