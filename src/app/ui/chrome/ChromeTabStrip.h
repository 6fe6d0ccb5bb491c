#pragma once

#include "app/TabStripRules.h"
#include "app/TabStripSizing.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QScrollArea;

namespace obre {

class AppState;

// The title bar's row of open tabs: one chip per tab (one for a split pair), scrolling with a
// button at each end once minimum-width chips no longer fit, the New Session button, drag
// reordering, drops of sessions from the sidebar, and the tab menu. Its empty stretch moves
// the window.
class ChromeTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit ChromeTabStrip(AppState &state, QWidget *parent = nullptr);

    // What the strip is drawn from; it is drawn again only when this changes.
    struct Snapshot {
        QList<WorkspaceTab> tabs;
        std::optional<QUuid> selectedTabId;
        std::optional<SplitPaneState> splitState;
        QSet<QUuid> pinnedTabIds;
        SidebarSection sidebarSection = SidebarSection::sessions;
        bool isAddingSession = false;
        QHash<QUuid, QString> nestedRuntimeHosts;
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot snapshotOf(const AppState &state);

    void refresh();
    const TabStripSizing &sizing() const { return m_sizing; }
    int rebuildCount() const { return m_rebuilds; }
    // The chips shown, left to right (the split's right pane has none of its own).
    QList<QWidget *> chips() const;
    QAbstractButton *newSessionButton() const { return m_plus; }
    double scrollOffset() const;

    // The tab menu's command on the tab at that position; PROD shells are asked about first.
    void runMenuCommand(TabMenuAction action, const QUuid &tabId);
    // Asks before ending live PROD shells; tests answer in its place.
    using Confirm = std::function<bool(const QStringList &sessionNames, const QString &verb)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Text dropped on the row: a saved session's id opens that session. True when it did.
    bool dropText(const QString &text);
    // The tab being dragged moves onto the target's place.
    void dragOnto(const QUuid &dragged, const QUuid &target);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void relayout();
    void scrollTabs(int direction);
    // Where the item at this position among the tabs begins in the row.
    int leadingEdgeOf(qsizetype position) const;
    // The chip whose settled place in the row holds x.
    QWidget *chipAt(double x) const;
    void ensureSelectedVisible();
    void scrollTo(int offset, bool animated);
    void showMenu(const QUuid &tabId, const QPoint &globalPos);
    void startDrag(const QUuid &tabId);
    QWidget *makeChip(const StripItem &item);

    AppState &m_state;
    Snapshot m_snapshot;
    bool m_hasSnapshot = false;
    TabStripSizing m_sizing;
    QList<StripItem> m_items;
    QList<QWidget *> m_chips; // one per item, none for a hidden right pane
    std::optional<QUuid> m_draggedTabId;
    // When the last two presses on the empty stretch came: a double click zooms only when both
    // of its presses landed there.
    std::optional<quint64> m_stretchPressedAt, m_stretchPressedBefore;
    QAbstractButton *m_scrollLeft;
    QAbstractButton *m_scrollRight;
    QAbstractButton *m_plus;
    QScrollArea *m_scroller;
    class MotionValue *m_scrollMotion = nullptr;
    // A drag's reorder: where each chip stood before, and how far it has moved since (0 … 1).
    QHash<QUuid, int> m_reorderFrom;
    class MotionValue *m_reorderMotion = nullptr;
    bool m_shownOnce = false;
    QWidget *m_row;
    Confirm m_confirm;
    int m_rebuilds = 0;
};

} // namespace obre
