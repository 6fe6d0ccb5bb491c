/*
 * Builds the sidebar's session list and turns clicks, keys, drags and menus on its rows into calls
 * on the window's model and the stores. When inventory, tabs, tunnels, clusters or navigation
 * change, refreshInputs gathers a complete SessionListInputs for the model; the model resets, and
 * the view finds cursor and chevrons again by row key. Status changes repaint and update the dots'
 * animations, which share one clock. Rows are short-lived, so work that waits for a menu or a
 * confirmation holds ids or copies, and confirmations also hold a QPointer to the panel.
 */
#include "sessionlist/ui/SessionListPanel.h"

#include "platform/ui/Motion.h"

#include "window/WindowModel.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "window/WorkspaceTabs.h"
#include "core/Diagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/ClusterStatusDot.h"
#include "kubernetes/workspace/KubernetesWindow.h"
#include "model/ConfirmationTexts.h"
#include "model/ConnectivityRegistry.h"
#include "model/SubgroupColorKey.h"
#include "model/TunnelsStore.h"
#include "model/ui/ConfirmationDialogs.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionFingerprintService.h"
#include "monitoring/SessionIconLook.h"
#include "monitoring/SessionStatusEngine.h"
#include "platform/ui/Symbols.h"
#include "security/EnvironmentSafeguards.h"
#include "security/ui/ConfirmBox.h"
#include "sessionlist/SessionListFilters.h"
#include "sessionlist/SessionMenus.h"
#include "sessionlist/VisibleHostProbes.h"
#include "sessionlist/ui/ClusterRowPainter.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/MenuText.h"
#include "sessionlist/ui/SessionRowDelegate.h"
#include "sessionlist/ui/TextPrompt.h"
#include "sftp/FileBrowserWindow.h"
#include "terminal/ReachabilityCoordinator.h"
#include "tunnels/TunnelManager.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QWidgetAction>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QEasingCurve>
#include <QSet>
#include <QVariantAnimation>
#include <optional>

namespace obre {

namespace {

using Kind = SessionListModel::RowKind;

// Without a confirmation the action runs before this returns; with one it is handed on and may run
// later. It must therefore hold up either way and not refer to the caller's locals.
void confirmThen(const std::optional<SafeguardConfirmation> &confirmation, std::function<void()> action)
{
    if (!confirmation)
        action();
    else
        ConfirmBox::ask(*confirmation, std::move(action));
}

// The list: clicks go to the panel, the current section's header stays pinned at the top,
// and drags carry the private MIME type.
class SessionListView : public QListView {
public:
    // The flat list of search results sits a little below the search field.
    void setTopPadding(int padding) { setViewportMargins(0, padding, 0, 0); }
    // The view's own selection and drop indicator are off because the panel keeps the selection in
    // SessionSelection and the delegate paints both the selection and the drop highlight. Mouse
    // tracking is on so that moves without a pressed button reach mouseMoveEvent, which sets the
    // cursor.
    SessionListView(SessionListPanel &panel, SessionRowDelegate *delegate)
        : QListView(&panel)
        , m_panel(panel)
        , m_delegate(delegate)
    {
        setItemDelegate(delegate);
        setMouseTracking(true);
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // The list scrolls without indicators, as the sidebar does everywhere.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        viewport()->setAcceptDrops(true);
        // The whole viewport is repainted because the old and the new highlight can lie in
        // different sections.
        connect(&m_dropFade, &MotionValue::changed, this, [this] {
            m_delegate->setDropFade(m_leavingDrop, m_dropFade.number());
            viewport()->update();
        });
    }

protected:
    // Only remembers where the press began. A left press isn't passed on to QListView, which would
    // start its own handling of the current row and of drags; the click is decided on release and
    // the drag in mouseMoveEvent.
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressPos = event->position().toPoint();
        m_pressRow = indexAt(m_pressPos).row();
        if (event->button() != Qt::LeftButton)
            return QListView::mousePressEvent(event);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Every row but a spacer takes clicks.
        const QModelIndex under = indexAt(event->position().toPoint());
        viewport()->setCursor(under.isValid() && (under.flags() & Qt::ItemIsEnabled) ? Qt::PointingHandCursor
                                                                                    : Qt::ArrowCursor);
        // The distance is the sum of both axes and has to exceed 8: a move by (4, 4) is still a
        // click, one by (5, 4) starts a drag.
        if ((event->buttons() & Qt::LeftButton) && m_pressRow >= 0
            && (event->position().toPoint() - m_pressPos).manhattanLength() > 8) {
            startRowDrag(m_pressRow);
            // Ends the press, so the release that follows a drag isn't taken for a click.
            m_pressRow = -1;
            return;
        }
        QListView::mouseMoveEvent(event);
    }
    // A click counts only when it ends on the row it began on; pulling the mouse to another row
    // before letting go cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_pressRow >= 0
            && indexAt(event->position().toPoint()).row() == m_pressRow)
            m_panel.clickRow(m_pressRow, event->modifiers(), event->position().toPoint());
        m_pressRow = -1;
        event->accept();
    }
    // Qt sends this in place of the second press. Handled as a press it sets m_pressRow again, so
    // the second release is a click as well.
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }
    // The rows end 12 points above the bottom once the list is scrolled to its end.
    void updateGeometries() override
    {
        QListView::updateGeometries();
        // Only a list that already scrolls gets the extra room: with a maximum of 0 everything
        // fits, and adding to it would make a short list scroll.
        if (verticalScrollBar()->maximum() > 0)
            verticalScrollBar()->setMaximum(verticalScrollBar()->maximum() + bottomPadding);
    }
    static constexpr int bottomPadding = 12;
    bool viewportEvent(QEvent *event) override
    {
        // A list view repaints every row when its window gains or loses the focus. The rows look
        // the same either way unless the palette says otherwise (the viewport checks that
        // itself); repainting them all would hold up the keys typed into the window just focused.
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
            return QAbstractScrollArea::viewportEvent(event);
        return QListView::viewportEvent(event);
    }
    void setModel(QAbstractItemModel *model) override
    {
        // The base class goes first so that its own reset handler is connected before those below.
        // Slots run in the order they were connected, so the cursor is put back after the view has
        // dropped it.
        QListView::setModel(model);
        // The model rebuilds its rows on every change (a tab opened, a probe result): the
        // keyboard cursor stays on the row it was on.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // The key is taken before the reset, while the index still leads to its row. An empty
            // key means there was no cursor to put back.
            m_currentKey = currentIndex().isValid() ? rowKey(currentIndex()) : QString();
        });
        connect(model, &QAbstractItemModel::modelReset, this, &SessionListView::followChevrons);
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            if (m_currentKey.isEmpty())
                return;
            // A session moved to another group keeps the cursor on it there.
            int found = -1;
            // The exact key is tried over all rows first, so a session listed both under
            // favourites and in its group keeps the cursor on the copy it was on.
            for (int row = 0; row < model->rowCount() && found < 0; ++row)
                if (rowKey(model->index(row, 0)) == m_currentKey)
                    found = row;
            // Headers yield an empty item key and are skipped here: a header that is gone leaves
            // the list without a cursor.
            const QString item = itemKey(m_currentKey);
            for (int row = 0; row < model->rowCount() && found < 0 && !item.isEmpty(); ++row)
                if (itemKey(rowKey(model->index(row, 0))) == item)
                    found = row;
            if (found < 0)
                return;
            // Putting the cursor back must not scroll: the user stays on the rows they scrolled
            // to, even when the cursor's row is out of sight.
            const bool scrolls = hasAutoScroll();
            setAutoScroll(false);
            setCurrentIndex(model->index(found, 0));
            setAutoScroll(scrolls);
        });
    }
    // The window coming back (a dialog closed, another window left) gives the list its focus
    // again without moving the cursor: no row is made current that the user did not go to.
    void focusInEvent(QFocusEvent *event) override
    {
        if (event->reason() == Qt::ActiveWindowFocusReason && !currentIndex().isValid()) {
            QAbstractScrollArea::focusInEvent(event);
            viewport()->update();
            return;
        }
        QListView::focusInEvent(event);
    }
    // The arrow keys move over the rows (the list's own cursor); Return or Space acts on the row
    // as a click does: opens the session, folds a group, expands a cluster.
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool activate =
            event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
        // Only the bare key acts. With a modifier it goes to QListView like any other key.
        if (activate && currentIndex().isValid() && event->modifiers() == Qt::NoModifier) {
            m_panel.clickRow(currentIndex().row(), Qt::NoModifier, std::nullopt);
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
    // A spacer takes no cursor: End or a page that would stop on one stops on its header.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The walk back to an enabled row stops at row 0 at the latest.
        QModelIndex next = QListView::moveCursor(action, modifiers);
        while (next.isValid() && !(next.flags() & Qt::ItemIsEnabled) && next.row() > 0)
            next = model()->index(next.row() - 1, 0);
        return next;
    }
    // Below the last row indexAt gives an invalid index, so the panel receives row -1 and shows
    // the list's general menu.
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        m_panel.showRowMenu(indexAt(event->pos()).row(), event->globalPos());
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Anything with text is accepted while it hovers; whether the place under it takes that
        // text is settled in dropEvent.
        if (droppedText(event->mimeData())) {
            event->acceptProposedAction();
            showDropTarget(indexAt(event->position().toPoint()));
        }
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (droppedText(event->mimeData())) {
            event->acceptProposedAction();
            showDropTarget(indexAt(event->position().toPoint()));
        }
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { showDropTarget({}); }
    // The highlight is cleared first, whatever becomes of the drop. The favourites section takes
    // no drops, neither on its header nor on its rows; elsewhere dropText decides, and the action
    // is accepted only when it returns true.
    void dropEvent(QDropEvent *event) override
    {
        setDragState({});
        const QModelIndex target = indexAt(event->position().toPoint());
        const QString text = droppedText(event->mimeData()).value_or(QString());
        if (target.isValid() && Kind(target.data(SessionListModel::KindRole).toInt()) != Kind::favoritesHeader
            && target.data(SessionListModel::SectionKeyRole).toString() != favoritesSectionKey
            && m_panel.dropText(text, target.data(SessionListModel::GroupRole).toString(), dropSubgroup(target)))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    // The rows are painted as usual, and the pinned header is then drawn over them as a picture.
    // It is no row of its own, so a click there reaches whatever row lies beneath it.
    void paintEvent(QPaintEvent *event) override
    {
        QListView::paintEvent(event);
        const QModelIndex top = indexAt(QPoint(1, 1));
        if (!top.isValid())
            return;
        const auto isSectionHeader = [](const QModelIndex &index) {
            const Kind kind = Kind(index.data(SessionListModel::KindRole).toInt());
            return kind == Kind::groupHeader || kind == Kind::favoritesHeader;
        };
        // Pin the header of the group (or favourites) the topmost row belongs to, its own
        // header included while that is partly scrolled away.
        QModelIndex header;
        // Walks up from the topmost row to the nearest group or favourites header. Subgroup
        // headers are passed over and so are never pinned.
        for (int row = top.row(); row >= 0 && !header.isValid(); --row)
            if (const QModelIndex candidate = model()->index(row, 0); isSectionHeader(candidate))
                header = candidate;
        // A header that still stands fully in view needs no copy; only a negative top means that
        // it has begun to scroll away.
        if (!header.isValid() || visualRect(header).top() >= 0)
            return;
        const int height = SessionRowDelegate::rowHeight(header.data(SessionListModel::KindRole).toInt());
        // The next section's header pushes the pinned one up as it arrives.
        int y = 0;
        // Only rows starting within the pinned header's height can touch it, so the search ends at
        // the first one further down.
        for (int row = top.row() + 1; row < model()->rowCount(); ++row) {
            const QModelIndex below = model()->index(row, 0);
            const int belowTop = visualRect(below).top();
            if (belowTop >= height)
                break;
            if (isSectionHeader(below)) {
                // With a header 30 high and the next one at 20, y is -10: the pinned one is pushed
                // 10 pixels out at the top and the two meet without overlapping.
                y = belowTop - height;
                break;
            }
        }
        QPainter painter(viewport());
        m_delegate->paintHeader(&painter, QRect(0, y, viewport()->width(), height), header);
    }

private:
    // The list's own type first; any other drag is read by its plain text, which names a
    // group header or a session as the list's own drags do. The list takes the action the
    // drag proposes: its own drags offer only a move, while a move taken from another
    // program's text drag would have that program cut the dragged text.
    static std::optional<QString> droppedText(const QMimeData *mime)
    {
        if (mime->hasFormat(SessionListPanel::dragMimeType))
            return QString::fromUtf8(mime->data(SessionListPanel::dragMimeType));
        if (mime->hasText())
            return mime->text();
        return std::nullopt;
    }
    // setMimeData gives the drag ownership of `mime`, so the text is read out beforehand. exec
    // runs its own event loop until the drop, during which the model may rebuild its rows, so
    // `row` isn't used after it.
    void startRowDrag(int row)
    {
        QMimeData *mime = m_panel.dragMimeData(row);
        if (!mime)
            return;
        const QString text = QString::fromUtf8(mime->data(SessionListPanel::dragMimeType));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        if (text.startsWith(groupDragPrefix))
            setDragState({text.mid(groupDragPrefix.size()), {}, {}});
        drag->exec(Qt::MoveAction);
        // A drag dropped outside the list or cancelled leaves nothing dimmed.
        setDragState({});
    }

    // Called for every drag move, it returns early while nothing has changed, so a drag within one
    // section causes no repaints. The tint isn't compared, since it is derived from the target.
    void setDragState(const SidebarDragState &state)
    {
        const SidebarDragState &shown = m_delegate->dragState();
        if (shown.draggingGroup == state.draggingGroup && shown.dropTarget == state.dropTarget)
            return;
        // m_leavingDrop is set before the fade is touched because the fade's changed handler
        // passes it on to the delegate. The value at the start is also handed over directly, so
        // the first repaint already begins from the old highlight.
        if (shown.dropTarget != state.dropTarget) {
            // The highlight moves from one section to the next rather than jumping.
            m_leavingDrop = shown;
            m_dropFade.jumpTo(0.0);
            m_dropFade.setTarget(1.0);
            m_delegate->setDropFade(m_leavingDrop, m_dropFade.number());
        }
        m_delegate->setDragState(state);
        viewport()->update();
    }
    // Only a subgroup's header takes drops into the subgroup: its rows lie in the content of
    // their group, which takes drops into the group itself.
    static QString dropSubgroup(const QModelIndex &index)
    {
        return Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::subgroupHeader
            ? index.data(SessionListModel::SubgroupRole).toString()
            : QString();
    }
    // The section a drop at `index` would land in, tinted in its colour.
    void showDropTarget(const QModelIndex &index)
    {
        // Starts from the group being dragged and an empty target, so leaving the list or hovering
        // over nothing removes the highlight but keeps the dragged group marked.
        SidebarDragState state{m_delegate->dragState().draggingGroup, {}, {}};
        if (index.isValid())
            state.dropTarget = sidebarDropKey(index.data(SessionListModel::SectionKeyRole).toString(),
                                              index.data(SessionListModel::GroupRole).toString(), dropSubgroup(index));
        if (!state.dropTarget.isEmpty()) {
            const QString group = index.data(SessionListModel::GroupRole).toString();
            // The colour is stored on the group's header, so it is looked up from the row upwards.
            // When no header of that group stands above, the tint stays empty.
            for (int row = index.row(); row >= 0; --row) {
                const QModelIndex candidate = model()->index(row, 0);
                if (Kind(candidate.data(SessionListModel::KindRole).toInt()) == Kind::groupHeader
                    && candidate.data(SessionListModel::GroupRole).toString() == group) {
                    state.dropGroupColorHex = candidate.data(SessionListModel::ColorRole).toString();
                    break;
                }
            }
        }
        setDragState(state);
    }

    // An inline-tree expander's chevron turns (0.15 s) when its section opens or closes.
    void followChevrons()
    {
        // Each expander still listed takes its old MotionValue along, which lets a turn go on from
        // the angle it had reached although the model has rebuilt the rows.
        QHash<QString, MotionValue *> kept;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, 0);
            if (Kind(index.data(SessionListModel::KindRole).toInt()) != Kind::clusterTree)
                continue;
            const auto tree = index.data(SessionListModel::TreeRowRole).value<InlineTreeRow>();
            if (tree.kind != InlineTreeRow::Kind::expander)
                continue;
            const QString key = chevronKey(index);
            // take removes the entry from the old hash, so what remains there at the end belongs
            // to rows that are gone.
            MotionValue *turn = m_chevronTurns.take(key);
            if (!turn) {
                turn = new MotionValue(Motion::easeInOut(0.15), this);
                connect(turn, &MotionValue::changed, viewport(), qOverload<>(&QWidget::update));
            }
            turn->setTarget(tree.isExpanded ? 90.0 : 0.0);
            kept.insert(key, turn);
        }
        // Only the leftovers are deleted; those moved into `kept` are in use by the rows.
        qDeleteAll(m_chevronTurns);
        m_chevronTurns = kept;
    }
