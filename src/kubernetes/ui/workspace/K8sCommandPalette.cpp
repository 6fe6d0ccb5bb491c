/*
 * Shows a searchable list of commands and reports the one the user picks. The query, the filtered
 * commands and the selected index live in m_selection; the list widget is a copy rebuilt from it
 * after each change of query or namespaces. Keys, pointer moves and clicks first change the index
 * there, and showSelection then highlights the matching row. Rows also include category headers
 * and a bottom inset, so a row number is not a command index. Running a command or pressing Escape
 * ends in signals; the palette does not close itself.
 */
#include "kubernetes/ui/workspace/K8sCommandPalette.h"

#include "core/EscapeHold.h"

#include "kubernetes/ui/workspace/K8sPaletteEffect.h"

#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

// Holds the position in the filtered commands. Headers and the bottom inset lack it, and its
// absence is the test used throughout to tell them from commands.
constexpr int commandIndexRole = Qt::UserRole + 1;
constexpr int subtitleRole = Qt::UserRole + 2;
constexpr int categoryRole = Qt::UserRole + 3;
constexpr int iconRole = Qt::UserRole + 4;
// The result area's own heights: the list grows with its rows up to the first, the message
// stands alone in the second.
constexpr int maxListHeight = 380;
// The message's full minimum height; fitResults takes from it what a low host cannot give.
constexpr int emptyHeight = 200;
constexpr int listBottomInset = 8;

// Works on its own copy of the font. The pixel size replaces any point size, so text matches the
// pixel distances used in the row layout.
QFont paletteFont(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A command in two lines (icon, title over subtitle, category at the trailing edge) and the
// category headers between them.
class CommandRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Checked first because the bottom inset carries a fixed size but no command index, and
        // would otherwise be measured as a header.
        if (const QVariant fixed = index.data(Qt::SizeHintRole); fixed.isValid())
            return fixed.toSize();
        if (!index.data(commandIndexRole).isValid())
            return {0, 8 + QFontMetrics(headerFont(option.font)).height() + 3};
        // The title is measured in the heavier weight it has when selected, so that moving the
        // selection does not call for another row height.
        const int lines = QFontMetrics(paletteFont(option.font, 12, QFont::DemiBold)).height() + 1
            + QFontMetrics(paletteFont(option.font, 10)).height();
        // Text lines of 15 and 12 make 28 with the pixel between them, and the row 42; the floor
        // of 20 keeps any command row at 34 or more.
        return {0, 7 + std::max(lines, 20) + 7};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // Insets the content by 16 on both sides, while the selection fill below uses the full
        // row.
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        // The bottom inset comes this way too; its text is empty, so nothing shows.
        if (!index.data(commandIndexRole).isValid()) {
            painter->setFont(headerFont(option.font));
            painter->setPen(k8sstyle::secondary);
            painter->drawText(r.adjusted(0, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, index.data().toString());
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, QColor(0x3B, 0x82, 0xF6, 31));
        const QIcon icon = Symbols::icon(index.data(iconRole).toString(), selected ? k8sstyle::accent : k8sstyle::secondary);
        // The 11 pixel icon is centred in a slot of 20, with 4 pixels before it by integer
        // division. The text starts after that slot and a gap of 10.
        icon.paint(painter, QRect(r.left() + (20 - 11) / 2, r.center().y() - 5, 11, 11));
        const QFont categoryFont = paletteFont(option.font, 9);
        const QString category = index.data(categoryRole).toString();
        // The category is never shortened: its width is measured first and the title and subtitle
        // share what is left.
        const int categoryWidth = QFontMetrics(categoryFont).horizontalAdvance(category);
        painter->setFont(categoryFont);
        painter->setPen(k8sstyle::tertiary);
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, category);

        const QFont titleFont = paletteFont(option.font, 12, selected ? QFont::DemiBold : QFont::Normal);
        const QFont subtitleFont = paletteFont(option.font, 10);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int textHeight = titleHeight + 1 + QFontMetrics(subtitleFont).height();
        const int left = r.left() + 20 + 10;
        // With r from 16 to 541 and a category 40 wide, the text starts at 46 and gets 445. A very
        // narrow row would go negative, hence the floor of 0.
        const int width = std::max(0, r.right() - categoryWidth - 10 - left);
        const int top = r.center().y() - textHeight / 2 + 1;
        painter->setFont(titleFont);
        painter->setPen(selected ? k8sstyle::primary : k8sstyle::secondary);
        // Elided with the same font it is drawn in, as the selected weight is wider than the
        // normal one.
        painter->drawText(QRect(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(index.data().toString(), Qt::ElideRight, width));
        painter->setFont(subtitleFont);
        painter->setPen(k8sstyle::secondary);
        painter->drawText(QRect(left, top + titleHeight + 1, width, textHeight - titleHeight - 1),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(subtitleFont).elidedText(index.data(subtitleRole).toString(), Qt::ElideRight,
                                                                width));
        painter->restore();
    }

private:
    // Shared by sizeHint and paint, so a header's measured height fits what is drawn.
    static QFont headerFont(QFont font)
    {
        font = paletteFont(font, 8, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return font;
    }
};

// The parent owns the returned label. The outline's radius repeats the 3 pixels of the style
// sheet; change both together.
QLabel *keyCap(const QString &text, QWidget *parent, const char *color = "#6E6E6E", int verticalInset = 1)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 9px; padding: %2px 4px; background: #191A1B;"
                                        " border: none; border-radius: 3px;")
                             .arg(QLatin1StringView(color))
                             .arg(verticalInset));
    HairlineOutline::apply(label, QColor(0x34, 0x37, 0x3F), 3);
    return label;
}

} // namespace

