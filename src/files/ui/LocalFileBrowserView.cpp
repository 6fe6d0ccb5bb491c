/*
 * Shows one local folder as a filterable table and turns clicks, keys and menu choices into
 * navigation or file opening. Requests go to m_browser, whose signals come back to refresh the
 * table, path bar, error banner and loading overlay; the widgets keep no listing of their own
 * beyond the model's filtered rows. The constructor builds the widgets and connects them, but the
 * folder is loaded only when the pane is first shown, which gives the owner time to set its
 * callbacks. Each change of rows or width asks for a fit of the Name column, which is put off and
 * merged into one.
 */
#include "files/ui/LocalFileBrowserView.h"

#include "core/Diagnostics.h"
#include "files/local/LocalBrowserLayout.h"
#include "files/local/LocalFileOpening.h"
#include "files/ui/FileBrowserParts.h"
#include "files/ui/FileTable.h"
#include "files/ui/LocalFileTableModel.h"
#include "files/ui/RevealInFileManager.h"
#include "files/ui/StyledBox.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/SystemFolderIcon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
using namespace obre::localfiles;

namespace {

// Focus comes by Tab only, so clicking a button leaves the keyboard in the table or the filter
// field.
QToolButton *actionButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Symbols::icon(symbol, QColor(0x64, 0xB5, 0xF6)));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// The widgets are made before the browser's signals are connected, because the slots use the
// table, overlay and banner without null checks. Keep that order when adding a part.
LocalFileBrowserView::LocalFileBrowserView(const QString &startPath, LocalFileBrowser::Options options, QWidget *parent)
    : QWidget(parent)
    , m_browser(startPath, options)
{
    setObjectName(u"LocalFileBrowserView"_s);
    // open(), revealCurrentFolder() and the row menu call these hooks without testing them. A
    // caller may replace them, but must not leave one empty, since calling an empty std::function
    // throws.
    openExternally = openWithDefaultApplication;
    reveal = revealInFileManager;
    // Blocks in a modal box until the user answers.
    askLargeFile = [](QWidget *owner, const QString &) {
        // The title heads the box too: a window title alone is not shown by every window manager.
        const QString title = u"Open large file in editor?"_s;
        QMessageBox box(QMessageBox::Question, title, title, QMessageBox::NoButton, owner);
        box.setInformativeText(u"This file is larger than 10 MB. Monaco may be slow on very large files."_s);
        // One role for all three: the desktop's button order (GNOME puts an accepting button
        // last) must not reorder the answers.
        QPushButton *editor = box.addButton(u"Open in Monaco"_s, QMessageBox::ActionRole);
        QPushButton *external = box.addButton(u"Open Externally"_s, QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(u"Cancel"_s, QMessageBox::ActionRole);
        box.setDefaultButton(editor);
        // Buttons that all have ActionRole give Qt no escape button to pick by itself, so Escape
        // and closing the box need this one named.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == editor)
            return LargeFileAnswer::openInEditor;
        if (box.clickedButton() == external)
            return LargeFileAnswer::openExternally;
        // Anything but the first two buttons counts as cancel, so an unclear answer opens nothing.
        return LargeFileAnswer::cancel;
    };

    setAutoFillBackground(true);
    setStyleSheet(u"#LocalFileBrowserView { background: #171819; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    column->addWidget(makeBreadcrumbs());
    column->addWidget(makeBanner());
    column->addWidget(makeListing(), 1);

    // Connected before the overlay's own itemsChanged handler below. Qt calls slots in the order
    // of connection, so the rows are in the table before the overlay goes away.
    connect(&m_browser, &LocalFileBrowser::itemsChanged, this, &LocalFileBrowserView::applyFilter);
    connect(&m_browser, &LocalFileBrowser::folderSizesChanged, this,
            [this] {
                // New sizes go straight to the model without filtering again, so the rows, the
                // selection and the current row are not rebuilt for each measured folder.
                m_model->setFolderSizes(m_browser.folderSizes(), m_browser.partialSizes());
                scheduleNameFit();
            });
    connect(&m_browser, &LocalFileBrowser::currentPathChanged, this, [this](const QString &path) {
        rebuildCrumbs();
        m_upButton->setEnabled(m_browser.canGoUp());
        m_table->scrollToTop();
        // Tested at the time of the call because the owner assigns the callback after
        // construction.
        if (onPathChanged)
            onPathChanged(path);
    });
    connect(&m_browser, &LocalFileBrowser::loadingChanged, this, &LocalFileBrowserView::showOverlay);
    // The first rows of a large folder show while the rest is read.
    connect(&m_browser, &LocalFileBrowser::itemsChanged, this, [this] {
        if (m_browser.isLoading() && !m_browser.items().isEmpty())
            showOverlay(false);
    });
    // An error that has gone both hides the banner and empties its text, so an old message cannot
    // show again.
    connect(&m_browser, &LocalFileBrowser::errorChanged, this, [this] {
        m_banner->setVisible(m_browser.error().has_value());
        m_bannerText->setFullText(m_browser.error().value_or(QString()));
    });

    // The keys a file browser answers to.
    const auto key = [this](const QKeySequence &sequence, auto slot) {
        auto *shortcut = new QShortcut(sequence, this, slot);
        // Limits the keys to the pane that holds the focus. With Qt's default, window-wide
        // context, two such panes visible in one window would make each key ambiguous and neither
        // would act on it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    };
    key(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { goUp(); });
    key(QKeySequence(Qt::Key_F5), [this] { refresh(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { refresh(); });
    key(QKeySequence::Find, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    // The browser got its start path before any signal was connected, so the path bar and the Up
    // button have to be set once by hand.
    rebuildCrumbs();
    m_upButton->setEnabled(m_browser.canGoUp());
}

// Builds both forms of the actions, the row of buttons and the "More" menu. applyToolbarLayout()
// later decides by width which form shows, so an action added to one form is normally needed in
// the other too.
QWidget *LocalFileBrowserView::makeToolbar()
{
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(u"localFilesToolbar"_s);
    m_toolbar->setFixedHeight(44);
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_toolbar->setStyleSheet(u"#localFilesToolbar { background: #121314; }"
                             "QToolButton { color: #64B5F6; border: none; background: transparent; font-weight: 500; }"
                             "QToolButton:disabled { color: #6E6E6E; }"
                             "QToolButton:focus { border: 1px solid #64B5F6; border-radius: 4px; }"
                             "QToolButton::menu-indicator { image: none; }"_s);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);

    auto *badge = styledBox(u"localFilesBadge"_s, u"#localFilesBadge { background: rgba(142, 142, 147, 0.12); border: 1px solid rgba(142, 142, 147, 0.3);"
                         " border-radius: 10px; }"_s, m_toolbar);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(7, 4, 7, 4);
    badgeRow->setSpacing(4);
    auto *badgeIcon = new QLabel(badge);
    badgeIcon->setObjectName(u"localFilesBadgeIcon"_s);
    // The desktop's own file manager icon is preferred. A null pixmap means there is none to show,
    // and the grey folder symbol takes its place.
    const QPixmap fileManager = Symbols::fileManagerPixmap(14, devicePixelRatioF());
    badgeIcon->setPixmap(fileManager.isNull()
                             ? Symbols::icon(u"folder.fill"_s, QColor(0x8E, 0x8E, 0x93)).pixmap(11, 11)
                             : fileManager);
    badgeRow->addWidget(badgeIcon);
    m_badgeTitle = new QLabel(u"My Files"_s, badge);
    m_badgeTitle->setStyleSheet(u"color: #8E8E93; font-size: 11px; font-weight: 600; background: transparent; border: none;"_s);
    badgeRow->addWidget(m_badgeTitle);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    const FileBrowserField filter = makeFileBrowserField(u"localFilesFilter"_s, u"rgba(0, 0, 0, 0.2)"_s,
                                                         u"line.3.horizontal.decrease"_s, QColor(0x6E, 0x6E, 0x6E),
                                                         u"Filter"_s, true, m_toolbar);
    m_filterBox = filter.box;
    // This pane's field stands 6 points above and below its line.
    m_filterBox->layout()->setContentsMargins(8, 6, 8, 6);
    m_filter = filter.edit;
    m_clearFilter = filter.clear;
    // Lets eventFilter() handle Escape and Down in the field.
    m_filter->installEventFilter(this);
    // Filters on each change of the text, whether typed or set by setFilterText(). The slot uses
    // the model, which makeListing() creates later, so the text must not be changed before then.
    connect(m_filter, &QLineEdit::textChanged, this, &LocalFileBrowserView::applyFilter);
    row->addWidget(m_filterBox, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(16);
    m_upButton = actionButton(u"arrow.up"_s, u"Go up one folder"_s, m_toolbar);
    // At the top folder the whole button, its arrow too, is drawn in the disabled grey.
    m_upButton->setIcon(Symbols::icon(u"arrow.up"_s, QColor(0x64, 0xB5, 0xF6), QColor(0x6E, 0x6E, 0x6E)));
    m_upButton->setText(u"Up"_s);
    connect(m_upButton, &QToolButton::clicked, this, &LocalFileBrowserView::goUp);
    m_revealButton = actionButton(u"arrow.up.right.square"_s, u"Reveal in Files"_s, m_toolbar);
    m_revealButton->setText(u"Show in Files"_s);
    connect(m_revealButton, &QToolButton::clicked, this, &LocalFileBrowserView::revealCurrentFolder);
    m_divider = new QWidget(m_toolbar);
    m_divider->setFixedSize(1, 14);
    m_divider->setStyleSheet(u"background: #34373F;"_s);
    m_refreshButton = actionButton(u"arrow.clockwise"_s, u"Refresh directory"_s, m_toolbar);
    m_refreshButton->setText(u"Refresh"_s);
    connect(m_refreshButton, &QToolButton::clicked, this, &LocalFileBrowserView::refresh);
    m_moreButton = actionButton(u"ellipsis.circle"_s, u"More actions"_s, m_toolbar);
    m_moreButton->setIconSize(QSize(16, 16));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *more = new QMenu(m_moreButton);
    QAction *upAction = more->addAction(Symbols::icon(u"arrow.up"_s, QColor(), QColor(0x6E, 0x6E, 0x6E)), u"Go Up"_s, this, &LocalFileBrowserView::goUp);
    more->addAction(Symbols::icon(u"arrow.up.right.square"_s), u"Show in Files"_s, this,
                    &LocalFileBrowserView::revealCurrentFolder);
    more->addSeparator();
    more->addAction(Symbols::icon(u"arrow.clockwise"_s), u"Refresh"_s, this, &LocalFileBrowserView::refresh);
    // A change of folder updates only the toolbar's Up button, so the menu's entry is brought up
    // to date just before it opens.
    connect(more, &QMenu::aboutToShow, this, [this, upAction] { upAction->setEnabled(m_browser.canGoUp()); });
    m_moreButton->setMenu(more);
    // The casts give the list a single element type, as m_divider is a plain QWidget and the
    // others are tool buttons.
    for (QWidget *w : {static_cast<QWidget *>(m_upButton), static_cast<QWidget *>(m_revealButton), m_divider,
                       static_cast<QWidget *>(m_refreshButton), static_cast<QWidget *>(m_moreButton)})
        m_buttons->addWidget(w, 0, Qt::AlignVCenter);
    row->addLayout(m_buttons);
    return m_toolbar;
}

// Derives the whole look from the current width each time and keeps no earlier state, so it can
// run on every resize in any order.
void LocalFileBrowserView::applyToolbarLayout()
{
    const ToolbarLayout layout = toolbarLayoutFor(width());
    m_badgeTitle->setVisible(layout.badgeTitle);
    m_filterBox->setFixedWidth(layout.filterWidth);
    m_upButton->setVisible(layout.inlineButtons);
    // Needs both flags: in a narrower toolbar this button can be dropped while the other inline
    // buttons stay.
    m_revealButton->setVisible(layout.inlineButtons && layout.revealButton);
    m_divider->setVisible(layout.inlineButtons);
    m_refreshButton->setVisible(layout.inlineButtons);
    // The exact opposite of the inline buttons, so the two forms never show together.
    m_moreButton->setVisible(!layout.inlineButtons);
    m_buttons->setSpacing(layout.buttonSpacing);
    for (QToolButton *button : {m_upButton, m_revealButton, m_refreshButton})
        setToolbarButtonLook(button, layout.buttonTitles, layout.buttonFontSize);
}

QWidget *LocalFileBrowserView::makeBreadcrumbs()
{
    m_crumbs = makeCrumbBar(u"localFilesPathBar"_s, this);
    return m_crumbs.bar;
}

// Replaces the whole path bar from the browser's current path. It runs once at construction and
// again after each change of folder.
void LocalFileBrowserView::rebuildCrumbs()
{
    QList<CrumbEntry> entries;
    const QIcon folder = systemFolderIcon();
    // The named symbol is given only when the system has no folder icon; otherwise the name is
    // empty and the icon stands in.
    for (const Crumb &crumb : crumbsFor(m_browser.currentPath(), m_browser.rootPath()))
        entries.append({crumb.title, crumb.path, folder.isNull() ? u"folder.fill"_s : QString(), {}, 0, folder});
    fillCrumbBar(m_crumbs, entries, QColor(0x64, 0xB5, 0xF6), [this](const QString &path) {
        // Cleared before leaving, so the new folder is not listed through a filter typed for the
        // old one. goUp() and open() do the same.
        setFilterText({});
        m_browser.navigate(path);
    });
}

QWidget *LocalFileBrowserView::makeBanner()
{
    // The namespace is needed: inside this class a plain makeBanner would find the member function
    // and not the shared helper.
    const Banner banner = obre::makeBanner(
        u"localFilesError"_s, {QColor(0xFF, 0x45, 0x3A), u"exclamationmark.triangle.fill"_s, u"#FF453A"_s, 0.08, 0, 16},
        this);
    m_banner = banner.box;
    // At most two lines, the second cut at its end.
    m_bannerText = new FittedLabel(QString(), 2, m_banner);
    m_bannerText->setObjectName(u"localFilesErrorText"_s);
    // The helper's label is swapped for one that can limit its lines. Its style must be copied
    // before the label is deleted on the next line.
    m_bannerText->setStyleSheet(banner.text->styleSheet());
    delete banner.text;
    banner.row->addWidget(m_bannerText, 1);
    m_banner->hide();
    return m_banner;
}

// Makes the model, the table and the overlay. The overlay comes last, and eventFilter() takes its
// presence as the sign that the pane is complete.
QWidget *LocalFileBrowserView::makeListing()
{
    auto *area = new QWidget(this);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new LocalFileTableModel(this);
    m_table = new QTableView(area);
    m_table->setObjectName(u"localFilesTable"_s);
    m_table->setModel(m_model);
    styleFileTable(m_table);
    // The listing keeps the order it comes in, with no sort indicator, until a header is
    // clicked; a header clicked for the first time sorts ascending.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Name, Size, Kind, Modified: each may be made as narrow as half its starting width.
    limitFileColumns(m_table, {{{140, 10000}, {40, 10000}, {50, 10000}, {65, 10000}}});
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both are watched because Qt sends key presses to the table but mouse events to its viewport.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // Widening or narrowing another column changes the room left for Name, which is fitted at
        // once. Name itself is left out, as otherwise a drag of its edge would be refitted
        // straight away.
        if (section != LocalFileTableModel::name)
            fitFileNameColumn(m_table, int(fittedNameWidth(0, 0)));
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The row may have gone since the click, so the item is looked up again and copied out of
        // the model.
        if (const std::optional<LocalFileItem> item = m_model->itemAt(index.row()))
            open(*item);
    });
    layout->addWidget(m_table);

    const BusyCard busy = makeBusyCard(u"localFilesLoading"_s, {}, area);
    m_overlay = busy.overlay;
    // Watched so that eventFilter() can stretch the overlay over the area whenever its size
    // changes.
    area->installEventFilter(this);
    return area;
}

// Called both when loading starts or ends and when the first rows arrive, so the same state is
// often asked for twice.
void LocalFileBrowserView::showOverlay(bool shown)
{
    // Nothing to do when the overlay is already as asked, which keeps a fade from running again.
    // isHidden() is used because it tells the overlay's own state: isVisible() would also be false
    // while the whole pane is hidden.
    if (shown == !m_overlay->isHidden())
        return;
    const Motion fade = Motion::easeInOut(0.15);
    if (shown) {
        m_overlay->show();
        // Puts the overlay above the table, its sibling in the listing area.
        m_overlay->raise();
        fadeIn(m_overlay, fade);
    } else {
        fadeOut(m_overlay, fade);
        m_overlay->hide();
    }
}

QString LocalFileBrowserView::filterText() const
{
    return m_filter->text();
}

void LocalFileBrowserView::setFilterText(const QString &text)
{
    m_filter->setText(text);
}

// Rebuilds the table's rows from the browser's full listing and the filter text. It serves both a
// new listing and a changed filter, and since it starts from the full listing each time,
// shortening the filter brings rows back.
void LocalFileBrowserView::applyFilter()
{
    const QString filter = m_filter->text();
    QList<LocalFileItem> shown;
    if (filter.isEmpty()) {
        shown = m_browser.items();
    } else {
        for (const LocalFileItem &item : m_browser.items())
            if (matchesFilter(item.name(), filter))
                shown << item;
    }
    m_model->setItems(shown);
    // Given again after the rows, so that folders which a filter had hidden show the sizes already
    // measured.
    m_model->setFolderSizes(m_browser.folderSizes(), m_browser.partialSizes());
    // Every new listing or filter fits the Name column again, on the next turn.
    scheduleNameFit();
    // The keyboard starts on the first row without selecting it.
    if (!shown.isEmpty() && !m_table->currentIndex().isValid())
        m_table->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

// Decides by openActionFor(), which is told whether an editor callback exists. The two editor
// cases call onOpenTextFile without a test, so that function must choose them only when it was
// told true. The item must be a copy, not a reference into the model: clearing the filter rebuilds
// the rows before the path is read.
void LocalFileBrowserView::open(const LocalFileItem &item)
{
    switch (openActionFor(item, bool(onOpenTextFile))) {
    case OpenAction::navigate:
        setFilterText({});
        m_browser.navigate(item.path());
        return;
    case OpenAction::openExternally:
        openExternally(item.path());
        return;
    case OpenAction::openInEditor:
        onOpenTextFile(item.path());
        return;
    case OpenAction::confirmLargeFile:
        // The user's answer leads to one of the two ways of opening, or to nothing on cancel.
        switch (askLargeFile(this, item.path())) {
        case LargeFileAnswer::openInEditor:
            onOpenTextFile(item.path());
            return;
        case LargeFileAnswer::openExternally:
            openExternally(item.path());
            return;
        case LargeFileAnswer::cancel:
            return;
        }
    }
}

// Works on the current row, not the selection. As applyFilter() makes the first row current
// without selecting it, Return can open that row before anything has been chosen.
void LocalFileBrowserView::openSelected()
{
    // With no current row the index gives row -1, for which itemAt() has to return no item.
    if (const std::optional<LocalFileItem> item = m_model->itemAt(m_table->currentIndex().row()))
        open(*item);
}

void LocalFileBrowserView::goUp()
{
    // Tested before the filter is cleared, so Backspace at the top folder leaves both folder and
    // filter as they are.
    if (!m_browser.canGoUp())
        return;
    setFilterText({});
    m_browser.goUp();
}

// Keeps the filter text: when the new listing arrives, applyFilter() applies it again.
void LocalFileBrowserView::refresh()
{
    m_browser.refresh();
}

void LocalFileBrowserView::revealCurrentFolder()
{
    reveal(m_browser.currentPath());
}

// Returns nothing. Sizes reach the table through the folderSizesChanged handler set up in the
// constructor.
void LocalFileBrowserView::calculateSize(const LocalFileItem &item)
{
    m_browser.calculateFolderSize(item);
}

// The actions capture the item by value, because the listing may change while the menu is open.
// The menu belongs to the given parent, and a caller who wants it gone sooner has to see to that.
QMenu *LocalFileBrowserView::rowMenu(const LocalFileItem &item, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (item.isDirectory) {
        menu->addAction(u"Open Folder"_s, this, [this, item] { open(item); });
        const auto found = m_browser.folderSizes().constFind(item.path());
        // Measuring is offered for a folder with no entry yet or one whose last attempt failed. A
        // folder with an entry in another state does not get the action.
        if (found == m_browser.folderSizes().cend() || found->is(FolderSizeState::Case::failed))
            menu->addAction(u"Calculate Folder Size"_s, this, [this, item] { calculateSize(item); });
    }
    menu->addAction(u"Reveal in Files"_s, this, [this, item] { reveal(item.path()); });
    return menu;
}

// Serves the mouse, with a position inside the viewport, and the keyboard, for which the position
// is ignored.
void LocalFileBrowserView::showRowMenu(const QPoint &at, bool fromKeyboard)
{
    // Only the height counts, so a click to the right of the last column still hits its row. Below
    // the last row rowAt() gives -1, the same value the keyboard starts with.
    int row = fromKeyboard ? -1 : m_table->rowAt(at.y());
    // Away from the rows the menu is the selected row's: the keyboard's place alone (the first
    // row, before anything is chosen) is no choice.
    if (row < 0) {
        const QModelIndexList selected = m_table->selectionModel()->selectedRows();
        row = selected.isEmpty() ? -1 : selected.first().row();
    }
    // Still -1 when nothing is selected, which gives no item and so no menu.
    const std::optional<LocalFileItem> item = m_model->itemAt(row);
    if (!item)
        return;
    QMenu *menu = rowMenu(*item, m_table);
    // The table is the menu's parent, so without this each menu opened would stay in memory until
    // the table is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu opens under the row's first cell. Both positions are in viewport
    // coordinates, which is why the viewport does the mapping to the screen.
    const QPoint local = fromKeyboard ? m_table->visualRect(m_model->index(row, 0)).bottomLeft() : at;
    menu->popup(m_table->viewport()->mapToGlobal(local));
}

// Handles keys, context menus and resizes of the watched widgets. Returning true consumes an
// event, as done for handled keys and menus; resizes are only noted and pass on, since the widgets
// need them for their own layout.
bool LocalFileBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // Events arrive while the pane is still being built.
    if (!m_overlay || !m_table || !m_filter)
        return QWidget::eventFilter(watched, event);
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Handled before the table sees the key, and consumed even when there is no row to open.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            openSelected();
            return true;
        }
        // Alt+Down goes into a folder but does nothing on a file. The key is consumed in both
        // cases, so the table does not also move its current row.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            const std::optional<LocalFileItem> item = m_model->itemAt(m_table->currentIndex().row());
            if (item && item->isDirectory)
                open(*item);
            return true;
        }
        // Applies only in the table. In the filter field Backspace still deletes a character.
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goUp();
            return true;
        }
    }
    if (watched == m_table->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        showRowMenu(menuEvent->pos(), menuEvent->reason() == QContextMenuEvent::Keyboard);
        return true;
    }
    // A menu request that reaches the table itself and not its viewport is treated as coming from
    // the keyboard, so it concerns the selected row.
    if (watched == m_table && event->type() == QEvent::ContextMenu) {
        showRowMenu({}, true);
        return true;
    }
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With text in the field Escape clears it. With an empty field the key passes on for
        // others to use.
        if (key->key() == Qt::Key_Escape && !m_filter->text().isEmpty()) {
            m_filter->clear();
            return true;
        }
        // Return in the field does nothing beyond what typing did.
        if (key->key() == Qt::Key_Down) {
            // The table already has a current row from applyFilter() unless it is empty, so the
            // arrow keys can go on from there.
            m_table->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Follows the size of the area around the table, so the overlay keeps covering all of it.
    if (watched == m_overlay->parentWidget() && event->type() == QEvent::Resize)
        m_overlay->setGeometry(m_overlay->parentWidget()->rect());
    if (watched == m_table && event->type() == QEvent::Resize) {
        // Where the table is and how wide, for chasing a name column that does not fill it.
        diagnostic(u"OBRE-LOCAL", u"setFrameSize "_s + layoutNumber(m_table->width()) + u'\u00D7'
                                      + layoutNumber(m_table->height()));
        // A table with no width yet gives nothing to fit to.
        if (m_table->width() > 0)
            scheduleNameFit();
    }
    // The viewport can change width while the table does not, for instance when a vertical scroll
    // bar appears.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        scheduleNameFit();
    return QWidget::eventFilter(watched, event);
}

// Any number of size changes before the event loop turns make one fit.
void LocalFileBrowserView::scheduleNameFit()
{
    m_nameFit.request();
}

// The delayed half of scheduleNameFit(). It writes the geometry to the diagnostics before fitting,
// so the log shows the sizes the fit started from.
void LocalFileBrowserView::fitNameColumn()
{
    const QRect frame = m_table->geometry();
    // The table's position within its window, whereas the frame above is relative to its parent.
    const QPoint origin = m_table->mapTo(m_table->window(), QPoint(0, 0));
    diagnostic(u"OBRE-LOCAL", u"container frame=(%1, %2, %3, %4) windowOrigin=(%5, %6) scrollViewW=%7"_s.arg(
                                  layoutNumber(frame.x()), layoutNumber(frame.y()), layoutNumber(frame.width()),
                                  layoutNumber(frame.height()), layoutNumber(origin.x()), layoutNumber(origin.y()),
                                  layoutNumber(m_table->viewport()->width())));
    fitFileNameColumn(m_table, int(fittedNameWidth(0, 0)), u"OBRE-LOCAL");
}

// Does the first load. Later shows, such as coming back to the tab, neither read the folder again
// nor move the focus.
void LocalFileBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    // Set before loading, so that a further show event arriving during the steps below cannot
    // start them again.
    m_shown = true;
    m_table->setFocus(Qt::OtherFocusReason);
    m_browser.load();
    // Reports the starting folder explicitly, so the owner learns it even if the path never
    // changes.
    if (onPathChanged)
        onPathChanged(m_browser.currentPath());
}

void LocalFileBrowserView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the tab stops measuring folders; a minimised window goes on.
    if (!event->spontaneous())
        m_browser.stopSizeCalculations();
}

// Qt delivers a pending resize before a widget is first shown, so the toolbar already has the form
// for its width when it appears.
void LocalFileBrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyToolbarLayout();
}

} // namespace obre

#include "moc_LocalFileBrowserView.cpp"
