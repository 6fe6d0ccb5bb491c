/*
 * Provides a popover with a search field and the three pickers that open it: for one role, for
 * several service accounts and for the resources of a rule. The picker holds the choice, the
 * popover holds the search text and the rows. Opening it or changing the search runs the picker's
 * refill, which calls clearRows, adds rows and ends with showEmptyText. Roles and accounts are
 * handed over as lazy rows, made as scrolling nears them; resources are made at once under section
 * headers, with the current header pinned to the top.
 */
#include "kubernetes/ui/rbac/RBACPickers.h"

#include "kubernetes/models/PolicyRuleEdits.h"
#include "kubernetes/ui/rbac/RBACResourceCatalog.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/HairlineOutline.h"
#include "kubernetes/ui/rbac/RBACSheetChoices.h"
#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
using rbacPick::Account;
using rbacPick::Role;

namespace rbacPick {

// Matches any part of the name, whatever the case, and keeps the order of the options: "READ"
// finds "pod-reader".
QList<Role> shownRoles(const QList<Role> &options, const QString &search)
{
    if (search.isEmpty())
        return options;
    QList<Role> shown;
    for (const Role &role : options)
        if (role.name.contains(search, Qt::CaseInsensitive))
            shown.append(role);
    return shown;
}

// A match in either the name or the namespace is enough: "system" finds the account "default" of
// "kube-system".
QList<Account> shownAccounts(const QList<Account> &options, const QString &search)
{
    if (search.isEmpty())
        return options;
    QList<Account> shown;
    for (const Account &account : options)
        if (account.name.contains(search, Qt::CaseInsensitive)
            || account.saNamespace.contains(search, Qt::CaseInsensitive))
            shown.append(account);
    return shown;
}

// An empty result means that the list is to be shown. "No matches" takes both a search and
// something to search in: with no options loaded, a search for "x" still gives the notLoaded text,
// since changing the search would not help.
QString emptyText(bool anyOptions, bool anyShown, const QString &search, const QString &notLoaded)
{
    if (anyShown)
        return {};
    return !search.isEmpty() && anyOptions ? u"No matches"_s : notLoaded;
}

} // namespace rbacPick

namespace {

// The outline is half a point of white at 0.07: one device pixel at half that strength.
const QString controlStyle = u"QPushButton { text-align: left; background: rgba(255,255,255,0.06);"
                             " border: 1px solid rgba(255,255,255,0.035); border-radius: 6px; }"
                             " QPushButton:focus { border-color: rgba(249,115,22,0.45); }"_s;

// A row's fill shows only whether it is chosen, never the pointer over it: an account row
// lit under the pointer would look chosen.
QPushButton *rowButton(const QString &objectName, bool chosen, double chosenAlpha, int padding)
{
    auto *row = new QPushButton;
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    const QString fill = chosen ? u"rgba(255,255,255,%1)"_s.arg(chosenAlpha) : u"transparent"_s;
    row->setStyleSheet(u"QPushButton { border: none; text-align: left; background: %1; padding: %2px 10px; }"_s
                           .arg(fill)
                           .arg(padding)
                       + u" QPushButton:hover { background: %1; }"_s.arg(fill));
    // Padding 7 gives 32 and padding 6 gives 30. The button does not take its height from the
    // layout inside it, and makeRowsNearSight counts this minimum when it measures a row.
    row->setMinimumHeight(2 * padding + 18);
    return row;
}

// The tick of a chosen row.
QLabel *chosenMark(QLabel *mark)
{
    mark->setObjectName(u"RBACChosenMark"_s);
    return mark;
}

// Out of sight and out of reach at once, deleted once the event that asked for it is over: the
// row or chip just pressed is often among those replaced.
void retire(QWidget *widget)
{
    widget->hide();
    // Without its name the old widget can't be found in place of its successor, which may carry
    // the same name while this one waits for deletion.
    widget->setObjectName(QString());
    widget->deleteLater();
}

} // namespace

