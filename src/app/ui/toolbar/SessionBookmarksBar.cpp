/*
 * Draws a strip of folder chips and runs the menus behind them. The bar listens to the inventory
 * and lays its row out again when the group names or their session counts differ from the last
 * layout. A chip keeps just its group's name and a guarded pointer to the state, so it looks its
 * sessions up afresh each time it measures, paints or opens a menu. Menu entries call the chip's
 * folder actions, which work on the inventory and navigation, and the inventory's signals lead
 * back to the bar's refresh.
 */
#include "app/ui/toolbar/SessionBookmarksBar.h"
#include "modules/ChipFill.h"

#include "app/SessionBookmarks.h"
#include "app/ui/MenuBar.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "appstate/AppState.h"
#include "model/ui/ConfirmationDialogs.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/MenuText.h"
#include "platform/ui/Symbols.h"
#include "security/ui/ConfirmBox.h"
#include "sessionlist/SessionMenus.h"
#include "sessionlist/ui/TextPrompt.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// One key serves both the read that picks the check mark and the write that flips the setting, so
// the two cannot drift apart.
const QString visibleKey = QString::fromLatin1(MenuBarCommandsObserver::bookmarksBarKey);

// The list is worked out on each call and returned by value, so a caller can walk it while the
// inventory changes underneath.
QList<Session> membersOf(const AppState &state, const QString &group)
{
    return SessionBookmarks::groupSessions(group, state.inventory().sessions());
}

} // namespace