public:
    // Gives an angle only while the chevron is turning. At rest it is nullopt, and the painter
    // goes by the row's expansion.
    std::optional<double> chevronTurn(const QModelIndex &index) const
    {
        const MotionValue *turn = m_chevronTurns.value(chevronKey(index));
        return turn && turn->isMoving() ? std::optional<double>(turn->number()) : std::nullopt;
    }

    // Makes the change and lets every row it moves spring (0.3 s, damping 0.8) from where it
    // stood to its new place rather than jump there.
    void moveRowsAnimated(const std::function<void()> &change)
    {
        // Runs in three passes: the tops of all rows are noted by place key, the change is made
        // and laid out, and each row found again at another height gets a shift that decays to 0.
        // Row numbers can't be used for this, since the change renumbers them.
        QHash<QString, int> before;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, 0);
            if (const QString key = placeKey(index); !key.isEmpty())
                before.insert(key, visualRect(index).top());
        }
        // `change` is the caller's code and may end with the view destroyed; no member may be
        // touched after it without this check.
        const QPointer<SessionListView> self(this);
        change();
        if (!self)
            return;
        // A view lays out lazily after a model change. Without this call visualRect would not yet
        // give the new places.
        executeDelayedItemsLayout();
        QHash<QString, MotionValue *> moves;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, 0);
            const QString key = placeKey(index);
            const auto was = key.isEmpty() ? before.constEnd() : before.constFind(key);
            // Rows that are new or have stayed where they were get no motion.
            if (was == before.constEnd() || *was == visualRect(index).top())
                continue;
            auto *move = new MotionValue(Motion::spring(0.3, 0.8), this);
            connect(move, &MotionValue::changed, viewport(), qOverload<>(&QWidget::update));
            // The shift is old minus new: a row going from 120 to 60 starts at +60, thus still
            // drawn at 120, and runs down to 0.
            move->jumpTo(double(*was - visualRect(index).top()));
            move->setTarget(0.0);
            moves.insert(key, move);
        }
        // The previous change's motions are dropped as a whole; from here on only this change's
        // rows move.
        qDeleteAll(m_rowMoves);
        m_rowMoves = moves;
        viewport()->update();
    }
    // The vertical offset the delegate adds while painting; 0 for a row that isn't moving. The
    // early return spares building a key for every painted row in the usual case.
    double rowShift(const QModelIndex &index) const
    {
        if (m_rowMoves.isEmpty())
            return 0.0;
        const MotionValue *move = m_rowMoves.value(placeKey(index));
        return move && move->isMoving() ? move->number() : 0.0;
    }
private:
    // The rows of one tree share their rowKey, so the section number is added to tell the
    // expanders apart.
    static QString chevronKey(const QModelIndex &index)
    {
        return rowKey(index) + QLatin1Char('\n')
            + QString::number(int(index.data(SessionListModel::TreeRowRole).value<InlineTreeRow>().section));
    }

    // A session's or cluster's row without its section: the same item wherever it is listed.
    static QString itemKey(const QString &rowKey)
    {
        // rowKey has four parts: kind, section, session id and cluster id. A row with neither id
        // is a header or the like and has no identity apart from its section, so it yields
        // nothing. Otherwise the section is cut out, which makes the keys of a session equal
        // before and after a move to another group.
        QStringList parts = rowKey.split(QLatin1Char('\n'));
        if (parts.size() != 4 || (parts[2].isEmpty() && parts[3].isEmpty()))
            return {};
        parts.removeAt(1);
        return parts.join(QLatin1Char('\n'));
    }

    // A row wherever it is listed; a favourite's copy stays apart from its row in its group.
    // The rows of a cluster's inline tree share one key and move with no animation, as do spacers.
    static QString placeKey(const QModelIndex &index)
    {
        if (const Kind kind = Kind(index.data(SessionListModel::KindRole).toInt());
            kind == Kind::clusterTree || kind == Kind::spacer)
            return {};
        const QString key = rowKey(index);
        if (index.data(SessionListModel::SectionKeyRole).toString() == favoritesSectionKey)
            return key;
        // Headers have no item key and fall back to their full one, so they are matched by kind
        // and section.
        const QString item = itemKey(key);
        return item.isEmpty() ? key : item;
    }

    // Names a row by what it shows instead of by its number, so that it can be found again after a
    // reset. The order of the parts matters: itemKey splits the text and removes the part at index
    // 1.
    static QString rowKey(const QModelIndex &index)
    {
        return QStringList{index.data(SessionListModel::KindRole).toString(),
                           index.data(SessionListModel::SectionKeyRole).toString(),
                           index.data(SessionListModel::SessionIdRole).toString(),
                           index.data(SessionListModel::ClusterIdRole).toString()}
            .join(QLatin1Char('\n'));
    }

    SessionListPanel &m_panel;
    // Only meaningful from one modelAboutToBeReset to the modelReset that follows it.
    QString m_currentKey;
    SessionRowDelegate *m_delegate;
    QPoint m_pressPos;
    // -1 while no press is open, so that neither a move nor a release acts on a row.
    int m_pressRow = -1;
    // The highlight being left, shown fading while m_dropFade runs from 0 to 1.
    SidebarDragState m_leavingDrop;
    MotionValue m_dropFade{Motion::easeInOut(0.15)};
    // The values are children of the view, but those no longer needed are deleted by hand, since
    // the hash is replaced at every reset.
    QHash<QString, MotionValue *> m_chevronTurns; // by expander row
    QHash<QString, MotionValue *> m_rowMoves;     // by place key, the rows of the last animated change
};