// Can be called again on the same badge to change its kind. Any kind other than ClusterRole, an
// empty one included, gets the blue.
void styleKindBadge(QLabel *badge, const QString &kind)
{
    const QString colour = kind == u"ClusterRole" ? u"#A78BFA"_s : u"#60A5FA"_s;
    // The fill is the text colour at 0.12: #A78BFA goes in as 167, 139, 250.
    const QColor tint(colour);
    badge->setText(kind);
    badge->setTextFormat(Qt::PlainText);
    QFont font = badge->font();
    font.setPointSizeF(8.5 * 0.75); // 8.5 px: a pixel size takes whole pixels only
    font.setWeight(QFont::DemiBold);
    badge->setFont(font);
    badge->setStyleSheet(u"QLabel { color: %1; background: rgba(%2,%3,%4,0.12); border-radius: 3px; padding: 2px 5px; }"_s
                             .arg(colour)
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue()));
    // Takes the width of the new text at once, without waiting for a layout pass.
    badge->adjustSize();
}

QLabel *rbacKindBadge(const QString &kind)
{
    auto *badge = new QLabel;
    styleKindBadge(badge, kind);
    return badge;
}

// Stacks the search row, a line, the scrolled list and the message label. As a Qt::Popup it is a
// window of its own that closes on a press outside it.
RBACPickerPopover::RBACPickerPopover(int width, const QString &placeholder, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(u"RBACPickerPopover"_s);
    setFixedWidth(width);
    setStyleSheet(u"QFrame#RBACPickerPopover { background: #1C2333; border: 1px solid rgba(255,255,255,0.08); }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 8);
    searchRow->setSpacing(6);
    searchRow->addWidget(sheetParts::symbol(u"magnifyingglass"_s, u"#6E6E6E"_s, 10));
    m_search = new QLineEdit;
    m_search->setPlaceholderText(placeholder);
    m_search->setFrame(false);
    m_search->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: 11px; border: none; }"_s);
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton;
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbols::icon(u"xmark.circle.fill"_s, QColor(u"#6E6E6E"_s)));
    m_clear->setIconSize(QSize(10, 10));
    m_clear->setStyleSheet(u"QToolButton { border: none; background: transparent; }"_s);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: rgba(255,255,255,0.1); border: none;"_s);
    column->addWidget(line);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMaximumHeight(240);
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: #1C2333; }"_s);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item of m_rows for good: rows go in at count() - 1, and
    // clearRows stops when one item is left. It keeps a short list at the top.
    m_rows->addStretch();
    m_scroll->setWidget(list);
    column->addWidget(m_scroll);
    // A child of the viewport and not of the list, so the rows scroll beneath it while it stays in
    // place.
    m_pinned = new QLabel(m_scroll->viewport());
    m_pinned->setAutoFillBackground(true);
    m_pinned->hide();
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RBACPickerPopover::placePinnedHeader);
    // New rows get their places in a later layout pass, which may change the range without moving
    // the value; the pinned header has to be placed again then.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &RBACPickerPopover::placePinnedHeader);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RBACPickerPopover::makeRowsNearSight);
    m_empty = sheetParts::text(QString(), 11, u"#6E6E6E"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(16, 16, 16, 16);
    column->addWidget(m_empty);
    // textChanged also follows a clear() made in code, so emptying a field that held text leads to
    // a refill as well.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit searchChanged();
    });
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
}

void RBACPickerPopover::clearRows()
{
    // The maker goes first: a scroll bar signal sent while the rows are being taken out then finds
    // nothing to make.
    m_makeRow = nullptr;
    m_rowCount = m_rowsMade = 0;
    m_headers.clear();
    m_pinned->hide();
    // Stops at the closing stretch. takeAt hands over the layout item but not the widget in it, so
    // each is disposed of separately.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        if (QWidget *widget = item->widget())
            retire(widget);
        delete item;
    }
}

// Call clearRows first: the rows are taken to begin at the very top of the list. `make` is kept
// and called later with indexes from 0 to count - 1 in rising order, so whatever it captures must
// last until the next clearRows.
void RBACPickerPopover::setLazyRows(qsizetype count, std::function<QWidget *(qsizetype)> make)
{
    m_makeRow = std::move(make);
    m_rowCount = count;
    m_rowsMade = 0;
    // Zero means not measured yet; the first row made sets it.
    m_rowHeight = 0;
    // A blank that takes the room of the rows still to be made. It goes before the stretch and, as
    // rows are added above it, stays below them.
    m_unmade = new QWidget;
    m_rows->insertWidget(m_rows->count() - 1, m_unmade);
    makeRowsNearSight();
}