K8sCommandPalette::K8sCommandPalette(const QStringList &namespaces, QWidget *parent)
    : QFrame(parent)
    , m_selection(namespaces)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_empty(new QLabel(this))
    , m_clear(new QToolButton(this))
{
    // The style sheet below selects by this name, so its border and background stay off the child
    // widgets.
    setObjectName(QStringLiteral("K8sCommandPalette"));
    // 560 wide where there is room; the host narrows it to stay whole in a narrow workspace.
    setMaximumWidth(560);
    setStyleSheet(QStringLiteral("#K8sCommandPalette { background: #191A1B; border: 1px solid #34373F;"
                                 " border-radius: 12px; }"));
    setGraphicsEffect(new K8sPaletteEffect(this));
    // Escape is the palette's while it is open: the window's own Escape (closing the inspector
    // under it) waits for the next press.
    EscapeHold::set(this, true);

    auto *column = new QVBoxLayout(this);
    // One pixel on each side keeps the children from covering the frame's border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("K8sPaletteBar"));
    HairlineOutline::apply(bar, QColor(0x34, 0x37, 0x3F), 0, HairlineOutline::Edges::bottom);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 12, 16, 12);
    barRow->setSpacing(8);
    auto *glass = new QLabel(bar);
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), k8sstyle::tertiary).pixmap(13, 13));
    barRow->addWidget(glass);
    m_search->setPlaceholderText(QStringLiteral("Search commands…"));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; font-size: 13px;"
                                           " border: none; }"));
    barRow->addWidget(m_search, 1);
    m_clear->setObjectName(QStringLiteral("K8sPaletteClear"));
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), k8sstyle::tertiary));
    m_clear->setIconSize({11, 11});
    m_clear->setAutoRaise(true);
    // Keeps the focus in the search field, so typing can go on after a click. Clearing the text
    // also hides this button through textChanged.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    barRow->addWidget(m_clear);
    barRow->addWidget(keyCap(QStringLiteral("ESC"), bar, "#A0A0A0", 2));
    column->addWidget(bar);

    m_list->setObjectName(QStringLiteral("K8sPaletteList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Keys are handled from the search field, so the list must not take the focus when clicked.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: #191A1B; outline: none; }"));
    m_list->setItemDelegate(new CommandRow(m_list));
    // Headers, commands and the bottom inset differ in height; uniform sizes would give them all
    // the height of one row.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves arrive just while a button is held and hovering would not select.
    m_list->setMouseTracking(true);
    // The selection is scrolled into view by showSelection alone.
    m_list->setAutoScroll(false);
    column->addWidget(m_list);
    // It quotes the query as typed, markup included.
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(emptyHeight);
    m_empty->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 12px;"));
    column->addWidget(m_empty);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("K8sPaletteFooter"));
    footer->setStyleSheet(QStringLiteral("#K8sPaletteFooter { background: rgba(25,26,27,0.7);"
                                         " border: none;"
                                         " border-bottom-left-radius: 12px; border-bottom-right-radius: 12px; }"));
    HairlineOutline::apply(footer, QColor(52, 55, 63, 102), 0, HairlineOutline::Edges::top);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 7, 16, 7);
    footerRow->setSpacing(12);
    const std::pair<QString, QString> hints[] = {{QStringLiteral("↑↓"), QStringLiteral("Navigate")},
                                                 {QStringLiteral("↩"), QStringLiteral("Run")},
                                                 {QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Close")}};
    for (const auto &[cap, text] : hints) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(4);
        hint->addWidget(keyCap(cap, footer));
        auto *label = new QLabel(text, footer);
        label->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 9px;"));
        hint->addWidget(label);
        footerRow->addLayout(hint);
    }
    footerRow->addStretch(1);
    column->addWidget(footer);

    // The query has to reach the selection before the rebuild, which reads the filtered commands,
    // the query text and the selected index from it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &query) {
        m_clear->setVisible(!query.isEmpty());
        m_selection.setQuery(query);
        rebuild();
    });
    // Return comes through the line edit's own signal, which is why handleKey does not deal with
    // it.
    connect(m_search, &QLineEdit::returnPressed, this, &K8sCommandPalette::runSelected);
    // The pointer selects the row it moves onto (viewport moves, pointerMoved). The list's own
    // "entered" signal also fires when a row slides under a pointer at rest as the list
    // scrolls, which would hand the selection the keys just moved to whatever row that is.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QVariant index = item->data(commandIndexRole);
        if (!index.isValid())
            return;
        // runSelected takes the command from the selection, not from the clicked row, so the index
        // is stored first.
        m_selection.setSelectedIndex(index.toInt());
        runSelected();
    });
    // The filter sees key presses before the line edit, which lets Up, Down and Escape act on the
    // palette while typing goes to the field.
    m_search->installEventFilter(this);
    // Runs last because it needs the finished layout to work out heights.
    rebuild();
    m_search->setFocus();
}