// Returns a label without a parent; the layout it is added to hands it to its widget. The size and
// weight go into the font and the colour into the style sheet.
QLabel *label(const QString &text, int pixelSize, const char *color, QFont::Weight weight = QFont::Normal)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(color)));
    return l;
}

// A window without a KubernetesWindow port has nowhere to open the tab, and nothing happens.
void openClusterTab(WindowModel &window, const KubernetesClusterRecord &cluster)
{
    if (KubernetesWindow *clusters = windowPort<KubernetesWindow>(window))
        clusters->openKubernetesTab(cluster);
}

} // namespace

// Null for `reachability` or `kubernetes` means the application's own service. Both are used
// without a further check, so one of the two sources has to supply them. The widgets come first,
// then the connections, and the first filling of the model last, since it touches nearly all that
// was built before.
SessionListPanel::SessionListPanel(WindowModel &appState, ReachabilityCoordinator *reachability, QWidget *parent,
                                   KubernetesStore *kubernetes)
    : QWidget(parent)
    , m_appState(appState)
    , m_reachability(reachability ? reachability : m_appState.services().reachability)
    , m_kubernetes(kubernetes ? kubernetes : m_appState.services().kubernetesStore)
    , m_onSelectCluster([this](const std::optional<QUuid> &id) {
        // Without an id, which stands for no cluster being selected, the loop matches nothing and
        // no tab is opened.
        for (const KubernetesClusterRecord &cluster : m_kubernetes->clusters()) {
            if (id && cluster.id == *id)
                openClusterTab(m_appState, cluster);
        }
    })
{
    setAutoFillBackground(true);
    // In a style sheet's selector the `::` of a class name is written as `--`.
    setStyleSheet(QStringLiteral("obre--SessionListPanel, QListView { background: #191A1B; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *filterBox = new QWidget;
    filterBox->setObjectName(QStringLiteral("filterBox"));
    filterBox->setAttribute(Qt::WA_StyledBackground);
    filterBox->setStyleSheet(
        QStringLiteral("#filterBox { background: #191A1B; border: 1px solid #34373F; border-radius: 6px; }"));
    auto *field = new QHBoxLayout(filterBox);
    field->setContentsMargins(10, 6, 10, 6);
    field->setSpacing(6);
    auto *filterSymbol = new QLabel;
    filterSymbol->setPixmap(
        Symbols::icon(QStringLiteral("magnifyingglass"), QColor(QStringLiteral("#6E6E6E"))).pixmap(11, 11));
    field->addWidget(filterSymbol);
    m_filter = new QLineEdit;
    m_filter->setPlaceholderText(QStringLiteral("Filter sessions…"));
    m_filter->setFrame(false);
    m_filter->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; padding: 0; font-size: 12px; }"));
    field->addWidget(m_filter, 1);
    // Shown for any text, spaces included, though spaces alone filter nothing.
    auto *clearFilter = new QToolButton;
    clearFilter->setObjectName(QStringLiteral("clearFilterButton"));
    clearFilter->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), QColor(QStringLiteral("#6E6E6E"))));
    clearFilter->setIconSize(QSize(11, 11));
    clearFilter->setToolTip(QStringLiteral("Clear filter"));
    clearFilter->setAutoRaise(true);
    clearFilter->setFocusPolicy(Qt::NoFocus);
    clearFilter->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    clearFilter->hide();
    field->addWidget(clearFilter);
    connect(clearFilter, &QToolButton::clicked, m_filter, &QLineEdit::clear);
    connect(m_filter, &QLineEdit::textChanged, clearFilter,
            [clearFilter](const QString &text) { clearFilter->setVisible(!text.isEmpty()); });
    auto *filterBar = new QWidget;
    auto *filterLayout = new QHBoxLayout(filterBar);
    filterLayout->setContentsMargins(8, 8, 8, 6);
    filterLayout->addWidget(filterBox);
    layout->addWidget(filterBar);

    // The status engine's live state wins. Otherwise the reachability probe's state counts, but
    // only for a registered host, so that one never probed reads as having no status. Dots, model
    // and pulse all use this one function and so agree with each other.
    const auto statusOf = [this](const QUuid &id) -> std::optional<ClusterConnectionVisualState> {
        if (const SessionStatusEngine *engine = m_appState.services().sessionStatus)
            if (const auto live = engine->liveStatus(id))
                return live;
        if (!m_reachability->isRegistered(id))
            return std::nullopt;
        return m_reachability->visualState(id);
    };
    m_sessionStatusOf = statusOf;
    auto *delegate = new SessionRowDelegate(
        statusOf, [this](const QUuid &id) { return m_selection.contains(id); }, this);
    // SSH rows take the coordinator's text. Other types show why their inventory probe failed, if
    // it did, and else the plain name of the state the dot shows.
    delegate->setStatusTextOf([this, statusOf](const Session &session) {
        if (session.type == SessionType::ssh)
            return m_reachability->statusText(session.id);
        if (const HostInventoryService *inventories = m_appState.services().hostInventory)
            if (const auto failure = probeFailureTooltip(inventories->state(session.id)))
                return *failure;
        return label(statusOf(session.id).value_or(ClusterConnectionVisualState::unknown));
    });
    // Both lookups may come up empty, which reaches sessionIconLook as a null pointer. The
    // inventory's pointer leads into the service's own hash and is good for this call only.
    delegate->setIconLookOf([this](const Session &session) {
        const AppStateServices &services = m_appState.services();
        std::optional<SessionFingerprint> fingerprint;
        if (services.fingerprints)
            fingerprint = services.fingerprints->fingerprint(session);
        const HostInventory *inventory = nullptr;
        if (services.hostInventory) {
            const auto &inventories = services.hostInventory->inventories();
            if (const auto found = inventories.constFind(session.id); found != inventories.cend())
                inventory = &*found;
        }
        return sessionIconLook(session, fingerprint ? &*fingerprint : nullptr, inventory);
    });
    const auto clusterStatusOf = [this](const QUuid &id) { return visualState(m_kubernetes->state(id).connectionStatus); };
    delegate->setClusterStatusOf(clusterStatusOf);
    // The model receives the same two functions as the delegate, so it judges the dots by the
    // states that are painted.
    m_model.setDotStates(statusOf, clusterStatusOf);
    // The rows' dots pulse as the status dot does, on one clock for all of them.
    m_dotPulse = ClusterStatusDot::makePulseClock(this);
    m_dotPulse->setObjectName(QStringLiteral("clusterDotPulse"));
    delegate->setClusterPulse([this](const QUuid &id) { return dotPulse(id); });
    delegate->setDotChangeOf([this](const QUuid &id) { return dotChange(id); });
    auto *view = new SessionListView(*this, delegate);
    m_view = view;
    delegate->setChevronTurnOf([view](const QModelIndex &index) { return view->chevronTurn(index); });
    delegate->setRowShiftOf([view](const QModelIndex &index) { return view->rowShift(index); });
    // Set once the delegate has all its callbacks, so no row is laid out or painted without them.
    m_view->setModel(&m_model);
    layout->addWidget(m_view, 1);

    m_noMatch = new QWidget;
    m_noMatch->setObjectName(QStringLiteral("noMatchView"));
    auto *noMatch = new QVBoxLayout(m_noMatch);
    noMatch->setContentsMargins(20, 48, 20, 0);
    noMatch->setSpacing(6);
    auto *lens = new QLabel;
    lens->setObjectName(QStringLiteral("noMatchSymbol"));
    lens->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), QColor(QStringLiteral("#6E6E6E"))).pixmap(22, 22));
    lens->setAlignment(Qt::AlignHCenter);
    noMatch->addWidget(lens);
    m_noMatchText = label({}, 12, "#A0A0A0");
    m_noMatchText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatchText->setWordWrap(true);
    noMatch->addWidget(m_noMatchText);
    noMatch->addStretch(1);
    layout->addWidget(m_noMatch, 1);

    // The symbol, the two texts and the two buttons, 14 points apart; 5 between the texts and
    // 8 between the buttons.
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(24, 40, 24, 12);
    empty->setSpacing(14);
    auto *rack = new QLabel;
    rack->setObjectName(QStringLiteral("emptyStateSymbol"));
    rack->setPixmap(Symbols::icon(QStringLiteral("server.rack"), QColor(QStringLiteral("#6E6E6E"))).pixmap(30, 30));
    rack->setAlignment(Qt::AlignHCenter);
    empty->addWidget(rack);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *title = label(QStringLiteral("No sessions yet"), 14, "#E8E8E8", QFont::DemiBold);
    title->setAlignment(Qt::AlignHCenter);
    texts->addWidget(title);
    auto *text =
        label(QStringLiteral("Add an infrastructure host to use SSH, RDP, Web, monitoring and automation from one "
                             "workspace."),
              11, "#A0A0A0");
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    texts->addWidget(text);
    empty->addLayout(texts);
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus"), QColor(QStringLiteral("#F59E0B"))),
                                QStringLiteral("Add Session"));
    add->setStyleSheet(
        QStringLiteral("QPushButton { color: #F59E0B; background: rgba(245,158,11,0.16); border: 1px solid "
                       "rgba(245,158,11,0.4); border-radius: 6px; padding: 7px; font-size: 12px; font-weight: 500; }"));
    auto *import =
        new QPushButton(Symbols::icon(QStringLiteral("square.and.arrow.down"), QColor(QStringLiteral("#A0A0A0"))),
                        QStringLiteral("Import Sessions"));
    import->setStyleSheet(
        QStringLiteral("QPushButton { color: #A0A0A0; background: transparent; border: 1px solid #34373F;"
                       " border-radius: 6px; padding: 7px; font-size: 12px; }"));
    add->setObjectName(QStringLiteral("addSessionButton"));
    import->setObjectName(QStringLiteral("importSessionsButton"));
    // The symbols stand at the labels' own size.
    for (QPushButton *button : {add, import})
        button->setIconSize(QSize(12, 12));
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 2, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(add);
    buttons->addWidget(import);
    empty->addLayout(buttons);
    empty->addStretch(1);
    layout->addWidget(m_emptyState);
    layout->addStretch(0);
    connect(add, &QPushButton::clicked, this, [this] { raiseFlag(&Navigation::setAddingSession); });
    connect(import, &QPushButton::clicked, this, [this] { raiseFlag(&Navigation::setImportingSSH); });
    // The no-match message and the empty state lie where the list's rows would, down to the
    // panel's foot: a right click on them, their buttons included, opens the list's own menu.
    for (QWidget *area : {m_noMatch, m_emptyState}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint &at) { showRowMenu(-1, area->mapToGlobal(at)); });
    }

    m_bulkBar = new QWidget;
    m_bulkBar->setObjectName(QStringLiteral("bulkBar"));
    m_bulkBar->setAttribute(Qt::WA_StyledBackground);
    m_bulkBar->setStyleSheet(
        QStringLiteral("#bulkBar { background: rgba(245,158,11,0.1); border-top: 1px solid #34373F; }"));
    auto *bulk = new QHBoxLayout(m_bulkBar);
    bulk->setContentsMargins(12, 8, 12, 8);
    bulk->setSpacing(12);
    m_bulkCount = label({}, 11, "#E8E8E8", QFont::DemiBold);
    bulk->addWidget(m_bulkCount);
    bulk->addStretch(1);
    auto *duplicate = new QToolButton;
    duplicate->setIcon(Symbols::icon(QStringLiteral("plus.square.on.square"), QColor(QStringLiteral("#A0A0A0"))));
    duplicate->setAutoRaise(true);
    auto *clear = new QToolButton;
    clear->setIcon(Symbols::icon(QStringLiteral("xmark"), QColor(QStringLiteral("#6E6E6E"))));
    clear->setToolTip(QStringLiteral("Clear selection"));
    clear->setAutoRaise(true);
    bulk->addWidget(duplicate);
    bulk->addWidget(clear);
    layout->addWidget(m_bulkBar);
    // duplicateSelectedSessions takes no ids, so the panel's selection is handed to Navigation
    // first.
    connect(duplicate, &QToolButton::clicked, this, [this] {
        m_appState.navigation().setSelectedSessionIds(m_selection.ids());
        m_appState.duplicateSelectedSessions();
    });
    // The selection lives outside the model, so clearing it triggers no reset; refreshChrome hides
    // the bar and repaints the rows.
    connect(clear, &QToolButton::clicked, this, [this] {
        m_selection.clear();
        refreshChrome();
    });
    // Lets refreshChrome find the button again to put the current count into its tooltip.
    m_bulkBar->setProperty("duplicateButton", QVariant::fromValue<QObject *>(duplicate));

    // The model filters first, since refreshChrome asks it whether it is searching and whether
    // anything matched.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setFilterText(text);
        refreshChrome();
    });
    // A single collapsed section is enough for the window to regard the list as collapsed.
    connect(&m_model, &SessionListModel::collapsedSectionsChanged, this,
            [this] { m_appState.navigation().setSessionListIsCollapsed(!m_model.collapsedSections().isEmpty()); });
    connect(&appState.navigation(), &Navigation::sessionListToggleRequested, this,
            [this] { m_model.toggleAllGroups(); });
    // Each of these changes what rows there are or how they are grouped and coloured, so the model
    // gets all its inputs anew.
    for (auto signal : {&Inventory::sessionsChanged, &Inventory::groupColorsChanged, &Inventory::subgroupColorsChanged,
                        &Inventory::customLabelsChanged, &Inventory::customSubgroupsChanged,
                        &Inventory::groupOrderChanged})
        connect(&appState.inventory(), signal, this, &SessionListPanel::refreshInputs);
    for (auto signal : {&WorkspaceTabs::activeTabsChanged, &WorkspaceTabs::selectedTabIdChanged})
        connect(&appState.tabs(), signal, this, &SessionListPanel::refreshInputs);
    // A probe result changes only how existing rows look, so the viewport is repainted and the
    // model left alone; the dots' animations are brought up to date separately.
    connect(m_reachability, &ReachabilityCoordinator::statesChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_reachability, &ReachabilityCoordinator::statesChanged, this, &SessionListPanel::updateDotPulse);
    // With the network gone every SSH row reads "No network", whether or not a probe was running.
    connect(m_reachability, &ReachabilityCoordinator::networkUpChanged, m_view->viewport(),
            qOverload<>(&QWidget::update));
    if (SessionStatusEngine *engine = m_appState.services().sessionStatus)
    {
        connect(engine, &SessionStatusEngine::statusesChanged, m_view->viewport(), qOverload<>(&QWidget::update));
        connect(engine, &SessionStatusEngine::statusesChanged, this, &SessionListPanel::updateDotPulse);
    }
    // A session's icon follows its guessed device and its host's probed inventory.
    if (SessionFingerprintService *fingerprints = m_appState.services().fingerprints)
        connect(fingerprints, &SessionFingerprintService::fingerprintsChanged, m_view->viewport(),
                qOverload<>(&QWidget::update));
    if (HostInventoryService *inventories = m_appState.services().hostInventory)
        connect(inventories, &HostInventoryService::inventoriesChanged, m_view->viewport(),
                qOverload<>(&QWidget::update));
    // Which hosts are on screen is settled once the list has laid out.
    m_probes = new VisibleHostProbes(*m_reachability, VisibleHostProbes::defaultGrace, this);
    // A host that comes into view asks for its inventory; a fresh one costs nothing.
    if (QPointer<HostInventoryService> inventories = m_appState.services().hostInventory)
        m_probes->setOnJoin([inventories](const Session &session) {
            if (inventories)
                inventories->probe(session);
        });
    // With an interval of 0 the timer fires once control is back in the event loop. Restarting it
    // while it is pending merges a burst of scrolls, resets and resizes into a single
    // updateShownHosts.
    m_shownHostsTimer = new QTimer(this);
    m_shownHostsTimer->setSingleShot(true);
    m_shownHostsTimer->setInterval(0);
    connect(m_shownHostsTimer, &QTimer::timeout, this, &SessionListPanel::updateShownHosts);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_shownHostsTimer, qOverload<>(&QTimer::start));
    connect(&m_model, &QAbstractItemModel::modelReset, m_shownHostsTimer, qOverload<>(&QTimer::start));
    // The viewport's size and visibility also decide which hosts are on screen, but it reports
    // them only as events; eventFilter watches for these.
    m_view->viewport()->installEventFilter(this);
    for (auto signal : {&KubernetesStore::clustersChanged, &KubernetesStore::navSelectionChanged})
        connect(m_kubernetes, signal, this, &SessionListPanel::refreshInputs);
    // A cluster's state repaints that cluster's rows alone, not the whole list.
    for (auto signal : {&KubernetesStore::clusterStateChanged, &KubernetesStore::clusterStateRemoved})
        connect(m_kubernetes, signal, this, [this](const QUuid &id) {
            repaintCluster(id);
            updateDotPulse();
        });
    // One tick of the shared clock: everything still animated is asked to repaint, what has run
    // its time is forgotten, and the clock stops when nothing is left. Clusters are repainted by
    // row, while sessions set a flag for one repaint of the whole viewport.
    connect(m_dotPulse, &QVariantAnimation::valueChanged, this, [this] {
        const qint64 now = m_settleClock.elapsed();
        bool sessionSettling = false;
        for (auto it = m_dotSettles.begin(); it != m_dotSettles.end();) {
            if (isClusterRecord(it.key()))
                repaintCluster(it.key());
            else
                sessionSettling = true;
            // The repaint is asked for before the entry goes. Painting happens later, when the
            // missing entry makes dotPulse return 0, so the last frame shows the dot at rest.
            it = now - it->startMs >= ClusterStatusDot::settleMs ? m_dotSettles.erase(it) : std::next(it);
        }
        for (auto it = m_dotChanges.begin(); it != m_dotChanges.end();) {
            if (isClusterRecord(it.key()))
                repaintCluster(it.key());
            else
                sessionSettling = true;
            // A fade of the state lasts as long as a settle and ends the same way: without its
            // entry the dot is painted in its new state alone.
            it = now - it->startMs >= ClusterStatusDot::settleMs ? m_dotChanges.erase(it) : std::next(it);
        }
        // However many sessions are moving, one update per tick covers them all.
        if (m_sessionConnecting || sessionSettling)
            m_view->viewport()->update();
        for (const QUuid &id : std::as_const(m_connectingDots))
            if (isClusterRecord(id))
                repaintCluster(id);
        // updateDotPulse starts the clock again when the next dot begins to move.
        if (m_connectingDots.isEmpty() && m_dotSettles.isEmpty() && m_dotChanges.isEmpty())
            m_dotPulse->stop();
    });
    if (FileBrowserWindow *browsers = windowPort<FileBrowserWindow>(appState))
        connect(&browsers->files(), &FileBrowsers::sessionFilesOpenChanged, this, &SessionListPanel::refreshInputs);
    for (auto signal : {&Navigation::sidebarSectionChanged, &Navigation::selectedConnectivityChanged})
        connect(&appState.navigation(), signal, this, &SessionListPanel::refreshInputs);
    if (ConnectivityRegistry *registry = m_appState.services().connectivity)
        connect(registry, &ConnectivityRegistry::unifiedChanged, this, &SessionListPanel::refreshInputs);
    // Comes last because it runs refreshInputs, which needs the view, the bars and the pulse
    // clock. Both services are dereferenced here, so they must exist before a panel is built.
    setTunnelSources(*m_appState.services().tunnelsStore, *m_appState.services().tunnelManager);
}