void RBACPickerPopover::makeRowsNearSight()
{
    // Also reached by scrolling a list that was filled without a maker, such as the resources;
    // there is nothing to do then.
    if (!m_makeRow || !m_unmade)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // The rows are of one height from the list's top: the blank starts where the made ones
    // end. Rows are made while it is within two lists' height of the visible part, so a list
    // rebuilt while scrolled down fills what shows at once.
    const auto near = [&] {
        // With no row made the height is still unknown, so a first batch is made in any case.
        // Then, with a maximum height of 240, rows of 32 and the list at its top, rows are made
        // while 32 times their number is below 480, that is until there are 15, rounded up to
        // whole batches or cut off at the row count.
        return m_rowsMade == 0
            || m_rowsMade * m_rowHeight - bar->value() < 2 * std::max(m_scroll->maximumHeight(), 1);
    };
    while (m_rowsMade < m_rowCount && near()) {
        const qsizetype end = std::min(m_rowCount, m_rowsMade + rowBatch);
        for (; m_rowsMade < end; ++m_rowsMade) {
            QWidget *row = m_makeRow(m_rowsMade);
            // Going in just above the blank keeps the rows in index order.
            m_rows->insertWidget(m_rows->indexOf(m_unmade), row);
            // Measured from the hint and the minimum, since a row just made has not been laid out.
            // The other rows are taken to be as high; rows of mixed height would put the blank and
            // the test above out of step.
            if (m_rowHeight == 0)
                m_rowHeight = row->sizeHint().expandedTo(row->minimumSize()).height();
        }
    }
    // Keeps the scroll range close to that of the full list: of 100 rows with 40 made at height
    // 32, the blank takes 60 * 32 = 1920. With all rows made it is hidden.
    m_unmade->setFixedHeight(int(m_rowCount - m_rowsMade) * m_rowHeight);
    m_unmade->setVisible(m_rowsMade < m_rowCount);
}

// An empty text brings the list back. The refills end with this call, so it also fits the popover
// to the rows just added.
void RBACPickerPopover::showEmptyText(const QString &text)
{
    // The body is the list or the text, never both: the popover fits what is left.
    m_empty->setText(text);
    m_empty->setVisible(!text.isEmpty());
    m_scroll->setVisible(text.isEmpty());
    // Applies the change of visibility now; adjustSize would otherwise go by a size worked out for
    // the previous body.
    layout()->activate();
    adjustSize();
}

void RBACPickerPopover::setSectionHeaders(const QList<QLabel *> &headers)
{
    // Held as QPointers, so a header deleted since reads as null and is skipped. The headers must
    // come from top to bottom, because placePinnedHeader stops at the first one below the edge.
    m_headers.clear();
    for (QLabel *header : headers)
        m_headers.append(header);
    placePinnedHeader();
}

// Shows a copy of the header whose section is at the top edge. That is the last header at or above
// the edge; the one after it, if there is one, decides how far the copy is pushed out.
void RBACPickerPopover::placePinnedHeader()
{
    const int top = m_scroll->verticalScrollBar()->value();
    QLabel *current = nullptr;
    QLabel *next = nullptr;
    for (const QPointer<QLabel> &header : std::as_const(m_headers)) {
        if (!header)
            continue;
        if (header->y() <= top) {
            current = header;
        } else {
            next = header;
            break;
        }
    }
    // At the very top the real header is in view itself, and a copy would only cover it.
    if (!current || top <= 0) {
        m_pinned->hide();
        return;
    }
    // Takes over text and looks alike, so the copy can't be told from the real header when it
    // takes its place.
    m_pinned->setText(current->text());
    m_pinned->setFont(current->font());
    m_pinned->setStyleSheet(current->styleSheet());
    m_pinned->setContentsMargins(current->contentsMargins());
    m_pinned->setPalette(current->palette());
    const int height = current->height();
    // The next section's header pushes the pinned one up and out as it arrives.
    const int y = next ? std::min(0, next->y() - top - height) : 0;
    // With a height of 22 and the next header 100 below the edge, y is min(0, 78) = 0. At 15 below
    // the edge it is -7, so the copy has slid up by 7 and its bottom touches the next header.
    m_pinned->setGeometry(0, y, m_scroll->viewport()->width(), height);
    m_pinned->show();
    // The list is a child of the same viewport and could otherwise be drawn over the copy.
    m_pinned->raise();
}

