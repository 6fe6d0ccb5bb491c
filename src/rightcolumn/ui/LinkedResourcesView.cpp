/*
 * Draws a tree of linked resources as a column of hand-painted rows that fold, unfold and open
 * what they stand for. New nodes and fold changes both end in rebuild(), which discards the old
 * content and lets addRow() build the rows again recursively. A click travels back from a row
 * through closures that wait for the next event loop turn, then either flip the fold or pass the
 * node's action to the view's callback. Two free functions connect this to the application state:
 * one gathers the data that links are drawn from, the other carries out an action.
 */
#include "rightcolumn/ui/LinkedResourcesView.h"

#include "appstate/AppState.h"
#include "appstate/TerminalTabs.h"
#include "window/Navigation.h"
#include "model/TunnelsStore.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/Symbols.h"
#include "sftp/FileBrowsers.h"
#include "tunnels/TunnelManager.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QColor grey(0x6E, 0x6E, 0x6E);
const QColor primary(0xE8, 0xE8, 0xE8);
const QColor hoverTitle(0x64, 0xB5, 0xF6);

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor statusColor(LinkedResourceStatus status)
{
    switch (status) {
    case LinkedResourceStatus::active: return QColor(0x34, 0xC7, 0x59);
    case LinkedResourceStatus::inactive: return withAlpha(grey, 0.5);
    case LinkedResourceStatus::missing:
    case LinkedResourceStatus::warning: return QColor(0xF5, 0x9E, 0x0B);
    case LinkedResourceStatus::error: return QColor(0xF8, 0x71, 0x71);
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new status is added without a colour.
    return grey;
}

// One node's line: indent mark, status dot, kind symbol, title and subtitle, trailing mark.
class LinkedNodeRow : public QWidget {
public:
    LinkedNodeRow(const LinkedResourceNode &node, int depth, bool expanded, std::function<void()> toggle,
                  std::function<void()> activate, QWidget *parent)
        : QWidget(parent)
        , m_node(node)
        , m_depth(depth)
        , m_expanded(expanded)
        , m_toggle(std::move(toggle))
        , m_activate(std::move(activate))
    {
        setObjectName(u"LinkedNodeRow-"_s + node.id);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        // The vertical policy is Fixed, so the height comes from sizeHint(); the two numbers there
        // and here must change together.
        setMinimumHeight(depth == 0 ? 34 : 28);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The row paints its texts itself; assistive tools read the subtitle from here.
        setAccessibleDescription(node.subtitle.value_or(QString()));
    }

    bool hovered() const { return m_hovered; }
    // Spans the full row height so the fold target is larger than the painted mark. In a row 240
    // wide it starts at x = 216 and is 14 wide, leaving a margin of 10.
    QRect chevronRect() const { return QRect(width() - 10 - 14, 0, 14, height()); }
    QSize sizeHint() const override { return {240, m_depth == 0 ? 34 : 28}; }

protected:
    void enterEvent(QEnterEvent *) override { setHovered(true); }
    void leaveEvent(QEvent *) override { setHovered(false); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the row and released elsewhere counts as cancelled.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        const bool hasChildren = !m_node.children.isEmpty();
        // The order matters for a node with both children and an action: the chevron folds it and
        // the rest of the row opens it. Without an action, the whole row folds, and a row with
        // neither ignores the click.
        if (hasChildren && chevronRect().contains(event->position().toPoint()))
            m_toggle();
        else if (m_node.targetAction)
            m_activate();
        else if (hasChildren)
            m_toggle();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Rows without an action get no hover look, since a click there opens nothing.
        const bool highlight = m_hovered && m_node.targetAction;
        if (highlight)
            p.fillRect(rect(), QColor(255, 255, 255, 10));
        // x is a running left edge that each part below moves on. Depth indents twice: here by 14
        // per level, and again through the two spaces per level in the mark.
        int x = 10 + 14 * m_depth;
        const int mid = height() / 2;
        if (m_depth >= 1) {
            const QString mark = QString(2 * m_depth, u' ') + u"└ "_s;
            p.setFont(designFont(9));
            p.setPen(withAlpha(grey, 0.35));
            const int w = p.fontMetrics().horizontalAdvance(mark);
            p.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, mark);
            x += w + 5;
        }
        if (m_node.status) {
            p.setPen(Qt::NoPen);
            p.setBrush(statusColor(*m_node.status));
            p.drawEllipse(QRectF(x, mid - 2.5, 5, 5));
        }
        // The dot's space is taken even when there is no status, so symbols and titles of one
        // depth stay in line.
        x += 5 + 5;
        const QColor accent = withAlpha(m_node.accentColor(), 0.8);
        Symbols::icon(linkedKindSymbol(m_node.kind), accent).paint(&p, QRect(x + 1, mid - 5, 10, 10));
        x += 12 + 5;

        const bool hasChildren = !m_node.children.isEmpty();
        // Room for the chevron or arrow is kept only when one is drawn, so a childless row with an
        // action elides its title earlier while hovered. A top-level row 240 wide with children
        // has x = 37 here and gets 240 - 10 - 18 - 37 = 175 for text; the lower bound of 0 covers
        // very narrow rows.
        const int trailing = hasChildren || highlight ? 14 + 4 : 0;
        const int textWidth = std::max(0, width() - 10 - trailing - x);
        const QFont titleFont = designFont(m_depth == 0 ? 11 : 10.5, QFont::Medium);
        const QFont subtitleFont = designFont(9);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int subtitleHeight = m_node.subtitle ? QFontMetrics(subtitleFont).height() + 1 : 0;
        // Title and subtitle are centred as one block; the extra 1 in subtitleHeight is the gap
        // between them, which the subtitle's y adds again.
        int y = mid - (titleHeight + subtitleHeight) / 2;
        p.setFont(titleFont);
        p.setPen(highlight ? hoverTitle : withAlpha(primary, m_depth == 0 ? 0.9 : 0.78));
        p.drawText(QRect(x, y, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_node.title, Qt::ElideRight, textWidth));
        if (m_node.subtitle) {
            y += titleHeight + 1;
            p.setFont(subtitleFont);
            p.setPen(withAlpha(grey, 0.6));
            // Elided in the middle so that both the start and the end of a long subtitle stay
            // readable.
            p.drawText(QRect(x, y, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(*m_node.subtitle, Qt::ElideMiddle, textWidth));
        }
        const QColor markColor = withAlpha(grey, 0.55);
        // Cuts the chevron area down to a centred square of 8. For a height of 34, mid is 17, so
        // 13 comes off the top and 13 off the bottom, and 3 off each side.
        const QRect mark = chevronRect().adjusted(3, mid - 4, -3, -(height() - mid - 4));
        if (hasChildren)
            Symbols::icon(m_expanded ? u"chevron.down"_s : u"chevron.right"_s, markColor).paint(&p, mark);
        else if (highlight)
            Symbols::icon(u"arrow.up.right"_s, markColor).paint(&p, mark);
    }

private:
    void setHovered(bool hovered)
    {
        if (m_hovered == hovered)
            return;
        m_hovered = hovered;
        update();
    }

    // A copy, because setNodes() can replace the view's list while this row still waits for its
    // deferred deletion.
    LinkedResourceNode m_node;
    int m_depth;
    bool m_expanded;
    bool m_hovered = false;
    std::function<void()> m_toggle;
    std::function<void()> m_activate;
};

QWidget *divider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(12, 0, 0, 0);
    auto *line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(u"background: rgba(255, 255, 255, 20);"_s);
    row->addWidget(line);
    return holder;
}

} // namespace