// Can be called again with other sources. The two connections of the earlier pair are kept so that
// just these are cut, while the panel's other connections stay.
void SessionListPanel::setTunnelSources(TunnelsStore &tunnels, TunnelManager &manager)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_tunnelConnections))
        disconnect(connection);
    m_tunnels = &tunnels;
    m_tunnelManager = &manager;
    m_tunnelConnections = {
        connect(&tunnels, &TunnelsStore::tunnelsChanged, this, &SessionListPanel::refreshInputs),
        connect(&manager, &TunnelManager::lifecycleStatesChanged, this, &SessionListPanel::refreshInputs)};
    refreshInputs();
}

// std::exchange stores the new value and returns the old one, so setting the same context again
// rebuilds nothing.
void SessionListPanel::setContext(SidebarContext context)
{
    if (std::exchange(m_context, context) != context)
        refreshInputs();
}

void SessionListPanel::setListsClusters(bool lists)
{
    if (std::exchange(m_listsClusters, lists) != lists)
        refreshInputs();
}

// Always builds the full set of inputs from scratch instead of patching the old one, so the order
// in which the stores report their changes doesn't matter. It may run often, and the view's key
// matching is what keeps cursor and chevrons steady through the resets.
void SessionListPanel::refreshInputs()
{
    SessionListInputs inputs;
    inputs.sessions = m_appState.inventory().sessions();
    inputs.groupNames = m_appState.inventory().orderedGroupNames();
    for (const QString &group : std::as_const(inputs.groupNames))
        inputs.subgroups.insert(group, m_appState.inventory().subgroups(group));
    inputs.groupColors = m_appState.inventory().groupColors();
    inputs.subgroupColors = m_appState.inventory().subgroupColors();
    inputs.context = m_context;
    // Without clusters in the list the inputs stay empty, and so does everything derived from
    // them: rows, dots and the check for an empty list.
    if (listsClusters()) {
        inputs.clusters = m_kubernetes->clusters();
        inputs.navSelection = m_kubernetes->navSelection();
    }
    if (const FileBrowserWindow *browsers = windowPort<FileBrowserWindow>(m_appState))
        inputs.sessionFilesOpen = browsers->files().sessionFilesOpen;
    if (m_tunnels) {
        for (const TunnelConfig &tunnel : m_tunnels->tunnels()) {
            // Every saved tunnel that names a session, direct ones included: the list's
            // connectivity is the registry's SSH entries with a session id.
            if (!tunnel.targetSessionId)
                continue;
            using State = TunnelLifecycleState::Case;
            // A tunnel that is reconnecting counts as running, so the row's badge doesn't drop
            // while a connection is being restored.
            const State state = m_tunnelManager->lifecycleStates.value(tunnel.id).state;
            inputs.hostTunnels[*tunnel.targetSessionId].append(
                {tunnel.id, state == State::active || state == State::reconnecting});
        }
    }
    // The registry mixes several kinds of tunnels; only those with Kubernetes metadata belong to a
    // cluster, and they are collected under its id.
    if (const ConnectivityRegistry *registry = m_appState.services().connectivity)
        for (const UnifiedTunnel &forward : registry->unified())
            if (const auto *kubernetes = std::get_if<KubernetesForwardMetadata>(&forward.metadata)) {
                using State = TunnelLifecycleState::Case;
                inputs.clusterForwards[kubernetes->clusterId].append(
                    {forward.id, forward.state.state == State::active || forward.state.state == State::reconnecting,
                     forward.source()});
            }
    // The selected tunnel is passed on only while the tunnels section is open. In other sections
    // no Connectivity row is marked by it, even though Navigation still holds a selection.
    const Navigation &navigation = m_appState.navigation();
    if (navigation.sidebarSection() == SidebarSection::tunnels && navigation.selectedConnectivity()) {
        if (navigation.selectedConnectivity()->kind == ConnectivitySelection::Kind::ssh)
            inputs.selectedTunnelId = navigation.selectedConnectivity()->id;
        if (navigation.selectedConnectivity()->kind == ConnectivitySelection::Kind::kubernetes)
            inputs.selectedPortForwardId = navigation.selectedConnectivity()->id;
    }
    // The model gets the whole tab and not just its id. An id that no longer has an active tab
    // leaves the input unset.
    if (const auto &id = m_appState.tabs().selectedTabId()) {
        for (const WorkspaceTab &tab : m_appState.tabs().activeTabs()) {
            if (tab.id == *id) {
                inputs.selectedTab = tab;
                break;
            }
        }
    }
    // The order matters: updateDotPulse and refreshChrome both read the inputs back from the
    // model.
    m_model.setInputs(inputs);
    updateDotPulse();
    refreshChrome();
}