// ---- Roles ----

RBACRolePicker::RBACRolePicker(bool clusterScoped, QWidget *parent)
    : QPushButton(parent)
    , m_clusterScoped(clusterScoped)
{
    setObjectName(u"RBACRolePicker"_s);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(controlStyle);
    setMinimumHeight(34);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 8, 9, 8);
    row->setSpacing(8);
    m_text = sheetParts::text(QString(), 12, u"#E8E8E8"_s);
    row->addWidget(m_text);
    row->addStretch();
    row->addWidget(sheetParts::symbol(u"chevron.down"_s, u"#6E6E6E"_s, 9));
    m_popover = new RBACPickerPopover(340, u"Search roles\u2026"_s, this);
    // Filtering happens in refill and not in the popover, which knows nothing of roles.
    connect(m_popover, &RBACPickerPopover::searchChanged, this, &RBACRolePicker::refill);
    connect(this, &QPushButton::clicked, this, &RBACRolePicker::openPopover);
    refreshLabel();
}

void RBACRolePicker::setOptions(const QList<Role> &options)
{
    // The host may hand over the same list again after any store change. Stopping here spares an
    // open popover from having its rows rebuilt under the pointer.
    if (options == m_options)
        return;
    m_options = options;
    // A hidden popover needs no rows: openPopover fills it before it shows.
    if (m_popover->isVisible())
        refill();
}

// Emits nothing, so the host can call it while handling `chosen` without setting off another
// round.
void RBACRolePicker::setSelection(const std::optional<Role> &selection)
{
    m_selection = selection;
    refreshLabel();
}

QString RBACRolePicker::shownText() const
{
    return m_text->text();
}

void RBACRolePicker::refreshLabel()
{
    // A new badge each time: its width follows its kind.
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Deleting the widget also takes it out of the layout, which leaves index 0 free for the new
    // badge.
    delete m_badge;
    // With no selection the badge is made from an empty kind and stays hidden.
    m_badge = rbacKindBadge(m_selection ? m_selection->kind : QString());
    row->insertWidget(0, m_badge);
    m_badge->setVisible(m_selection.has_value());
    if (m_selection) {
        m_text->setText(m_selection->name);
        m_text->setStyleSheet(u"color: #E8E8E8; background: transparent;"_s);
    } else {
        m_text->setText(m_clusterScoped ? u"Select cluster role\u2026"_s : u"Select role\u2026"_s);
        m_text->setStyleSheet(u"color: #6E6E6E; background: transparent;"_s);
    }
}

void RBACRolePicker::openPopover()
{
    // Must come before show(): the options may have changed while the popover was hidden, and its
    // size depends on the rows. The position is in screen coordinates because a popup is a window,
    // 2 pixels below the button.
    refill();
    m_popover->move(mapToGlobal(QPoint(0, height() + 2)));
    m_popover->show();
    m_popover->search()->setFocus(Qt::PopupFocusReason);
}