// Tabs, sessions and tunnels are read once, at the call, while the two path functions look up the
// state each time they run. Those functions may outlive the state, so they hold a guarded pointer
// and give no path once it is gone. A null store or manager leaves its field at the default.
LinkedResourceSources linkedResourceSources(const AppState &state, const TunnelsStore *tunnels,
                                            const TunnelManager *manager)
{
    LinkedResourceSources sources;
    sources.tabs = state.tabs().activeTabs();
    sources.sessions = state.inventory().sessions();
    const QPointer<const AppState> guarded(&state);
    // A terminal's directory is kept under its session's id; a file browser's folder under its
    // session's id too, or its machine's when the tab is attached to a terminal.
    sources.terminalPath = [guarded](const WorkspaceTab &tab) {
        return guarded ? guarded->terminals().path(tab.session.id) : std::nullopt;
    };
    sources.sftpPath = [guarded](const WorkspaceTab &tab) {
        return guarded ? guarded->files().tabRemotePath(tab.id, tab.session.id) : std::nullopt;
    };
    if (tunnels)
        sources.tunnels = tunnels->tunnels();
    if (manager)
        sources.tunnelStates = manager->lifecycleStates;
    return sources;
}

// The id means a tab in the first three cases and a tunnel in the last. Only openSession also
// moves the sidebar to the Sessions section.
void performLinkedAction(AppState &state, const LinkedResourceAction &action)
{
    switch (action.kind) {
    case LinkedResourceAction::Case::openSession:
        state.navigation().setSidebarSection(SidebarSection::sessions);
        state.tabs().setSelectedTabId(action.id);
        break;
    case LinkedResourceAction::Case::openTab:
    case LinkedResourceAction::Case::openWebTab:
        state.tabs().setSelectedTabId(action.id);
        break;
    case LinkedResourceAction::Case::openTunnel:
        state.navigation().request(TunnelNavigation{action.id});
        break;
    }
}