// Only watches and never consumes the event: the base class's answer is returned, so the viewport
// still handles its resize or show.
bool SessionListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_shownHostsTimer->start();
    return QWidget::eventFilter(watched, event);
}

// Collects the sessions whose rows lie at least partly in the viewport. A hidden list reports
// none, which lets the probes release their hosts after the grace period. A session visible twice,
// as a favourite and in its group, appears twice; setShown skips the repeat.
void SessionListPanel::updateShownHosts()
{
    QList<Session> shown;
    if (m_view->isVisible()) {
        const QRect area = m_view->viewport()->rect();
        const QModelIndex top = m_view->indexAt(QPoint(1, 1));
        // Starts at the topmost visible row instead of walking the whole list; when no row lies at
        // that point, it starts at the first.
        for (int row = top.isValid() ? top.row() : 0; row < m_model.rowCount(); ++row) {
            const QModelIndex index = m_model.index(row, 0);
            // Rows follow each other downwards, so the first one that starts below the viewport
            // ends the search.
            if (m_view->visualRect(index).top() > area.bottom())
                break;
            if (Kind(index.data(SessionListModel::KindRole).toInt()) == Kind::session)
                shown.append(*m_model.sessionAt(row));
        }
    }
    m_probes->setShown(shown);
}

// Sets everything around the rows: the no-match message, the empty state, the list's height and
// the bulk bar. It reads only the model, the filter field and the selection, so it can be called
// after a change to any of them, as often as needed.
void SessionListPanel::refreshChrome()
{
    const bool searching = m_model.isSearching();
    const bool noMatch = searching && !m_model.hasMatches();
    m_noMatch->setVisible(noMatch);
    m_noMatchText->setText(QStringLiteral("No sessions match \u201C") + m_filter->text().trimmed()
                       + QStringLiteral("\u201D"));
    m_view->setVisible(!noMatch);
    // The cast holds because the constructor creates m_view as a SessionListView and nothing here
    // replaces it.
    static_cast<SessionListView *>(m_view)->setTopPadding(searching ? 4 : 0);
    // A search without matches isn't an empty list: while searching only the no-match message can
    // show, never both.
    const bool empty = !searching && !hasListContent(m_model.inputs().sessions, m_model.inputs().clusters.size());
    m_emptyState->setVisible(empty);
    // The empty state follows the group headers directly.
    int listHeight = QWIDGETSIZE_MAX;
    // The list is cut to the sum of its rows' heights so that the empty state starts right below
    // the last header; otherwise the maximum is lifted again.
    if (empty) {
        listHeight = 0;
        for (int row = 0; row < m_model.rowCount(); ++row)
            listHeight += m_view->sizeHintForIndex(m_model.index(row, 0)).height();
    }
    m_view->setMaximumHeight(listHeight);
    // The list's limited height leaves room over, which goes to the empty state while it is shown;
    // with 0 the list takes it all again.
    static_cast<QVBoxLayout *>(layout())->setStretch(layout()->indexOf(m_emptyState), empty ? 1 : 0);
    const qsizetype count = m_selection.ids().size();
    m_bulkBar->setVisible(count > 0);
    // In the user's number format: 1,234 in English, 1.234 in German.
    const QString shown = QLocale().toString(count);
    m_bulkCount->setText(shown + QStringLiteral(" selected"));
    if (auto *duplicate = qobject_cast<QToolButton *>(m_bulkBar->property("duplicateButton").value<QObject *>()))
        duplicate->setToolTip(QStringLiteral("Duplicate %1 sessions").arg(shown));
    // The selection is painted by the delegate but isn't part of the model, so a change to it
    // needs this repaint.
    m_view->viewport()->update();
}

// The single entry for mouse and keyboard. `at` is the clicked point; Return and Space give none,
// and the row's centre stands in. In a row wider than about 120 pixels the centre lies clear of a
// cluster's star and of the Files row's close button, so a key performs the row's main action.
void SessionListPanel::clickRow(int row, Qt::KeyboardModifiers modifiers, std::optional<QPoint> at)
{
    const QModelIndex index = m_model.index(row, 0);
    if (!index.isValid())
        return;
    const QRect rect = m_view->visualRect(index);
    const QPoint point = at.value_or(rect.center());
    switch (Kind(index.data(SessionListModel::KindRole).toInt())) {
    case Kind::favoritesHeader:
    case Kind::groupHeader:
    case Kind::subgroupHeader:
        m_model.toggleCollapsed(index.data(SessionListModel::SectionKeyRole).toString());
        return;
    case Kind::spacer:
        return;
    case Kind::cluster:
        clickCluster(*m_model.clusterAt(row), rect, point);
        return;
    case Kind::clusterTree:
        clickTreeRow(index.data(SessionListModel::SectionKeyRole).toString(),
                     index.data(SessionListModel::ClusterIdRole).toUuid(),
                     index.data(SessionListModel::TreeRowRole).value<InlineTreeRow>());
        return;
    case Kind::clusterConnectivity:
        openClusterConnectivity(index.data(SessionListModel::ClusterIdRole).toUuid());
        return;
    case Kind::sessionConnectivity: {
        const QList<HostTunnel> tunnels = m_model.inputs().hostTunnels.value(m_model.sessionAt(row)->id);
        // One tunnel is revealed by the window (which also closes the tunnel wizard); several
        // leave the choice to the tunnels section.
        if (tunnels.size() == 1)
            m_appState.navigation().request(TunnelNavigation{tunnels.first().id});
        else
            m_appState.navigation().setSidebarSection(SidebarSection::tunnels);
        return;
    }
    case Kind::sessionFiles: {
        const Session session = *m_model.sessionAt(row);
        // All file tabs of the session are closed, not only the selected one. Their ids are
        // gathered first because closing a tab changes the very list being walked.
        if (ClusterRowPainter::filesCloseButton(rect).contains(point)) {
            QList<QUuid> browsers; // pinned ones too
            for (const WorkspaceTab &tab : m_appState.tabs().activeTabs()) {
                if (tab.isFileTab(session.id))
                    browsers.append(tab.id);
            }
            for (const QUuid &id : std::as_const(browsers))
                m_appState.closeTab(id, true);
        } else if (session.type == SessionType::local) {
            m_appState.openLocalFilesTab(session);
        } else {
            m_appState.openSFTPTab(session);
        }
        return;
    }
    case Kind::session:
        // The star takes clicks 3 pixels beyond its edges on every side. A hit toggles the
        // favourite and returns, so it neither selects nor opens the session.
        if (const Session *session = m_model.sessionAt(row);
            session
            && SessionRowDelegate::starRect(rect, session->type != SessionType::local)
                   .adjusted(-3, -3, 3, 3)
                   .contains(point)) {
            m_appState.toggleFavorite(*session);
            return;
        }
        break;
    }
    const Session *session = m_model.sessionAt(row);
    // Ctrl is tested first and wins when Shift is held too.
    const auto click = modifiers & Qt::ControlModifier ? SessionSelection::Click::toggle
        : modifiers & Qt::ShiftModifier                ? SessionSelection::Click::range
                                                       : SessionSelection::Click::plain;
    // Copied because the calls below can change the tabs, which rebuilds the model's inputs and
    // could leave `session` pointing at nothing.
    const Session target = *session;
    // The rows' visible order is passed along since a Shift click selects a range in it. The
    // result says whether this click should also open the session.
    const bool open = m_selection.click(target.id, click, m_model.visibleSessionsInOrder());
    refreshChrome();
    if (!open)
        return;
    // Opening a session ends the selection of a cluster, so the callback is told that there is
    // none.
    if (m_onSelectCluster)
        m_onSelectCluster(std::nullopt);
    m_appState.openSession(target);
}