void K8sCommandPalette::setNamespaces(const QStringList &namespaces)
{
    m_selection.setNamespaces(namespaces);
    rebuild();
}

// Adds up row heights as the delegate reports them and stops once the cap is reached, so a long
// list is not measured to its end. With rows of 42 it stops after nine, at 386, and returns 380.
int K8sCommandPalette::naturalListHeight() const
{
    int height = listBottomInset;
    for (int row = 0; row < m_list->count() && height < maxListHeight; ++row)
        height += m_list->sizeHintForRow(row);
    return std::min(height, maxListHeight);
}

// The height is kept as a limit, so later rebuilds fit themselves to it without another call.
void K8sCommandPalette::fitHeight(int height)
{
    m_fitHeight = height;
    fitResults();
}

void K8sCommandPalette::fitResults()
{
    // Until a height has been given there is no limit, and the excess below comes out as 0.
    const int height = m_fitHeight.value_or(QWIDGETSIZE_MAX);
    const int listHeight = naturalListHeight();
    // Both areas go back to their full height first; otherwise sizeHint would measure the cut from
    // an earlier fit and the palette could not grow again.
    m_list->setFixedHeight(listHeight);
    m_empty->setMinimumHeight(emptyHeight);
    // What the search bar and the footer leave of the height, whichever result area shows.
    const int over = std::max(0, sizeHint().height() - height);
    m_list->setFixedHeight(std::max(0, listHeight - over));
    m_empty->setMinimumHeight(std::max(0, emptyHeight - over));
    // Placed by its host: it keeps its top edge and takes the height of what it now shows.
    if (m_fitHeight && isVisible())
        resize(width(), std::min(sizeHint().height(), height));
}