void RBACRolePicker::refill()
{
    m_popover->clearRows();
    const QString search = m_popover->search()->text();
    const QList<Role> shown = rbacPick::shownRoles(m_options, search);
    // The maker keeps its own copy of `shown`, because most rows of a long list are made after
    // this method has returned. The tick is read from m_selection when the row is made.
    m_popover->setLazyRows(shown.size(), [this, shown](qsizetype index) -> QWidget * {
        const Role &role = shown[index];
        // An empty optional equals no role, so nothing is ticked before a first choice.
        const bool isChosen = m_selection == role;
        QPushButton *row = rowButton(u"RBACRoleRow:"_s + role.kind + u'/' + role.name, isChosen, 0.05, 7);
        auto *content = new QHBoxLayout(row);
        content->setContentsMargins(10, 7, 10, 7);
        content->setSpacing(8);
        content->addWidget(rbacKindBadge(role.kind));
        ElidedLabel *name = sheetParts::oneLineText(role.name, 11, u"#E8E8E8"_s);
        name->setTextFormat(Qt::PlainText);
        content->addWidget(name, 1);
        content->addStretch();
        if (isChosen)
            content->addWidget(chosenMark(sheetParts::symbol(u"checkmark"_s, u"#F97316"_s, 10)));
        // The role is copied into the slot. Clearing the search below may refill the list, which
        // drops the maker and the `shown` that the reference points into, while the signal still
        // needs the role.
        connect(row, &QPushButton::clicked, this, [this, role] {
            m_selection = role;
            refreshLabel();
            m_popover->hide();
            // Cleared after hiding, so the full list is rebuilt out of sight and the next opening
            // starts without a filter. The pressed row is among those retired, which works because
            // its deletion is deferred.
            m_popover->search()->clear();
            // Sent last, when label, selection and popover are already in their final state for a
            // host that reads them or calls setSelection.
            emit chosen(role);
        });
        return row;
    });
    m_popover->showEmptyText(rbacPick::emptyText(!m_options.isEmpty(), !shown.isEmpty(), search,
                                                 u"No roles loaded \u2014 connect to cluster first"_s));
}

// ---- Service accounts ----

RBACServiceAccountPicker::RBACServiceAccountPicker(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_chips = new QWidget;
    m_flow = new FlowLayout(4, m_chips);
    column->addWidget(m_chips);
    m_control = new QPushButton;
    m_control->setObjectName(u"RBACServiceAccountPicker"_s);
    m_control->setCursor(Qt::PointingHandCursor);
    m_control->setStyleSheet(controlStyle);
    m_control->setMinimumHeight(32);
    auto *row = new QHBoxLayout(m_control);
    row->setContentsMargins(9, 7, 9, 7);
    row->setSpacing(6);
    row->addWidget(sheetParts::symbol(u"person.badge.plus"_s, u"#6E6E6E"_s, 10));
    row->addWidget(sheetParts::text(u"Add service account\u2026"_s, 11, u"#6E6E6E"_s));
    row->addStretch();
    row->addWidget(sheetParts::symbol(u"chevron.down"_s, u"#6E6E6E"_s, 9));
    column->addWidget(m_control);
    m_popover = new RBACPickerPopover(300, u"Search by name or namespace\u2026"_s, this);
    connect(m_popover, &RBACPickerPopover::searchChanged, this, &RBACServiceAccountPicker::refill);
    connect(m_control, &QPushButton::clicked, this, &RBACServiceAccountPicker::openPopover);
    rebuildChips();
}

void RBACServiceAccountPicker::setOptions(const QList<Account> &options)
{
    if (options == m_options)
        return;
    m_options = options;
    if (m_popover->isVisible())
        refill();
}

// Meant for the host and silent, unlike toggle and remove; an equal selection leaves the chips as
// they are.
void RBACServiceAccountPicker::setSelection(const QList<Account> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    rebuildChips();
}

void RBACServiceAccountPicker::openPopover()
{
    refill();
    // Placed under the control and not under the whole widget, whose upper part holds the chips.
    m_popover->move(m_control->mapToGlobal(QPoint(0, m_control->height() + 2)));
    m_popover->show();
    m_popover->search()->setFocus(Qt::PopupFocusReason);
}

// Adds an account that is not selected and takes out one that is. The popover stays open for
// further picks, so its rows are rebuilt to show the new tick. The host hears of it after chips
// and rows are up to date.
void RBACServiceAccountPicker::toggle(const Account &account)
{
    if (m_selection.contains(account))
        m_selection.removeAll(account);
    else
        m_selection.append(account);
    rebuildChips();
    if (m_popover->isVisible())
        refill();
    emit selectionChanged(m_selection);
}