// A caller that keeps the collapsed set and passes it again carries the folds over to a new view.
// A null pointer is replaced by a fresh set, so the other methods use m_collapsed without a check.
LinkedResourcesView::LinkedResourcesView(QList<LinkedResourceNode> nodes, Perform perform,
                                         std::shared_ptr<QSet<QString>> collapsed, QWidget *parent)
    : QWidget(parent)
    , m_nodes(std::move(nodes))
    , m_perform(std::move(perform))
    , m_collapsed(collapsed ? std::move(collapsed) : std::make_shared<QSet<QString>>())
{
    setObjectName(u"LinkedResourcesView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    rebuild();
}

void LinkedResourcesView::setNodes(QList<LinkedResourceNode> nodes)
{
    m_nodes = std::move(nodes);
    rebuild();
}

// The set holds the folded ids, not the open ones. Folding an id that is not in the current tree
// has no lasting effect, because rebuild() drops it again.
void LinkedResourcesView::setExpanded(const QString &nodeId, bool expanded)
{
    if (expanded)
        m_collapsed->remove(nodeId);
    else
        m_collapsed->insert(nodeId);
    rebuild();
}

namespace {
// Walks into folded nodes too, so a fold inside a folded parent is still there when the parent is
// opened.
void collectIds(const QList<LinkedResourceNode> &nodes, QSet<QString> &ids)
{
    for (const LinkedResourceNode &node : nodes) {
        ids.insert(node.id);
        collectIds(node.children, ids);
    }
}
} // namespace

void LinkedResourcesView::rebuild()
{
    // A folded row stays folded while its node stays; a node that went and comes back starts
    // unfolded, as every new row does.
    QSet<QString> present;
    collectIds(m_nodes, present);
    // Prunes the shared set in place, so other holders see it too: with a and b folded and only b
    // and c present, b remains. An empty node list therefore clears every fold.
    m_collapsed->intersect(present);
    if (m_content) {
        // deleteLater() leaves the old content alive until the event loop runs; hiding it keeps it
        // from showing beside the new content and takes it out of the layout.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The cast relies on the constructor setting a QVBoxLayout before its first rebuild().
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_nodes.isEmpty()) {
        column->setContentsMargins(0, 24, 0, 24);
        column->setSpacing(8);
        auto *symbol = new QLabel(m_content);
        symbol->setPixmap(Symbols::icon(u"link.circle"_s, grey).pixmap(20, 20));
        symbol->setAlignment(Qt::AlignCenter);
        auto *text = new QLabel(u"No linked resources"_s, m_content);
        text->setObjectName(u"LinkedEmpty"_s);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(u"color: #6E6E6E; font-size: 11px; background: transparent;"_s);
        column->addWidget(symbol);
        column->addWidget(text);
        return;
    }
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        addRow(column, m_nodes[i], 0);
        // Dividers go between top-level nodes, below any open children: three nodes get two.
        if (i + 1 < m_nodes.size())
            column->addWidget(divider(m_content));
    }
}

// Adds the node's row and, if it is open, a block with its children one level deeper. The closures
// capture copies of the id and action, since the node reference may be dead by the time they run.
void LinkedResourcesView::addRow(QVBoxLayout *column, const LinkedResourceNode &node, int depth)
{
    const QString id = node.id;
    const bool expanded = isExpanded(id);
    const QPointer<LinkedResourcesView> self(this);
    auto toggle = [self, id] {
        // The row goes with the rebuild, so the rebuild waits until its click has returned.
        QTimer::singleShot(0, self, [self, id] {
            // The fold state is read when the timer fires, not when the row was built, so two
            // quick clicks fold and unfold instead of asking for the same state twice.
            if (self)
                self->setExpanded(id, !self->isExpanded(id));
        });
    };
    auto activate = [self, action = node.targetAction] {
        QTimer::singleShot(0, self, [self, action] {
            if (self && action && self->m_perform)
                self->m_perform(*action);
        });
    };
    column->addWidget(new LinkedNodeRow(node, depth, expanded, std::move(toggle), std::move(activate), m_content));
    // Children of a folded node get no widgets at all; opening it builds them in the next
    // rebuild().
    if (!expanded || node.children.isEmpty())
        return;
    auto *block = new QWidget(m_content);
    block->setObjectName(u"LinkedChildren-"_s + id);
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(u"QWidget#LinkedChildren-%1 { background: rgba(255, 255, 255, 4); }"_s.arg(id));
    auto *children = new QVBoxLayout(block);
    children->setContentsMargins(0, 0, 0, 0);
    children->setSpacing(0);
    // Child rows are created under m_content and move into the block when its layout takes them,
    // so deeper blocks nest inside it.
    for (const LinkedResourceNode &child : node.children)
        addRow(children, child, depth + 1);
    column->addWidget(block);
}

} // namespace obre