// The caller owns the result, which is null for a row that can't be dragged.
QMimeData *SessionListPanel::dragMimeData(int row) const
{
    const QString text = dragText(row);
    if (text.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(dragMimeType, text.toUtf8());
    // Every payload is plain text too, for drops elsewhere (a session reads as its id); the
    // list's own drops read the private type.
    mime->setText(text);
    return mime;
}

// The text a row is dragged as, and what dropText reads back: a prefix and the name for a group, a
// prefix and the id for a cluster, the bare id for a session. A new prefix or format has to be
// changed on both sides.
QString SessionListPanel::dragText(int row) const
{
    const QModelIndex index = m_model.index(row, 0);
    // An invalid index has no flags, so a row number out of range ends here as well.
    if (!(index.flags() & Qt::ItemIsDragEnabled))
        return {};
    switch (Kind(index.data(SessionListModel::KindRole).toInt())) {
    case Kind::groupHeader:
        return groupDragPrefix + index.data(SessionListModel::GroupRole).toString();
    case Kind::cluster:
        return clusterDragPrefix
            + index.data(SessionListModel::ClusterIdRole).toUuid().toString(QUuid::WithoutBraces).toUpper();
    case Kind::session:
        return index.data(SessionListModel::SessionIdRole).toUuid().toString(QUuid::WithoutBraces).toUpper();
    case Kind::favoritesHeader:
    case Kind::subgroupHeader:
    case Kind::sessionFiles:
    case Kind::sessionConnectivity:
    case Kind::clusterConnectivity:
    case Kind::clusterTree:
    case Kind::spacer:
        break;
    }
    return {};
}

// The star gets the same 3 pixels of tolerance as a session's. Anywhere else on the row folds or
// unfolds the cluster's tree.
void SessionListPanel::clickCluster(const KubernetesClusterRecord &cluster, const QRect &rowRect, const QPoint &at)
{
    if (ClusterRowPainter::clusterStar(rowRect).adjusted(-3, -3, 3, 3).contains(at)) {
        toggleClusterFavorite(cluster);
        return;
    }
    // The id is copied because toggling changes the model's rows, and `cluster` may refer to data
    // they hold. The callback runs only when toggleClusterExpanded returns true.
    const QUuid id = cluster.id;
    if (m_model.toggleClusterExpanded(id) && m_onSelectCluster)
        m_onSelectCluster(id);
}

// A single forward is opened directly. With none or several there is no one target, so the
// cluster's list of port forwards is shown instead. A web UI forward is selected as connectivity,
// any other is requested by its id.
void SessionListPanel::openClusterConnectivity(const QUuid &clusterId)
{
    const QList<ClusterForward> forwards = m_model.inputs().clusterForwards.value(clusterId);
    Navigation &navigation = m_appState.navigation();
    if (forwards.size() != 1) {
        if (KubernetesWindow *clusters = windowPort<KubernetesWindow>(m_appState))
            clusters->activateKubernetesCluster(clusterId, K8sResource::portForwards);
    } else if (forwards.first().source == TunnelSource::kubernetesWebUI) {
        navigation.setSelectedConnectivity(ConnectivitySelection::kubernetesWebUI(forwards.first().id));
    } else {
        navigation.request(PortForwardNavigation{forwards.first().id});
    }
}

// An expander only folds its section; flat and child rows both open the resource they carry. The
// entry's section key goes along with the cluster's id when folding, because one cluster can be
// listed in more than one place.
void SessionListPanel::clickTreeRow(const QString &entryKey, const QUuid &clusterId, const InlineTreeRow &row)
{
    switch (row.kind) {
    case InlineTreeRow::Kind::gap:
        return;
    case InlineTreeRow::Kind::expander:
        m_model.toggleTreeSection(entryKey, clusterId, row.section);
        return;
    case InlineTreeRow::Kind::flat:
    case InlineTreeRow::Kind::child:
        break;
    }
    const QString kind = row.kind == InlineTreeRow::Kind::flat ? QStringLiteral("flat") : QStringLiteral("item");
    // Logs the selected tab and the cluster selection before the activation, and the line at the
    // end logs them after it; the pair shows what a click changed only if the activation stays
    // between them.
    diagnostic(u"K8sNav",
               inlineTreeClickLine(kind, clusterId, row.resource, m_appState.tabs().selectedTabId(),
                                   m_kubernetes->navSelection()));
    if (KubernetesWindow *clusters = windowPort<KubernetesWindow>(m_appState))
        clusters->activateKubernetesCluster(clusterId, row.resource);
    diagnostic(u"K8sNav", inlineTreeAfterLine(kind, m_appState.tabs().selectedTabId(), m_kubernetes->navSelection()));
}

// Every change to a cluster's record made in this panel goes through here, so a failed save is
// reported in one place.
void SessionListPanel::updateCluster(const KubernetesClusterRecord &cluster)
{
    if (m_kubernetes->updateCluster(cluster))
        return;
    // The change stays in memory; the file keeps what it held.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Cluster Not Saved"),
                                m_kubernetes->storeFileProblem().value_or(QString()), QMessageBox::Ok, this);
    // The box is opened without waiting for an answer and deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Nothing is deleted before the confirmation is given. By then the panel may be gone, so the
// closure holds a QPointer and the id instead of the record.
void SessionListPanel::confirmDeleteCluster(const KubernetesClusterRecord &cluster)
{
    QPointer<SessionListPanel> self(this);
    const QUuid id = cluster.id;
    confirmSessionDelete(cluster.environmentId, cluster.contextName, [self, id] {
        if (!self)
            return;
        // Asked before the deletion: once the store has dropped the cluster, the model's inputs no
        // longer tell whether it was the selected one.
        const bool wasSelected = selectedClusterId(self->m_model.inputs()) == id;
        self->m_kubernetes->deleteCluster(id);
        if (wasSelected && self->m_onSelectCluster)
            self->m_onSelectCluster(std::nullopt);
    });
}

// A cluster can take up several rows, and each is updated. A row scrolled out of view costs
// nothing, since update() clips to the viewport.
void SessionListPanel::repaintCluster(const QUuid &clusterId)
{
    for (int row : m_model.rowsOfCluster(clusterId))
        m_view->viewport()->update(m_view->visualRect(m_model.index(row, 0)));
}

SessionListPanel::~SessionListPanel()
{
    // The children go after this body: the probes' registrations end then, and the states they
    // change must not call back into a panel that is half gone.
    if (m_reachability)
        disconnect(m_reachability, nullptr, this, nullptr);
    if (SessionStatusEngine *engine = m_appState.services().sessionStatus)
        disconnect(engine, nullptr, this, nullptr);
}

// The phase of the shared clock turned into the size of the pulse; every connecting dot shows the
// same value at the same moment.
double SessionListPanel::clusterDotPulse() const
{
    return ClusterStatusDot::pulseAt(m_dotPulse->currentValue().toDouble());
}

// A connecting dot follows the shared pulse, one that has just stopped connecting shrinks back on
// its own, and any other rests at 0.
double SessionListPanel::dotPulse(const QUuid &id) const
{
    if (m_connectingDots.contains(id))
        return clusterDotPulse();
    // Out of the pulse the dot goes back to rest over 0.22 s, eased, from where it was.
    const auto settle = m_dotSettles.constFind(id);
    if (settle == m_dotSettles.cend())
        return 0.0;
    // `t` is the share of the settle time that has passed. A dot that left the pulse at 0.8 is at
    // 0.8 * (1 - 0.5) = 0.4 halfway through, since the curve gives 0.5 at 0.5.
    const double t = double(m_settleClock.elapsed() - settle->startMs) / ClusterStatusDot::settleMs;
    return t >= 1 ? 0.0 : settle->from * (1 - QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
}

// Sessions and clusters share the maps of dot states, keyed by id alone; this tells which kind an
// id belongs to, and with it how it is repainted.
bool SessionListPanel::isClusterRecord(const QUuid &id) const
{
    return std::ranges::any_of(m_model.inputs().clusters, [&id](const KubernetesClusterRecord &c) { return c.id == id; });
}

// The state the dot is fading from and how far the fade has come, between 0 and 1. The entry
// outlives the fade until the next tick removes it, so a finished one is treated as none.
std::optional<ClusterDotChange> SessionListPanel::dotChange(const QUuid &id) const
{
    const auto change = m_dotChanges.constFind(id);
    if (change == m_dotChanges.cend())
        return std::nullopt;
    const double t = double(m_settleClock.elapsed() - change->startMs) / ClusterStatusDot::settleMs;
    if (t >= 1)
        return std::nullopt;
    return ClusterDotChange{change->leaving, QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::max(t, 0.0))};
}

// Compares the present states with those of the last call to find out which dots start to fade,
// settle or pulse, and runs the clock only while one of them moves. It has to be called after
// every change of state or inputs, since a change it doesn't see isn't animated.
void SessionListPanel::updateDotPulse()
{
    QSet<QUuid> connecting;
    m_sessionConnecting = false;
    // Started once and left running, so that all start times are measured on the same scale.
    if (!m_settleClock.isValid())
        m_settleClock.start();
    QHash<QUuid, ClusterConnectionVisualState> states;
    // Local sessions are left out and so never pulse or fade. A session without a status counts as
    // unknown, so getting its first real state is a change that fades in.
    for (const Session &s : m_model.inputs().sessions)
        if (s.type != SessionType::local && m_sessionStatusOf) {
            const auto state = m_sessionStatusOf(s.id).value_or(ClusterConnectionVisualState::unknown);
            states.insert(s.id, state);
            m_sessionConnecting = m_sessionConnecting || state == ClusterConnectionVisualState::connecting;
        }
    for (const KubernetesClusterRecord &c : m_model.inputs().clusters)
        states.insert(c.id, visualState(m_kubernetes->state(c.id).connectionStatus));
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it.value() == ClusterConnectionVisualState::connecting)
            connecting.insert(it.key());
        // A dot just listed shows its state at once; a change of state fades in.
        const auto was = m_dotStates.constFind(it.key());
        // A further change during a fade replaces the entry: the fade begins anew, from the state
        // last recorded.
        if (was != m_dotStates.cend() && *was != it.value())
            m_dotChanges.insert(it.key(), {*was, m_settleClock.elapsed()});
    }
    // Forgets the fades of sessions and clusters that are no longer listed.
    for (auto it = m_dotChanges.begin(); it != m_dotChanges.end();)
        it = states.contains(it.key()) ? std::next(it) : m_dotChanges.erase(it);
    // Replaced only after the comparison above; done earlier, no change could be found.
    m_dotStates = std::move(states);
    const double at = clusterDotPulse();
    // Dots that were connecting and no longer are shrink from the size the pulse has right now. A
    // stopped clock keeps its last value, which says nothing about what is on screen, and at 0 the
    // dot already rests, so neither case needs a settle.
    for (const QUuid &id : std::as_const(m_connectingDots))
        if (!connecting.contains(id) && m_dotPulse->state() != QAbstractAnimation::Stopped && at > 0)
            m_dotSettles.insert(id, {at, m_settleClock.elapsed()});
    // A dot that connects again joins the pulse, and its unfinished settle is dropped.
    for (const QUuid &id : std::as_const(connecting))
        m_dotSettles.remove(id);
    m_connectingDots = std::move(connecting);
    // An idle list therefore runs no animation timer.
    const bool moving = !m_connectingDots.isEmpty() || !m_dotSettles.isEmpty() || !m_dotChanges.isEmpty();
    if (moving && m_dotPulse->state() != QAbstractAnimation::Running)
        m_dotPulse->start();
    else if (!moving)
        m_dotPulse->stop();
}

// The result says whether the drop was taken, not whether the cluster has moved, since a
// confirmation may still be open. It is false for a cluster the store doesn't know and for a group
// that stands for no environment.
bool SessionListPanel::dropCluster(const QUuid &id, const QString &group, const QString &subgroup)
{
    const QList<KubernetesClusterRecord> &clusters = m_kubernetes->clusters();
    const auto found = std::find_if(clusters.begin(), clusters.end(), [&](const auto &c) { return c.id == id; });
    const auto target = environmentOfGroup(group);
    if (found == clusters.end() || !target)
        return false;
    // Copied at once because `found` points into the store's list, which can change before the
    // confirmation is given.
    KubernetesClusterRecord moved = *found;
    moved.environmentId = *target;
    moved.subgroup = subgroup;
    QPointer<SessionListPanel> self(this);
    confirmMove(EnvironmentSafeguards::sessionMove(found->environmentId, *target, found->contextName), [self, moved] {
        if (self)
            self->updateCluster(moved);
    });
    return true;
}

// Reads what dragText wrote, or the plain text of a foreign drag. True means the drop was
// understood and accepted, even if it still waits for a confirmation.
bool SessionListPanel::dropText(const QString &text, const QString &group, const QString &subgroup)
{
    // Clusters are sorted out before the plan, which knows only groups and sessions. A malformed
    // id parses to a null QUuid and is refused.
    if (text.startsWith(clusterDragPrefix)) {
        const QUuid id = QUuid::fromString(QStringView(text).mid(clusterDragPrefix.size()));
        return !id.isNull() && dropCluster(id, group, subgroup);
    }
    const SidebarDrop drop = planSidebarDrop(text, group, subgroup, m_appState.inventory().orderedGroupNames(),
                                             m_appState.inventory().sessions());
    switch (drop.kind) {
    case SidebarDrop::Kind::none:
        return false;
    case SidebarDrop::Kind::reorderGroups: {
        QPointer<SessionListPanel> self(this);
        // A new order of groups needs no confirmation and is applied directly. It is set before it
        // is saved, and both happen inside the animated change so that the rows spring to their
        // new places.
        static_cast<SessionListView *>(m_view)->moveRowsAnimated([self, order = drop.groupOrder] {
            if (!self)
                return;
            self->m_appState.inventory().setGroupOrder(order);
            self->m_appState.inventory().save();
        });
        return true;
    }
    case SidebarDrop::Kind::moveSession: {
        const QUuid id = drop.id;
        QPointer<SessionListPanel> self(this);
        // The plan supplies the confirmation, if one is needed, and the closure copies id, group
        // and subgroup, since the references passed in end with the drop.
        confirmMove(drop.confirmation, [self, id, group, subgroup] {
            if (self)
                self->m_appState.moveSession(id, group, subgroup);
        });
        return true;
    }
    }
    return false;
}