void RBACServiceAccountPicker::remove(const Account &account)
{
    // No signal when the account was not selected, so the host sees real changes only.
    if (m_selection.removeAll(account) == 0)
        return;
    rebuildChips();
    if (m_popover->isVisible())
        refill();
    emit selectionChanged(m_selection);
}

void RBACServiceAccountPicker::refill()
{
    m_popover->clearRows();
    const QString search = m_popover->search()->text();
    const QList<Account> shown = rbacPick::shownAccounts(m_options, search);
    m_popover->setLazyRows(shown.size(), [this, shown](qsizetype index) -> QWidget * {
        const Account &account = shown[index];
        // Ticks come from the selection, rows from the options: a selected account missing from
        // the options has a chip but no row.
        const bool chosen = m_selection.contains(account);
        QPushButton *row = rowButton(u"RBACAccountRow:"_s + account.id(), chosen, 0.04, 6);
        auto *content = new QHBoxLayout(row);
        content->setContentsMargins(10, 6, 10, 6);
        content->setSpacing(8);
        content->addWidget(chosen ? chosenMark(sheetParts::symbol(u"checkmark.square.fill"_s, u"#F97316"_s, 11))
                                  : sheetParts::symbol(u"square"_s, u"#6E6E6E"_s, 11));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *name = sheetParts::text(account.name, 11, u"#E8E8E8"_s);
        // Plain text, so that a name that looks like markup is shown as it is.
        name->setTextFormat(Qt::PlainText);
        texts->addWidget(name);
        QLabel *ns = sheetParts::text(account.saNamespace, 9, u"#6E6E6E"_s);
        ns->setTextFormat(Qt::PlainText);
        texts->addWidget(ns);
        content->addLayout(texts);
        content->addStretch();
        // The account is copied, since toggle rebuilds the rows and with them drops the list it
        // came from.
        connect(row, &QPushButton::clicked, this, [this, account] { toggle(account); });
        return row;
    });
    m_popover->showEmptyText(
        rbacPick::emptyText(!m_options.isEmpty(), !shown.isEmpty(), search, u"No service accounts loaded"_s));
}

// Replaces all chips by one for each selected account, in the order of selection. It can run from
// a click on one of those chips, so the old ones are retired instead of deleted on the spot.
void RBACServiceAccountPicker::rebuildChips()
{
    // takeAt gives null on an empty layout, which ends the loop.
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            retire(widget);
        delete item;
    }
    for (const Account &account : std::as_const(m_selection)) {
        QFrame *chip = rbacChip(account.id(), u"RBACChipRemove:"_s + account.id(),
                                [this, account] { this->remove(account); });
        m_flow->addWidget(chip);
    }
    m_chips->setVisible(!m_selection.isEmpty());
    // Polishing applies the style sheets now; the height worked out below would otherwise rest on
    // sizes without their padding and fonts.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        chip->ensurePolished();
    // The chips wrap, so their height follows from the width and is fixed by hand. The floor of 40
    // keeps a width not yet laid out from giving a useless result.
    m_chips->setFixedHeight(m_selection.isEmpty() ? 0 : m_flow->heightForWidth(std::max(40, width())));
    relayoutUpwards(m_chips);
}

void RBACServiceAccountPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Another width can wrap the chips into more or fewer lines.
    m_chips->setFixedHeight(m_selection.isEmpty() ? 0 : m_flow->heightForWidth(std::max(40, width())));
}

// ---- Resources ----