SessionBookmarkFolderMenu::SessionBookmarkFolderMenu(AppState &state, const QString &group, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(&state)
    , m_group(group)
{
    setObjectName(QStringLiteral("BookmarkFolder:") + group);
    // Clicking a chip leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Fixed both ways, the chip gets exactly its sizeHint and the row's trailing stretch takes the
    // spare width.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_hover.jumpTo(0.0);
    // update has several overloads; qOverload<>() picks the one without arguments.
    connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu *menu = makeFolderMenu(this);
        // popup returns at once, so the menu has to free itself. Without this, each click would
        // leave one more menu behind as a child of the chip.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

// Falls to 0 once the state is gone, so painting and measuring still work during teardown.
int SessionBookmarkFolderMenu::count() const
{
    return m_state ? int(membersOf(*m_state, m_group).size()) : 0;
}

namespace {

// sizeHint adds these up and paintEvent steps through them in the same order; changing one use
// without the other would push the badge out of the chip.
constexpr int chipPaddingX = 7;
constexpr int chipPaddingY = 3;
constexpr int chipSpacing = 4;
constexpr int iconSide = 10;

// The count badge: the number with 4 points beside it and 1 above and below.
QSizeF badgeSize(const QString &number)
{
    // This has to be the font the badge is painted with, or the number would no longer fit its
    // capsule.
    const QFontMetricsF metrics(chromeFont(9, QFont::Medium));
    return {metrics.horizontalAdvance(number) + 8, metrics.height() + 2};
}

} // namespace

QSize SessionBookmarkFolderMenu::sizeHint() const
{
    const QFontMetrics nameMetrics(chromeFont(11, QFont::Medium));
    const QSizeF badge = badgeSize(QString::number(count()));
    // The tallest of icon, name and badge sets the height; the badge's fractional height is
    // rounded up so that its edge is not cut.
    const int content = std::max({iconSide, nameMetrics.height(), int(std::ceil(badge.height()))});
    // For a name 40 wide and a badge 14 wide this gives 7 + 10 + 4 + 40 + 4 + 14 + 7 = 86.
    return {chipPaddingX + iconSide + chipSpacing + nameMetrics.horizontalAdvance(m_group) + chipSpacing
                + int(std::ceil(badge.width())) + chipPaddingX,
            chipPaddingY + content + chipPaddingY};
}

QPainterPath SessionBookmarkFolderMenu::shape() const
{
    QPainterPath path;
    // Half a pixel in, a pen 1 wide fills whole pixels: in a chip 80 wide the outline runs from
    // 0.5 to 79.5 and its stroke covers 0 to 80.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    return path;
}

// Clicks count inside the rounded chip only, not in the corners outside it.
bool SessionBookmarkFolderMenu::hitButton(const QPoint &pos) const
{
    // The test uses the pixel's centre. Pixel (0, 0) becomes (0.5, 0.5), about 8.5 from the
    // corner's centre at (6.5, 6.5) and so outside its radius of 6.
    return shape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SessionBookmarkFolderMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = shape();
    // The hover look fades in and out.
    const double hover = hoverAmount();
    // At rest neither fill nor outline is drawn and the bar's own ground shows through.
    if (hover > 0) {
        painter.fillPath(outline, white(0.45 * hover));
        painter.setPen(QPen(white(0.35 * hover), 1));
        painter.drawPath(outline);
    }
    // Icon and name brighten with the hover: 0.85 at rest, 0.925 halfway, 1 when fully hovered.
    const double opacity = 0.85 + 0.15 * hover;
    int x = chipPaddingX;
    const QString symbol = m_group == u"LOCAL" ? QStringLiteral("applelogo") : QStringLiteral("folder");
    painter.drawPixmap(QRect(x, (height() - iconSide) / 2, iconSide, iconSide),
                       Symbols::icon(symbol, hexColor(QStringLiteral("#B5BAC1"), opacity))
                           .pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    x += iconSide + chipSpacing;
    const QFont nameFont = chromeFont(11, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(hexColor(QStringLiteral("#E8E8E8"), opacity));
    // The text rectangle gets 2 spare pixels, but x moves on by the measured width alone, which
    // keeps the badge where sizeHint reserved its room.
    const int nameWidth = QFontMetrics(nameFont).horizontalAdvance(m_group);
    painter.drawText(QRect(x, 0, nameWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_group);
    x += nameWidth + chipSpacing;
    const QFont badgeFont = chromeFont(9, QFont::Medium);
    const QString number = QString::number(count());
    const QSizeF badgeArea = badgeSize(number);
    const QRectF badge(QPointF(x, (height() - badgeArea.height()) / 2.0), badgeArea);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles, whatever the number's width.
    capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    painter.fillPath(capsule, white(0.05 + 0.25 * hover));
    painter.setFont(badgeFont);
    painter.setPen(QColor(QStringLiteral("#6E6E6E")));
    painter.drawText(badge, Qt::AlignCenter, number);
}

void SessionBookmarkFolderMenu::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.setTarget(1.0);
    QAbstractButton::enterEvent(event);
}

void SessionBookmarkFolderMenu::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover.setTarget(0.0);
    QAbstractButton::leaveEvent(event);
}

// A bar turned off and on again shows its chips at rest.
void SessionBookmarkFolderMenu::hideEvent(QHideEvent *event)
{
    m_hovered = false;
    m_hover.jumpTo(0.0);
    QAbstractButton::hideEvent(event);
}

// Unlike the click menu, which hangs from the chip's lower left corner, this one opens where the
// event happened.
void SessionBookmarkFolderMenu::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The menu is a snapshot: sessions added while it is open do not appear in it. Its actions are
// connected with the chip as context, so they go dead if the chip is deleted first.
QMenu *SessionBookmarkFolderMenu::makeFolderMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // A lost state counts as an empty folder and ends in the same disabled entry.
    const QList<Session> members = m_state ? membersOf(*m_state, m_group) : QList<Session>{};
    if (members.isEmpty()) {
        menu->addAction(QStringLiteral("No sessions in this group"))->setEnabled(false);
    } else {
        for (const Session &session : members) {
            // The action keeps the id rather than the session, which belongs to a local list that
            // is gone by the time the entry is chosen.
            const QUuid id = session.id;
            menu->addAction(Symbols::icon(sessionTypeSymbol(session.type)), menuText(session.displayName()), this, [this, id] {
                if (m_state)
                    m_state->openSession(id);
            });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("Open All Sessions"), this, &SessionBookmarkFolderMenu::openAllSessions);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add New Session…"), this, &SessionBookmarkFolderMenu::addNewSession);
    menu->addAction(QStringLiteral("Add Subgroup…"), this, &SessionBookmarkFolderMenu::addSubgroup);
    // For a group that cannot be deleted the entry is left out altogether, not greyed out.
    if (SessionBookmarks::canDeleteGroup(m_group)) {
        menu->addSeparator();
        connect(addDestructiveAction(*menu, QStringLiteral("Delete Folder")), &QAction::triggered, this,
                &SessionBookmarkFolderMenu::deleteFolder);
    }
    return menu;
}

QMenu *SessionBookmarkFolderMenu::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Add New Session…"), this, &SessionBookmarkFolderMenu::addNewSession);
    menu->addAction(QStringLiteral("Add New Tunnel…"), this, [this] {
        if (m_state)
            m_state->navigation().setAddingTunnel(true);
    });
    menu->addSeparator();
    QAction *openAll = menu->addAction(QStringLiteral("Open All Sessions"), this, &SessionBookmarkFolderMenu::openAllSessions);
    // Decided while the menu is being built; openAllSessions looks the members up again when it
    // runs.
    openAll->setEnabled(m_state && !membersOf(*m_state, m_group).isEmpty());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Add Subgroup…"), this, &SessionBookmarkFolderMenu::addSubgroup);
    if (SessionBookmarks::canDeleteGroup(m_group)) {
        menu->addSeparator();
        connect(addDestructiveAction(*menu, QStringLiteral("Delete Folder")), &QAction::triggered, this,
                &SessionBookmarkFolderMenu::deleteFolder);
    }
    menu->addSeparator();
    // A setting that was never stored counts as shown.
    const bool shown = UserDefaults::standard().boolOr(visibleKey, true);
    QAction *toggle = shown
        ? menu->addAction(Symbols::icon(QStringLiteral("checkmark")), QStringLiteral("Show Bookmarks Bar"))
        : menu->addAction(QStringLiteral("Show Bookmarks Bar"));
    // The check mark is a plain icon and the action carries no checked state, so the handler
    // inverts the value read when the menu was built: shown true writes false.
    connect(toggle, &QAction::triggered, this, [shown] { UserDefaults::standard().setValue(visibleKey, !shown); });
    return menu;
}

void SessionBookmarkFolderMenu::openAllSessions()
{
    if (!m_state)
        return;
    // The loop walks its own copy of the members, so opening a session may change the inventory.
    // The state is tested again on each turn, in case opening one ends it.
    for (const Session &session : membersOf(*m_state, m_group))
        if (m_state)
            m_state->openSession(session.id);
}

void SessionBookmarkFolderMenu::addNewSession()
{
    if (!m_state)
        return;
    // The environment is requested before the adding flag goes up, so it is already in place for
    // whatever reacts to the flag.
    m_state->navigation().request(NewSessionInEnvironment{SessionBookmarks::environmentForGroup(m_group)});
    m_state->navigation().setAddingSession(true);
}

void SessionBookmarkFolderMenu::addSubgroup()
{
    const std::optional<QString> name =
        promptForText(window(), QStringLiteral("Add Subgroup to ") + m_group,
                      QStringLiteral("Create a sub-folder inside ") + m_group
                          + QStringLiteral(". Sessions can be moved into it from the sidebar."),
                      QString(), QStringLiteral("Subgroup name"), QStringLiteral("Add"));
    // The prompt gives no value when it is dismissed, and the state is tested after it because it
    // may have gone while the prompt was open.
    if (!name || !m_state)
        return;
    // The model trims only spaces and tabs; a name pasted with a line break loses it here too.
    const QString trimmed = name->trimmed();
    // A name of nothing but white space adds no group.
    if (!trimmed.isEmpty())
        m_state->inventory().addSubgroup(trimmed, m_group);
}

void SessionBookmarkFolderMenu::deleteFolder()
{
    if (!m_state)
        return;
    // The confirmed action holds copies and not the chip itself: a refresh may delete the chip
    // while the question is still open.
    const QString group = m_group;
    QPointer<AppState> state = m_state;
    const auto remove = [state, group] {
        if (state)
            state->deleteGroup(group);
    };
    // A folder holding STAGING or PROD sessions asks for the environment's name, as the sidebar does.
    const EnvironmentID strictest = strictestEnvironment(membersOf(*m_state, group));
    // The return keeps the plain confirmation below from being asked as well.
    if (isProtected(strictest)) {
        confirmGroupDelete(strictest, group, remove);
        return;
    }
    confirmAction(QStringLiteral("Delete folder ") + group + QStringLiteral("?"),
                  QStringLiteral("Sessions inside this folder will also be removed."), QStringLiteral("Delete"),
                  remove);
}

SessionBookmarksBar::SessionBookmarksBar(AppState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("SessionBookmarksBar"));
    setFixedHeight(28);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the viewport when the chips are few and grows past it when they need more,
    // which is what gives the hidden scroll bar a range.
    setWidgetResizable(true);
    m_row = new QWidget(this);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(10, 3, 10, 3);
    m_layout->setSpacing(4);
    setWidget(m_row);
    setStyleSheet(QStringLiteral("QScrollArea { background: %1; } QScrollArea > QWidget > QWidget { background: transparent; }")
                      .arg(QLatin1String(selectedChipFill)));
    connect(&state.inventory(), &Inventory::sessionsChanged, this, &SessionBookmarksBar::refresh);
    connect(&state.inventory(), &Inventory::groupOrderChanged, this, &SessionBookmarksBar::refresh);
    connect(&state.inventory(), &Inventory::customLabelsChanged, this, &SessionBookmarksBar::refresh);
    // Groups that exist already send no signal, so the first fill is done by hand.
    refresh();
}

void SessionBookmarksBar::refresh()
{
    if (!m_state)
        return;
    const QList<Session> &sessions = m_state->inventory().sessions();
    const QStringList groups = SessionBookmarks::visibleGroups(m_state->inventory().orderedGroupNames(), sessions);
    QList<int> counts;
    for (const QString &group : groups)
        counts.append(int(SessionBookmarks::groupSessions(group, sessions).size()));
    // The layout test matters for the first call with no groups: both lists equal the empty
    // members, yet the row still lacks its stretch. After one pass the layout holds at least that
    // stretch.
    if (groups == m_groups && counts == m_counts && m_layout->count() > 0)
        return;
    m_groups = groups;
    m_counts = counts;
    // A folder keeps its chip, and with it the chip's hover and dialogs, for as long as it is
    // shown: only the order and the counts change.
    QHash<QString, SessionBookmarkFolderMenu *> kept;
    // Takes everything out, then lays it back in the new order. Going from A, B to B, C deletes
    // chip A, keeps B and creates C.
    while (QLayoutItem *child = m_layout->takeAt(0)) {
        if (auto *chip = qobject_cast<SessionBookmarkFolderMenu *>(child->widget()); chip && groups.contains(chip->group()))
            kept.insert(chip->group(), chip);
        else
            delete child->widget();
        // takeAt hands over the layout item, and deleting it does not delete its widget. The
        // stretch has no widget, so the delete above meets a null pointer there, which does
        // nothing.
        delete child;
    }
    for (const QString &group : groups) {
        SessionBookmarkFolderMenu *chip = kept.value(group);
        if (!chip)
            chip = new SessionBookmarkFolderMenu(*m_state, group, m_row);
        m_layout->addWidget(chip);
        // A kept chip may need a new width, as when its badge goes from 9 to 10; this makes the
        // layout ask for sizeHint again.
        chip->updateGeometry();
        chip->update();
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    m_layout->addStretch(1);
}

// The strip only scrolls sideways: a wheel turned up or down moves it too, as a sideways turn would.
void SessionBookmarksBar::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // Mostly sideways turns, and exact ties, take the normal route.
    if (std::abs(angle.y()) <= std::abs(angle.x())) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // The copy swaps the axes of both deltas: an angle of (0, 120) becomes (120, 0).
    QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(pixels.y(), pixels.x()),
                         QPoint(angle.y(), angle.x()), event->buttons(), event->modifiers(), event->phase(),
                         event->inverted(), event->source(), event->pointingDevice());
    // sendEvent delivers before it returns, so an event on the stack will do.
    QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
    // Passing the answer back lets a turn the scroll bar did not take travel on to the parent.
    event->setAccepted(sideways.isAccepted());
}

void SessionBookmarksBar::paintEvent(QPaintEvent *event)
{
    QScrollArea::paintEvent(event);
    // A scroll area's paint event belongs to its viewport, so the painter must open there. The
    // hairline therefore stays put while the chips scroll.
    QPainter painter(viewport());
    paintBottomHairline(painter, QRectF(viewport()->rect()), hexColor(QStringLiteral("#34373F"), 0.25),
                        devicePixelRatioF());
}

} // namespace obre

#include "moc_SessionBookmarksBar.cpp"