void SessionListPanel::confirmMove(const std::optional<SafeguardConfirmation> &confirmation, std::function<void()> move)
{
    // The rows spring from where they stand when the change is made: at once, or once the
    // confirmation is given.
    QPointer<SessionListPanel> self(this);
    confirmThen(confirmation, [self, move = std::move(move)] {
        if (self)
            static_cast<SessionListView *>(self->m_view)->moveRowsAnimated(move);
    });
}

// A single session is asked about by its name, several with one question for all of them. An empty
// `subgroup` puts them at the group's root.
void SessionListPanel::moveSessions(const QList<Session> &sessions, const QString &group, const QString &subgroup)
{
    const std::optional<SafeguardConfirmation> confirmation = sessions.size() == 1
        ? sessionMoveConfirmation(sessions.first().environment, group, sessions.first().name)
        : bulkMoveConfirmation(sessions, group);
    const QList<QUuid> ids = sessionIds(sessions, 0, sessions.size());
    QPointer<SessionListPanel> self(this);
    // All moves are one change for confirmMove, so the rows spring once from where they stood
    // before the first move. `self` is checked for each id, as a move runs code beyond this panel.
    confirmMove(confirmation, [self, ids, group, subgroup] {
        for (const QUuid &id : ids) {
            if (self)
                self->m_appState.moveSession(id, group, subgroup);
        }
    });
}

// Does nothing for an empty list, which the code below relies on when it takes the first session.
void SessionListPanel::deleteSessions(const QList<Session> &sessions, DeleteScope scope)
{
    if (sessions.isEmpty())
        return;
    // The confirmation outlives the menu: each id is looked up again when it is given, so a
    // session deleted meanwhile is skipped instead of being recorded as deleted twice.
    QPointer<SessionListPanel> self(this);
    const auto deleteCurrent = [self, ids = sessionIds(sessions, 0, sessions.size())] {
        for (const QUuid &id : ids) {
            if (!self)
                return;
            if (const std::optional<Session> current = self->m_appState.inventory().session(id))
                self->perform(&WindowModel::deleteSession, *current);
        }
    };
    // The scope and not the number picks the wording: a selection of one session still gets the
    // bulk question. The single question names only the first session, so this scope is meant for
    // a list of one.
    if (scope == DeleteScope::session) {
        const Session &session = sessions.first();
        confirmSessionDelete(session.environment, session.name, deleteCurrent);
        return;
    }
    // The bulk question lists how many sessions each environment loses, sorted by the
    // environments' weight.
    QList<std::pair<EnvironmentID, int>> summary = environmentSessionCounts(sessions);
    sortByEnvironmentWeight(summary);
    QList<EnvironmentCount> counts;
    for (const auto &[environment, n] : std::as_const(summary))
        counts.append({environment, qint64(n)});
    confirmBulkSessionDeletion(sessions.size(), counts, deleteCurrent);
}

// The flag is given as a pointer to its setter, so that buttons and menu items share one way of
// asking the window for a sheet.
void SessionListPanel::raiseFlag(void (Navigation::*flag)(bool))
{
    (m_appState.navigation().*flag)(true);
}

void SessionListPanel::perform(void (WindowModel::*operation)(const Session &), const Session &session)
{
    (m_appState.*operation)(session);
}

// The menu lives on the stack: exec returns when it is closed, and the submenus and actions go
// with it. A row of -1 stands for the area without rows.
void SessionListPanel::showRowMenu(int row, const QPoint &globalPos)
{
    QMenu menu(this);
    fillRowMenu(menu, row);
    if (!menu.isEmpty())
        menu.exec(globalPos);
}

// Works out what the row is while the menu is being filled and gives each action its own copies,
// because the model may renumber its rows while the menu is open.
void SessionListPanel::fillRowMenu(QMenu &menu, int row)
{
    const QModelIndex rowIndex = m_model.index(row, 0);
    // An invalid row passes for a session here. It gets through both checks below and ends up with
    // the list's menu, as no session is found for it.
    const auto rowKind = rowIndex.isValid() ? Kind(rowIndex.data(SessionListModel::KindRole).toInt()) : Kind::session;
    // The list's own menu, also for the rows without a menu of their own.
    const auto addListMenu = [&] {
        menu.addAction(QStringLiteral("New Session…"), this, [this] { raiseFlag(&Navigation::setAddingSession); });
    };
    if (rowKind == Kind::sessionFiles || rowKind == Kind::sessionConnectivity || rowKind == Kind::clusterConnectivity
        || rowKind == Kind::favoritesHeader || rowKind == Kind::clusterTree) {
        addListMenu();
        return;
    }
    if (rowKind == Kind::cluster) {
        // The record is passed on by reference, and clusterMenu copies what its actions need.
        clusterMenu(menu, *m_model.clusterAt(row));
        return;
    }
    const Session *found = m_model.sessionAt(row);
    // No session means a group, a subgroup, a spacer or the empty area; the last two get the
    // list's menu.
    if (!found) {
        const QModelIndex index = m_model.index(row, 0);
        const auto kind = index.isValid() ? Kind(index.data(SessionListModel::KindRole).toInt()) : Kind::session;
        if (kind == Kind::groupHeader)
            addGroupMenu(menu, index.data(SessionListModel::GroupRole).toString());
        else if (kind == Kind::subgroupHeader)
            addSubgroupMenu(menu, index.data(SessionListModel::GroupRole).toString(),
                            index.data(SessionListModel::SubgroupRole).toString());
        else
            addListMenu();
        return;
    }
    // Copied for the actions, which run after the model may have replaced the record `found`
    // points to.
    const Session session = *found;
    QList<Session> selected;
    // Goes through the whole inventory and not the visible rows, so selected sessions in a
    // collapsed section are included in the bulk actions.
    for (const Session &s : m_appState.inventory().sessions()) {
        if (m_selection.contains(s.id))
            selected << s;
    }
    // The bulk menu marks each group with its dot.
    const auto moveMenu = [&](QMenu *parent, const QList<Session> &targets, bool bulk) {
        QMenu *sub = parent->addMenu(Symbols::icon(QStringLiteral("arrow.right.arrow.left")),
                                     QStringLiteral("Move to Environment"));
        for (const QString &group : m_appState.inventory().orderedGroupNames()) {
            const QStringList subgroups = m_appState.inventory().subgroups(group);
            const QIcon dot = bulk ? Symbols::icon(QStringLiteral("circle.fill"), QColor(groupMenuDotColorHex(group)))
                                   : QIcon();
            // A group without subgroups is an item of its own. One with subgroups has to be a
            // submenu, which can't be chosen itself, so its first entry moves to the root: a group
            // Lab with Site A offers "Root of Lab" and then "Site A".
            if (subgroups.isEmpty()) {
                sub->addAction(dot, menuText(group), this, [this, targets, group] { moveSessions(targets, group, {}); });
                continue;
            }
            QMenu *groupMenu = sub->addMenu(dot, menuText(group));
            groupMenu->addAction(QStringLiteral("Root of ") + menuText(group), this,
                                 [this, targets, group] { moveSessions(targets, group, {}); });
            groupMenu->addSeparator();
            for (const QString &subgroup : subgroups)
                groupMenu->addAction(menuText(subgroup), this,
                                     [this, targets, group, subgroup] { moveSessions(targets, group, subgroup); });
        }
    };
    const QString n = QString::number(m_selection.ids().size());
    // sessionMenuItems picks the items and their order from the session and the selection; the
    // cases below only build each one, with the separators that belong to it.
    for (SessionMenuItem item : sessionMenuItems(session, m_selection.ids())) {
        using enum SessionMenuItem;
        const auto icon = [](const char *name) { return Symbols::icon(QString::fromLatin1(name)); };
        switch (item) {
        case newSession:
            menu.addAction(icon("plus.circle"), QStringLiteral("New Session…"), this,
                           [this] { raiseFlag(&Navigation::setAddingSession); });
            menu.addSeparator();
            break;
        case openTerminal:
            menu.addAction(icon("terminal.fill"), QStringLiteral("Open Terminal"), this,
                           [this, session] { perform(&WindowModel::openSession, session); });
            break;
        case openLocalFiles:
            menu.addAction(icon("folder.fill"), QStringLiteral("Open Files"), this,
                           [this, session] { perform(&WindowModel::openLocalFilesTab, session); });
            break;
        case connect:
            menu.addAction(icon("bolt.horizontal.circle.fill"), QStringLiteral("Connect"), this,
                           [this, session] { perform(&WindowModel::openSession, session); });
            break;
        case openSFTP:
            menu.addAction(icon("folder.fill"), QStringLiteral("Open Files"), this,
                           [this, session] { perform(&WindowModel::openSFTPTab, session); });
            break;
        case openDashboard:
            menu.addAction(icon("chart.bar.fill"), QStringLiteral("Open Dashboard"), this,
                           [this, session] { m_appState.openHostDashboard(session); });
            break;
        case edit:
            menu.addAction(icon("pencil"), QStringLiteral("Edit…"), this,
                           [this, session] { m_appState.navigation().setEditingSession(session); });
            break;
        case duplicate:
            menu.addAction(icon("plus.square.on.square"), QStringLiteral("Duplicate"), this,
                           [this, session] { m_appState.duplicateSession(session); });
            break;
        case share:
            // The share entries come from a callback that may be unset, in which case nothing but
            // the separator is added.
            menu.addSeparator();
            if (m_shareMenu)
                m_shareMenu(menu, session);
            break;
        case moveToEnvironment:
            menu.addSeparator();
            moveMenu(&menu, {session}, false);
            menu.addSeparator();
            break;
        case toggleFavorite:
            menu.addAction(icon(session.isFavorite ? "star.slash.fill" : "star.fill"), favoriteMenuTitle(session), this,
                           [this, session] { perform(&WindowModel::toggleFavorite, session); });
            break;
        case deleteSession:
            menu.addSeparator();
            // Qualified because `using enum` makes a plain `connect` mean the menu item inside
            // this loop.
            QObject::connect(addDestructiveAction(menu, QStringLiteral("Delete"), QStringLiteral("trash")),
                             &QAction::triggered, this, [this, session] { deleteSessions({session}, DeleteScope::session); });
            break;
        case selectionCount: {
            // A line of text in the list's grey, not an item.
            auto *count = new QWidgetAction(&menu);
            count->setText(n + QStringLiteral(" sessions selected"));
            auto *line = new QLabel(count->text());
            line->setStyleSheet(QStringLiteral("QLabel { color: #A0A0A0; padding: 4px 12px; }"));
            count->setDefaultWidget(line);
            count->setEnabled(false);
            menu.addAction(count);
            menu.addSeparator();
            break;
        }
        case duplicateSelection:
            menu.addAction(icon("plus.square.on.square"),
                           QStringLiteral("Duplicate ") + n + QStringLiteral(" Sessions"), this, [this] {
                               m_appState.navigation().setSelectedSessionIds(m_selection.ids());
                               m_appState.duplicateSelectedSessions();
                           });
            break;
        case moveSelection:
            moveMenu(&menu, selected, true);
            menu.addSeparator();
            break;
        case deleteSelection:
            QObject::connect(addDestructiveAction(menu, QStringLiteral("Delete ") + n + QStringLiteral(" Sessions"),
                                                  QStringLiteral("trash")),
                             &QAction::triggered, this, [this, selected] { deleteSessions(selected, DeleteScope::selection); });
            break;
        }
    }
}

} // namespace obre