void K8sCommandPalette::rebuild()
{
    m_list->clear();
    // The old row number may now belong to another row, so the next pointer move has to count as
    // entering a new one.
    m_pointerRow = -1;
    const auto &commands = m_selection.filtered();
    QString category;
    for (int i = 0; i < commands.size(); ++i) {
        const K8sCommand &command = commands.at(i);
        // A header is added where the category differs from the one before, so commands of a
        // category must be adjacent or its header repeats. Leading commands with an empty category
        // get none.
        if (command.category != category) {
            category = command.category;
            // Creating an item with the list as parent appends it and gives the list ownership;
            // clear deletes it.
            auto *header = new QListWidgetItem(category.toUpper(), m_list);
            header->setFlags(Qt::NoItemFlags);
        }
        auto *item = new QListWidgetItem(command.title, m_list);
        // The index skips headers: with three commands in the first category, rows 1 to 3 hold 0
        // to 2, row 4 is a header and row 5 holds 3.
        item->setData(commandIndexRole, i);
        item->setData(subtitleRole, command.subtitle);
        item->setData(categoryRole, command.category);
        item->setData(iconRole, command.icon);
    }
    // The bottom inset below the last row.
    if (!commands.isEmpty()) {
        auto *inset = new QListWidgetItem(m_list);
        inset->setFlags(Qt::NoItemFlags);
        // Stored under the size hint role, which the delegate returns before it looks at anything
        // else.
        inset->setSizeHint({0, listBottomInset});
    }
    const bool empty = commands.isEmpty();
    // Visibility is settled before fitResults, as the layout's size hint counts just the area that
    // is shown.
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    m_empty->setText(QStringLiteral("No commands match \"%1\"").arg(m_selection.query()));
    fitResults();
    showSelection();
}

void K8sCommandPalette::pointerMoved(const QPoint &position)
{
    QListWidgetItem *item = m_list->itemAt(position);
    const int row = item ? m_list->row(item) : -1;
    // Moves within one row change nothing, so a slight shake of the mouse does not take back a
    // selection made with the keys.
    if (row == m_pointerRow)
        return;
    // Remembered for headers and empty space as well (-1 for no item), so coming back to a command
    // row selects it again. Over those places the selection stays where it was.
    m_pointerRow = row;
    const QVariant index = item ? item->data(commandIndexRole) : QVariant();
    if (!index.isValid())
        return;
    m_selection.setSelectedIndex(index.toInt());
    // The row is in view under the pointer: centring it would slide another row under it.
    showSelection(false);
}

void K8sCommandPalette::showSelection(bool centre)
{
    // Searches by stored index because headers shift the row numbers. Automatic scrolling is off,
    // so making the item current does not move the list unless centring is asked for.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const QVariant index = item->data(commandIndexRole);
        if (index.isValid() && index.toInt() == m_selection.selectedIndex()) {
            m_list->setCurrentItem(item);
            if (centre)
                m_list->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
    // Reached when no row carries the selected index, as with an empty result.
    m_list->clearSelection();
}

void K8sCommandPalette::runSelected()
{
    const K8sCommand *command = m_selection.selected();
    // With nothing selected, Return does nothing and the palette stays open.
    if (!command)
        return;
    // Copied before the signal, because a receiver may change the selection's commands, for
    // instance through setNamespaces, and leave the pointer dangling.
    const K8sCommandTarget target = command->target;
    emit commandChosen(target);
    emit dismissed();
}

// Returns whether the key was used up. Both the search field's filter and the frame's own key
// handler rely on this to decide if the event goes on.
bool K8sCommandPalette::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        m_selection.up();
        showSelection();
        return true;
    case Qt::Key_Down:
        m_selection.down();
        showSelection();
        return true;
    case Qt::Key_Escape:
        emit dismissed();
        return true;
    default:
        return false;
    }
}

bool K8sCommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps the key from the line edit; the other keys reach it and edit the query.
    if (watched == m_search && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    // Viewport events are observed and passed on, so the list still handles its clicks. Leaving
    // forgets the row, so entering the same one again selects it.
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseMove)
            pointerMoved(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            m_pointerRow = -1;
    }
    return QFrame::eventFilter(watched, event);
}

// Covers keys that reach the frame itself rather than the search field.
void K8sCommandPalette::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QFrame::keyPressEvent(event);
}

} // namespace obre

#include "moc_K8sCommandPalette.cpp"