RBACResourcePicker::RBACResourcePicker(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(u"RBACResourcePicker"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    setStyleSheet(u"QPushButton { background: rgba(255,255,255,0.05); border: none; border-radius: 5px; }"_s);
    HairlineOutline::apply(this, QColor(255, 255, 255, qRound(0.06 * 255)), 5);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(5);
    row->addWidget(sheetParts::symbol(u"plus"_s, u"#A0A0A0"_s, 10));
    row->addWidget(sheetParts::text(u"Add resource"_s, 10, u"#A0A0A0"_s, QFont::Medium));
    // The button has no text of its own to size itself by, so its width comes from the layout
    // inside it.
    setMinimumWidth(row->sizeHint().width());
    m_popover = new RBACPickerPopover(320, u"Search resources\u2026"_s, this);
    m_popover->list()->setMaximumHeight(280);
    connect(m_popover, &RBACPickerPopover::searchChanged, this, &RBACResourcePicker::refill);
    connect(this, &QPushButton::clicked, this, &RBACResourcePicker::openPopover);
}

void RBACResourcePicker::setRule(const kube::RoleCreationFormModel::PolicyRuleEntry &rule)
{
    // Silent as well: only a click on a row emits ruleChanged. The ticks are read from m_rule, so
    // an open popover is filled anew.
    m_rule = rule;
    if (m_popover->isVisible())
        refill();
}

void RBACResourcePicker::openPopover()
{
    refill();
    m_popover->move(mapToGlobal(QPoint(0, height() + 2)));
    m_popover->show();
    m_popover->search()->setFocus(Qt::PopupFocusReason);
}

void RBACResourcePicker::refill()
{
    m_popover->clearRows();
    // The search text goes to the catalogue, which returns the groups to show; nothing is filtered
    // here.
    const auto groups = kube::ruleEdits::catalogGroups(m_popover->search()->text());
    const auto smallText = [](QLabel *label) {
        QFont font = label->font();
        // 8.5 pixels as points at 96 dots per inch: 8.5 * 0.75 = 6.375.
        font.setPointSizeF(8.5 * 0.75);
        label->setFont(font);
        return label;
    };
    QList<QLabel *> headers;
    for (const auto &group : groups) {
        QLabel *header = smallText(sheetParts::text(group.category.toUpper(), 9, u"#6E6E6E"_s, QFont::Bold));
        QFont spaced = header->font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        header->setFont(spaced);
        header->setObjectName(u"RBACResourceSection:"_s + group.category);
        // The background is opaque because the pinned copy takes this style too and the rows pass
        // beneath it.
        header->setStyleSheet(u"color: #6E6E6E; background: #1C2333; border: none;"_s);
        header->setContentsMargins(10, 5, 10, 5);
        headers.append(header);
        // Headers and rows go straight in before the closing stretch, in reading order. Lazy rows
        // would not do here, as they count on one height for all.
        m_popover->rows()->insertWidget(m_popover->rows()->count() - 1, header);
        for (const auto &entry : group.entries) {
            const bool selected = m_rule.resources.contains(entry.name);
            QPushButton *row = rowButton(u"RBACResourceRow:"_s + entry.name, selected, 0.04, 6);
            auto *content = new QHBoxLayout(row);
            content->setContentsMargins(10, 6, 10, 6);
            content->setSpacing(8);
            content->addWidget(selected ? sheetParts::symbol(u"checkmark.square.fill"_s, u"#F97316"_s, 11)
                                        : sheetParts::symbol(u"square"_s, u"#6E6E6E"_s, 11));
            content->addWidget(sheetParts::text(entry.label, 11, u"#E8E8E8"_s));
            content->addStretch();
            QLabel *apiGroup =
                smallText(sheetParts::text(kube::ruleEdits::apiGroupDisplayName(entry.apiGroup), 9, u"#6E6E6E"_s));
            apiGroup->setTextFormat(Qt::PlainText);
            content->addWidget(apiGroup);
            // The entry is copied, because `groups` ends with this method. The picker changes its
            // own m_rule first and then sends out the whole rule, not just the difference.
            connect(row, &QPushButton::clicked, this, [this, entry] {
                kube::ruleEdits::toggleCatalogResource(m_rule, entry);
                emit ruleChanged(m_rule);
                // Rebuilt once the click is over: the row pressed is among those replaced.
                QMetaObject::invokeMethod(this, &RBACResourcePicker::refill, Qt::QueuedConnection);
            });
            m_popover->rows()->insertWidget(m_popover->rows()->count() - 1, row);
        }
    }
    // Comes after the loop, with the headers in the order they were inserted, which is the order
    // from top to bottom that pinning needs.
    m_popover->setSectionHeaders(headers);
    m_popover->showEmptyText(groups.isEmpty() ? u"No resources found"_s : QString());
}

} // namespace obre

#include "moc_RBACPickers.cpp"