namespace obre {

// Built-in groups can only be given subgroups; changing the colour and deleting are for the user's
// own labels. The actions capture the group by name, since its row may be gone when they run.
void SessionListPanel::addGroupMenu(QMenu &menu, const QString &group)
{
    menu.addAction(QStringLiteral("New Subgroup…"), this, [this, group] {
        // No value comes back when the prompt is cancelled, and nothing is added then. addSubgroup
        // takes the new name before the group, and as both are strings a mix-up would still
        // compile.
        if (const auto name = promptForText(this, QStringLiteral("New Subgroup in ") + group,
                                            QStringLiteral("Enter a name for the subgroup:"), {},
                                            QStringLiteral("e.g. Site A"), QStringLiteral("Add")))
            m_appState.inventory().addSubgroup(*name, group);
    });
    if (isBuiltInGroup(group))
        return;
    menu.addSeparator();
    QMenu *colors = menu.addMenu(QStringLiteral("Change Label Color"));
    const QList<PaletteEntry> palette = labelPalette();
    // The palette's last entry is set apart from the others by a separator.
    for (qsizetype i = 0; i < palette.size(); ++i) {
        if (i == palette.size() - 1)
            colors->addSeparator();
        const QString hex = palette[i].hex;
        colors->addAction(palette[i].title, this, [this, group, hex] { setGroupColor(hex, group); });
    }
    menu.addSeparator();
    QObject::connect(addDestructiveAction(menu, QStringLiteral("Delete Label")), &QAction::triggered, this, [this, group] {
        if (isBuiltInGroup(group))
            return;
        // The sessions in the label are gathered only to find the strictest environment among
        // them, which the confirmation is then asked for.
        const QList<Session> members = groupSessions(m_appState.inventory().sessions(), group);
        QPointer<SessionListPanel> self(this);
        confirmGroupDelete(strictestEnvironment(members), group, [self, group] {
            if (self)
                self->m_appState.deleteGroup(group);
        });
    });
}

// The colours are stored as one map: a copy is changed and handed back whole, and saved only after
// that, so the file gets the new colour. An earlier colour of the group is overwritten.
void SessionListPanel::setGroupColor(const QString &hex, const QString &group)
{
    auto map = m_appState.inventory().groupColors();
    map.insert(group, hex);
    m_appState.inventory().setGroupColors(map);
    m_appState.inventory().save();
}

// The key is made from both names, since the same subgroup name can occur in several groups.
void SessionListPanel::setSubgroupColor(const QString &hex, const QString &group, const QString &subgroup)
{
    auto map = m_appState.inventory().subgroupColors();
    map.insert(subgroupColorKey(group, subgroup), hex);
    m_appState.inventory().setSubgroupColors(map);
    m_appState.inventory().save();
}

// Takes the entry out of the map instead of storing a blank one, so the subgroup has no colour of
// its own any more.
void SessionListPanel::clearSubgroupColor(const QString &group, const QString &subgroup)
{
    auto map = m_appState.inventory().subgroupColors();
    removeSubgroupColor(map, group, subgroup);
    m_appState.inventory().setSubgroupColors(map);
    m_appState.inventory().save();
}

void SessionListPanel::addSubgroupMenu(QMenu &menu, const QString &group, const QString &subgroup)
{
    menu.addAction(QStringLiteral("New Session here…"), this, [this] { raiseFlag(&Navigation::setAddingSession); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Rename Subgroup…"), this, [this, group, subgroup] {
        // The prompt opens with the present name, and cancelling it changes nothing.
        // renameSubgroup takes the group first, unlike addSubgroup and deleteSubgroup, which take
        // the subgroup first.
        if (const auto name = promptForText(this, QStringLiteral("Rename Subgroup"),
                                            QStringLiteral("Enter a new name for '") + subgroup + QStringLiteral("':"),
                                            subgroup, {}, QStringLiteral("Rename")))
            m_appState.inventory().renameSubgroup(group, subgroup, *name);
    });
    QMenu *colors = menu.addMenu(QStringLiteral("Change Subgroup Color"));
    const QList<PaletteEntry> palette = subgroupPalette();
    for (qsizetype i = 0; i < palette.size(); ++i) {
        if (i == palette.size() - 1)
            colors->addSeparator();
        const QString hex = palette[i].hex;
        colors->addAction(palette[i].title, this, [this, group, subgroup, hex] {
            // A palette entry without a colour stands for removing the subgroup's own colour,
            // which is a different operation from setting one.
            if (hex.isEmpty())
                clearSubgroupColor(group, subgroup);
            else
                setSubgroupColor(hex, group, subgroup);
        });
    }
    menu.addSeparator();
    QObject::connect(addDestructiveAction(menu, QStringLiteral("Delete Subgroup")), &QAction::triggered, this,
                     [this, group, subgroup] {
        // As with a label, the sessions in the subgroup only decide which environment the
        // confirmation is asked for.
        const QList<Session> members = subgroupSessions(m_appState.inventory().sessions(), group, subgroup);
        QPointer<SessionListPanel> self(this);
        confirmSubgroupDelete(strictestEnvironment(members), subgroup, [self, group, subgroup] {
            if (self)
                self->m_appState.deleteSubgroup(subgroup, group);
        });
    });
}

namespace {

// Without a tint an invalid QColor is passed on, which leaves the choice of colour to
// Symbols::icon.
QIcon clusterMenuIcon(const char *name, const QColor &tint = {})
{
    return Symbols::icon(QString::fromLatin1(name), tint);
}

} // namespace

// Actions that change the record or show its name copy it whole; connecting and disconnecting need
// only the id. The copies matter because `cluster` may refer to the model's data, which can be
// replaced while the menu is open.
void SessionListPanel::clusterMenu(QMenu &menu, const KubernetesClusterRecord &cluster)
{
    // Every item is offered whatever the cluster's connection state.
    const QUuid id = cluster.id;
    menu.addAction(clusterMenuIcon("arrow.right.circle"), QStringLiteral("Open"), this,
                   [this, cluster] { openClusterTab(m_appState, cluster); });
    // The call's result is dropped on purpose: how the attempt goes shows in the row, which is
    // repainted whenever the store reports a new cluster state.
    menu.addAction(clusterMenuIcon("arrow.triangle.2.circlepath"), QStringLiteral("Reconnect Now"), this,
                   [this, id] { (void)m_kubernetes->connectCluster(id, true); });
    menu.addAction(clusterMenuIcon("pause.circle"), QStringLiteral("Disconnect"), this,
                   [this, id] { m_kubernetes->disconnectCluster(id); });
    menu.addAction(clusterMenuIcon("pencil"), QStringLiteral("Edit"), this,
                   [this] { m_kubernetes->setShowImportSheet(true); });
    menu.addSeparator();
    clusterEnvironmentMenu(*menu.addMenu(clusterMenuIcon("arrow.right.arrow.left"), QStringLiteral("Move to Environment")),
                           cluster);
    menu.addAction(clusterMenuIcon(cluster.isStarred ? "star.slash.fill" : "star.fill"),
                   cluster.isStarred ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"),
                   this, [this, cluster] { toggleClusterFavorite(cluster); });
    // The check mark in the title shows that a reference is set, without opening the prompt.
    menu.addAction(clusterMenuIcon("lock.rectangle.stack"),
                   cluster.secretRef ? QStringLiteral("Vault Secret \u2713\u2026") : QStringLiteral("Set Vault Secret\u2026"),
                   this, [this, cluster] { editClusterSecretRef(cluster); });
    menu.addSeparator();
    QObject::connect(addDestructiveAction(menu, QStringLiteral("Delete"), QStringLiteral("trash")), &QAction::triggered,
                     this, [this, cluster] { confirmDeleteCluster(cluster); });
}

// The present environment is listed with a check mark but can't be chosen, so moveCluster is never
// asked to move a cluster to where it already is.
void SessionListPanel::clusterEnvironmentMenu(QMenu &menu, const KubernetesClusterRecord &cluster)
{
    for (EnvironmentID environment : allEnvironments) {
        const bool current = environment == cluster.environmentId;
        QAction *item = menu.addAction(clusterMenuIcon(current ? "checkmark.circle.fill" : "circle.fill",
                                                       QColor(environmentColorHex(environment))),
                                       displayName(environment));
        item->setEnabled(!current);
        connect(item, &QAction::triggered, this, [this, cluster, environment] { moveCluster(cluster, environment); });
    }
}

// Asks the same question as a drop on a group's header and animates the rows the same way. Only
// the environment changes here, while dropCluster sets the subgroup too.
void SessionListPanel::moveCluster(const KubernetesClusterRecord &cluster, EnvironmentID target)
{
    QPointer<SessionListPanel> self(this);
    confirmMove(EnvironmentSafeguards::sessionMove(cluster.environmentId, target, cluster.contextName),
                [self, cluster, target] {
                    if (self)
                        self->applyClusterEnvironment(cluster, target);
                });
}

// Runs inside the animated change, once the move is confirmed or when no confirmation is needed; a
// failed save is reported by updateCluster.
void SessionListPanel::applyClusterEnvironment(const KubernetesClusterRecord &cluster, EnvironmentID target)
{
    KubernetesClusterRecord moved = cluster;
    moved.environmentId = target;
    updateCluster(moved);
}

// Flips the star of the record it was given, so the outcome is the opposite of what the row or the
// menu item showed.
void SessionListPanel::toggleClusterFavorite(const KubernetesClusterRecord &cluster)
{
    KubernetesClusterRecord copy = cluster;
    copy.isStarred = !copy.isStarred;
    updateCluster(copy);
}

// The prompt has three outcomes: cancelled leaves the record alone, blank removes the reference,
// and any other text replaces it.
void SessionListPanel::editClusterSecretRef(const KubernetesClusterRecord &cluster)
{
    const auto text = promptForText(
        this, QStringLiteral("Vault Secret Reference"),
        QStringLiteral("KV v2 path#field for the API token (e.g. k8s/prod#token). Leave empty to use "
                       "the kubeconfig credentials. Configure Vault in Settings \u25B8 Security."),
        cluster.secretRef.value_or(QString()), {}, QStringLiteral("Save"), QSize(300, 24));
    // Cancelled is not the same as empty: an empty text goes on and clears the reference.
    if (!text)
        return;
    KubernetesClusterRecord copy = cluster;
    const QString trimmed = text->trimmed();
    // Outer spaces are cut first, so " k8s/prod#token " is stored as "k8s/prod#token" and a text
    // of spaces alone counts as empty. No reference is stored as nullopt and never as an empty
    // string, since clusterMenu tests only whether a value is present.
    copy.secretRef = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    updateCluster(copy);
}

} // namespace obre

#include "moc_SessionListPanel.cpp"
