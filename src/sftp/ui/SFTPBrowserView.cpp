/*
 * Shows a remote folder as a toolbar, path bar, two banners and a file table, with the busy card,
 * the drop highlight and the text editor laid over the table. User actions end in calls to the
 * SFTPBrowser, and its change signals lead back to the refresh methods, which redraw from the
 * browser's state. The view itself keeps the filter text, the sort order and the selection, the
 * last as a set of remote paths. Uploads, downloads, drags and host-to-host copies pass through
 * requestTransfer(), which runs them at once or after a confirmation sheet. Work that finishes
 * later holds guarded pointers and tests them before touching the view or the browser.
 */
#include "sftp/ui/SFTPBrowserView.h"

#include "platform/NotificationCenter.h"
#include "sftp/ui/SFTPFindKey.h"

#include "core/Diagnostics.h"

#include "files/local/LocalFileItem.h"
#include "files/transfer/SFTPRemoteDragPayload.h"
#include "files/ui/FileBrowserParts.h"
#include "files/ui/FileTable.h"
#include "files/ui/SFTPTransferConfirmationSheet.h"
#include "files/ui/StyledBox.h"
#include "console/AppLogger.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/SystemFolderIcon.h"
#include "security/ui/ConfirmBox.h"
#include "sftp/RemoteCommands.h"
#include "sftp/SFTPDragStaging.h"
#include "sftp/ui/RemoteFileEditorView.h"
#include "sftp/ui/SFTPDragMimeData.h"
#include "sftp/ui/SFTPTableModel.h"
#include "sftp/ui/SudoPasswordSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QColor actionBlue = QColor::fromRgbF(0.35f, 0.78f, 1.0f);
const QColor folderBlue(0x64, 0xB5, 0xF6); // the folder symbol of the file lists
const QColor badgeBlue(0x64, 0xB5, 0xF6);
// A disabled action, symbol and title alike: the secondary grey at half strength.
const QColor disabledGrey = QColor::fromRgbF(0x8E / 255.0f, 0x8E / 255.0f, 0x93 / 255.0f, 0.5f);
// Larger files are offered for download instead of the editor.
constexpr qint64 editorSizeLimit = 10 * 1024 * 1024;
// Used both as the column's lower limit in makeListing() and by the fits that stretch the name
// column, so the two must share one value.
constexpr int nameMinimumWidth = 160;

// Shows or hides an overlay with a fade; nothing moves when it already stands so.
void showFaded(QWidget *overlay, bool shown, const Motion &motion)
{
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so the test
    // also holds while the whole tab is off screen. With shown = true and an overlay already up,
    // isHidden() is false, the two differ and nothing happens; the same goes for hiding a hidden
    // one.
    if (overlay->isHidden() != shown)
        return;
    if (shown) {
        // The two branches mirror each other: the overlay is shown before its fade in starts, and
        // hidden after its fade out was started.
        overlay->show();
        fadeIn(overlay, motion);
    } else {
        fadeOut(overlay, motion);
        overlay->hide();
    }
}

const Motion busyFade = Motion::easeInOut(0.15);
const Motion dropFade = Motion::easeInOut(0.12);

// Makes a toolbar button with its symbol in two colours, so a disabled one greys without further
// work. TabFocus lets the keyboard reach it while a click leaves the focus where it was, for
// example in the table. Whether the title shows is decided later, in applyToolbarLayout().
QToolButton *actionButton(const QString &title, const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIcon(Symbols::icon(symbol, actionBlue, disabledGrey));
    return button;
}

SFTPTransferEndpoint remoteEndpoint(const Session &session, const QString &path)
{
    return SFTPTransferEndpoint::onHost({session.id, session.host, path, session.environment});
}

} // namespace

// Builds the dialog without running it; the caller owns it and calls exec(). `current` matters for
// a rename alone, where it fills the field and appears in the question.
std::unique_ptr<QInputDialog> SFTPBrowserView::makeNameDialog(QWidget *owner, NameDialog dialog,
                                                              const QString &current)
{
    auto input = std::make_unique<QInputDialog>(owner);
    QString message;
    QString question;
    switch (dialog) {
    case NameDialog::rename:
        message = u"Rename \""_s + current + u"\""_s;
        question = u"Enter a new name:"_s;
        input->setOkButtonText(u"Rename"_s);
        input->setTextValue(current);
        break;
    case NameDialog::newFile:
        message = u"New File"_s;
        question = u"Enter file name:"_s;
        input->setOkButtonText(u"Create"_s);
        break;
    case NameDialog::newFolder:
        message = u"New Folder"_s;
        question = u"Enter folder name:"_s;
        input->setOkButtonText(u"Create"_s);
        break;
    }
    // The window manager cuts a long title; the title only names the action.
    input->setWindowTitle(dialog == NameDialog::rename ? u"Rename"_s : message);
    // A name is text, never markup; the label wraps a long one instead of cutting it.
    input->setLabelText(u"<b>"_s + message.toHtmlEscaped() + u"</b><br>"_s + question.toHtmlEscaped());
    // QInputDialog offers no accessor for its label and field, so both are found by type among its
    // children, and each is skipped if it is not there.
    if (auto *label = input->findChild<QLabel *>())
        label->setWordWrap(true);
    if (auto *field = input->findChild<QLineEdit *>()) {
        field->setMinimumWidth(280);
        field->setFixedHeight(24);
        field->setPlaceholderText(dialog == NameDialog::newFile     ? u"filename.txt"_s
                                  : dialog == NameDialog::newFolder ? u"new-folder"_s
                                                                    : QString());
        // The whole old name is selected, its extension included, so typing replaces it at once.
        field->selectAll();
    }
    return input;
}

// Order matters here. The session is set before the browser is built from it, and the make methods
// run before the signals are connected, because the refresh slots use the table, banners and
// overlays without testing for them. The three calls at the end draw the first state, as no signal
// has announced it yet.
SFTPBrowserView::SFTPBrowserView(Session session, Options options, QWidget *parent)
    : QWidget(parent)
    , m_session(std::move(session))
{
    setObjectName(u"SFTPBrowserView"_s);
    // A coordinator passed in is used as it is and stays its giver's; otherwise the view makes one
    // of its own as a child, which goes with the view.
    m_coordinator = options.coordinator ? options.coordinator : new SFTPTransferCoordinator(nullptr, this);
    m_browser = new SFTPBrowser(m_session, options.transport, std::move(options.environment), this);
    // A start folder that is not a remote path, such as one left unset, is skipped, and the
    // browser keeps its own starting point.
    if (remote::isRemotePath(options.initialPath))
        m_browser->setStartPath(options.initialPath);

    // The methods below reach these dialogs through assignable members, so a different way of
    // asking can be put in without changing the code that asks.
    confirm = &ConfirmBox::ask;
    askName = [](QWidget *owner, NameDialog dialog, const QString &current) -> std::optional<QString> {
        const std::unique_ptr<QInputDialog> input = makeNameDialog(owner, dialog, current);
        // Cancelling gives no value, while accepting an empty field gives an empty string. The
        // prompt methods treat the two alike, since both end as an empty name after value_or() and
        // trimmed().
        if (input->exec() != QDialog::Accepted)
            return std::nullopt;
        return input->textValue();
    };
    // Both open in the home folder: the program's working folder means nothing to the user.
    chooseUploadFiles = [](QWidget *owner) {
        return QFileDialog::getOpenFileNames(owner, u"Upload"_s, QDir::homePath());
    };
    // A cancelled dialog gives an empty string, which download() and downloadAsSudo() take as the
    // sign to stop.
    chooseDownloadTarget = [](QWidget *owner, const QString &name) {
        return QFileDialog::getSaveFileName(owner, u"Download"_s, QDir::homePath() + u"/"_s + name);
    };

    // A plain QWidget subclass paints its style sheet background only with this attribute set, and
    // the rule below finds the widget by the object name given above.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#SFTPBrowserView { background: #171819; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    column->addWidget(makeBreadcrumbs());
    column->addWidget(makeBanner());
    column->addWidget(makeCompletionBanner());
    column->addWidget(makeListing(), 1);

    connect(m_browser, &SFTPBrowser::itemsChanged, this, &SFTPBrowserView::refreshRows);
    connect(m_browser, &SFTPBrowser::folderSizesChanged, this, &SFTPBrowserView::refreshRows);
    // A move to another folder redraws the path and starts the list at its top. onPathChange is
    // tested each time because the owner sets it after construction, when the browser already
    // exists.
    connect(m_browser, &SFTPBrowser::currentPathChanged, this, [this] {
        rebuildCrumbs();
        m_table->scrollToTop();
        if (onPathChange)
            onPathChange(m_browser->currentPath());
    });
    connect(m_browser, &SFTPBrowser::loadingChanged, this, &SFTPBrowserView::refreshBusy);
    connect(m_browser, &SFTPBrowser::transferringChanged, this, &SFTPBrowserView::refreshBusy);
    // Progress comes per file, thousands at once for a batch: one refresh per turn of the loop.
    connect(m_browser, &SFTPBrowser::transferProgress, this, [this] { m_busyRefresh.request(); });
    connect(m_browser, &SFTPBrowser::viewingFileChanged, this, &SFTPBrowserView::refreshEditor);
    connect(m_browser, &SFTPBrowser::lastErrorChanged, this, &SFTPBrowserView::refreshBanner);
    connect(m_browser, &SFTPBrowser::lastCompletionChanged, this, &SFTPBrowserView::refreshCompletion);
    // Goes to the banner as well, since the sudo buttons sit inside it and depend on this item.
    connect(m_browser, &SFTPBrowser::permissionDeniedItemChanged, this, &SFTPBrowserView::refreshBanner);

    // The context limits a key to the view that holds the focus. With window-wide keys, two
    // browsers in one window would both claim F5, and Qt would treat the key as ambiguous and run
    // neither.
    const auto key = [this](const QKeySequence &sequence, auto slot) {
        auto *shortcut = new QShortcut(sequence, this, slot);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        return shortcut;
    };
    // Ctrl+F reaches the filter of the browser on screen from anywhere in its window but text
    // being edited; with two browsers side by side, the one holding the keyboard takes it.
    m_findKey = new SFTPFindKey(this);
    // Every browser view observes this notification, so each decides for itself whether it is
    // meant. The walk up from the focus widget makes this view stand aside when another visible
    // browser holds the keyboard. When none does, the first view told takes the focus, and the
    // walk then holds back the views told after it.
    NotificationCenter::shared().observe(SFTPFindKey::focusFilterNotification, this, [this](const QVariantMap &) {
        if (!isVisible() || !window()->isActiveWindow())
            return;
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (auto *browser = qobject_cast<SFTPBrowserView *>(w); browser && browser != this && browser->isVisible())
                return;
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    key(QKeySequence(Qt::Key_F5), [this] { refresh(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { refresh(); });
    key(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { goUp(); });
    rebuildCrumbs();
    refreshBusy();
    refreshBanner();
}

// The stagings were built on m_browser. This body runs before the base class deletes the child
// objects, so the browser still exists while they are deleted.
SFTPBrowserView::~SFTPBrowserView()
{
    // The staged copies go with the view; its browser ends its children.
    qDeleteAll(m_stagings);
}

// The session is read back from the browser instead of being copied from the argument, so both
// hold the same one afterwards. The drop title has the group name written into it and must be
// renewed by hand.
void SFTPBrowserView::followSession(const Session &session)
{
    m_browser->followSession(session);
    m_session = m_browser->session();
    if (m_dropTitle)
        m_dropTitle->setText(u"Drop to upload to "_s + m_session.sidebarGroupName());
}

// Creates all toolbar parts at once; applyToolbarLayout() then shows, hides and sizes them by the
// width of the view on each resize.
QWidget *SFTPBrowserView::makeToolbar()
{
    m_toolbar = styledBox(u"sftpToolbar"_s, u"#sftpToolbar { background: rgba(0, 0, 0, 0.2); }"
                                            "QToolButton { color: #59C7FF; border: none; background: transparent; font-weight: 500; }"
                                            "QToolButton:disabled { color: rgba(142, 142, 147, 0.5); }"
                                            "QToolButton:focus { border: 1px solid #64B5F6; border-radius: 4px; }"
                                            "QToolButton::menu-indicator { image: none; }"_s,
                          this);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto *badge = styledBox(u"sftpBadge"_s, u"#sftpBadge { background: rgba(100, 181, 246, 0.12); border: 1px solid rgba(100, 181, 246, 0.3);"
                                           " border-radius: 10px; }"_s,
                            m_toolbar);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(7, 4, 7, 4);
    badgeRow->setSpacing(4);
    auto *badgeIcon = new QLabel(badge);
    badgeIcon->setPixmap(Symbols::icon(u"externaldrive.connected.to.line.below.fill"_s, badgeBlue).pixmap(12, 12));
    badgeRow->addWidget(badgeIcon);
    m_badgeTitle = new QLabel(u"SFTP"_s, badge);
    m_badgeTitle->setStyleSheet(u"color: #64B5F6; font-size: 11px; font-weight: 600; background: transparent; border: none;"_s);
    badgeRow->addWidget(m_badgeTitle);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    const QColor secondary(0x8E, 0x8E, 0x93);
    const FileBrowserField filter = makeFileBrowserField(u"sftpFilter"_s, u"rgba(0, 0, 0, 0.2)"_s,
                                                         u"line.3.horizontal.decrease.circle"_s, secondary,
                                                         u"Filter (Ctrl+F)"_s, true, m_toolbar);
    // The whole field is kept, not just its edit, because eventFilter() recolours its box and
    // symbol when the focus comes and goes.
    m_filterField = filter;
    m_filterBox = filter.box;
    m_filterBox->layout()->setContentsMargins(8, 6, 8, 6);
    m_filter = filter.edit;
    m_filter->installEventFilter(this);
    // Filtering works on the items already held, so it follows every change of the text. The deep
    // search below asks the browser for new results and therefore waits for Return.
    connect(m_filter, &QLineEdit::textChanged, this, &SFTPBrowserView::refreshRows);
    row->addWidget(m_filterBox, 0, Qt::AlignVCenter);

    const FileBrowserField search = makeFileBrowserField(u"sftpSearch"_s, u"rgba(10, 132, 255, 0.1)"_s,
                                                         u"magnifyingglass"_s, secondary, u"Deep search..."_s, false,
                                                         m_toolbar);
    m_searchBox = search.box;
    m_searchBox->layout()->setContentsMargins(8, 6, 8, 6);
    m_searchBox->layout()->setSpacing(8);
    m_searchBox->setFixedWidth(180);
    m_search = search.edit;
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runDeepSearch(m_search->text()); });
    row->addWidget(m_searchBox, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_buttons = new QHBoxLayout;
    auto *upload = actionButton(u"Upload"_s, u"arrow.up.circle.fill"_s, u"Upload file(s)"_s, m_toolbar);
    connect(upload, &QToolButton::clicked, this, &SFTPBrowserView::uploadFromPanel);
    m_downloadButton = actionButton(u"Download"_s, u"arrow.down.circle.fill"_s, u"Download selected file"_s, m_toolbar);
    // Nothing is selected at first. The selection handler in makeListing() and select() switch
    // this button from then on, and both must do so, as the handler stays silent while select()
    // works.
    m_downloadButton->setEnabled(false);
    connect(m_downloadButton, &QToolButton::clicked, this, &SFTPBrowserView::downloadSelection);
    m_divider = new QWidget(m_toolbar);
    m_divider->setFixedSize(1, 14);
    m_divider->setStyleSheet(u"background: #34373F;"_s);
    auto *newFile = actionButton(u"New File"_s, u"doc.badge.plus"_s, u"New empty file in current directory"_s, m_toolbar);
    connect(newFile, &QToolButton::clicked, this, &SFTPBrowserView::promptNewFile);
    auto *newFolder = actionButton(u"New Folder"_s, u"folder.badge.plus"_s, u"New folder in current directory"_s, m_toolbar);
    connect(newFolder, &QToolButton::clicked, this, &SFTPBrowserView::promptNewFolder);
    // These four gain or lose their titles together and vanish together in a narrow view. The
    // divider and the More button are switched apart from them.
    m_actionButtons = {upload, m_downloadButton, newFile, newFolder};
    // Stands in for the four action buttons when the view is too narrow for them, so its menu
    // holds the same four commands.
    m_moreButton = actionButton({}, u"ellipsis.circle"_s, u"More actions"_s, m_toolbar);
    m_moreButton->setIconSize(QSize(16, 16));
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *more = new QMenu(m_moreButton);
    more->addAction(Symbols::icon(u"arrow.up.circle.fill"_s), u"Upload"_s, this, &SFTPBrowserView::uploadFromPanel);
    QAction *downloadAction = more->addAction(Symbols::icon(u"arrow.down.circle.fill"_s), u"Download"_s, this,
                                              &SFTPBrowserView::downloadSelection);
    more->addSeparator();
    more->addAction(Symbols::icon(u"doc.badge.plus"_s), u"New File"_s, this, &SFTPBrowserView::promptNewFile);
    more->addAction(Symbols::icon(u"folder.badge.plus"_s), u"New Folder"_s, this, &SFTPBrowserView::promptNewFolder);
    // The menu entry does not follow the selection as the toolbar button does; its state is worked
    // out each time the menu opens.
    connect(more, &QMenu::aboutToShow, this, [this, downloadAction] { downloadAction->setEnabled(!m_selection.isEmpty()); });
    m_moreButton->setMenu(more);
    // The casts give the braced list a single element type; a range-for cannot deduce one from a
    // mix of QToolButton and QWidget pointers.
    for (QWidget *w : {static_cast<QWidget *>(upload), static_cast<QWidget *>(m_downloadButton), m_divider,
                       static_cast<QWidget *>(newFile), static_cast<QWidget *>(newFolder), static_cast<QWidget *>(m_moreButton)})
        m_buttons->addWidget(w, 0, Qt::AlignVCenter);
    row->addLayout(m_buttons);
    return m_toolbar;
}

// Sheds toolbar parts step by step as the view narrows. At 700 wide everything can show, with a
// filter of 180. At 500 the search field and the button titles are gone and the filter is 150. At
// 300 the buttons give way to the More menu and the filter is 110. Below 280 the badge loses its
// text too.
void SFTPBrowserView::applyToolbarLayout()
{
    const int w = width();
    m_badgeTitle->setVisible(w >= 280);
    m_filterBox->setFixedWidth(w < 380 ? 110 : w < 530 ? 150 : 180);
    m_searchBox->setVisible(w >= 530);
    const bool inlineButtons = w >= 340;
    // Called a second time when the titles turn out not to fit, so it sets everything that depends
    // on them: each button's look and the gap between the buttons.
    const auto showTitles = [this, inlineButtons](bool titles) {
        for (QToolButton *button : m_actionButtons) {
            button->setVisible(inlineButtons);
            setToolbarButtonLook(button, titles, titles ? 13 : 15);
        }
        m_buttons->setSpacing(titles ? 16 : 12);
    };
    // The titles have to be on before the check below, because the layout's minimum width counts
    // them only then.
    showTitles(w >= 540);
    // Titles that would be cut short read worse than the symbols alone.
    if (w >= 540 && m_toolbar->layout() && m_toolbar->layout()->minimumSize().width() > w)
        showTitles(false);
    // The divider goes with the inline buttons and the More button takes the opposite state, so
    // the actions can be reached at every width.
    m_divider->setVisible(inlineButtons);
    m_moreButton->setVisible(!inlineButtons);
}

QWidget *SFTPBrowserView::makeBreadcrumbs()
{
    m_crumbs = makeCrumbBar(u"sftpPathBar"_s, this);
    m_crumbs.wholeCrumbClicks = true;
    return m_crumbs.bar;
}

// Rebuilds the whole path bar. The first crumb, known by the still empty list, gets the drive
// symbol; the later ones get the system's folder icon, or the drawn folder symbol when the system
// has none. A click goes through navigate(), so it also empties the filter and the search.
void SFTPBrowserView::rebuildCrumbs()
{
    QList<CrumbEntry> entries;
    const QIcon folder = systemFolderIcon();
    for (const Breadcrumb &crumb : breadcrumbTrail(m_browser->currentPath()))
        entries.append(entries.isEmpty()
                           ? CrumbEntry{crumb.title, crumb.path, u"externaldrive.fill"_s, actionBlue, 12, {}}
                           : CrumbEntry{crumb.title, crumb.path, folder.isNull() ? u"folder.fill"_s : QString(), folderBlue,
                                        0, folder});
    fillCrumbBar(m_crumbs, entries, folderBlue, [this](const QString &path) { navigate(path); });
}

namespace {

// The banner's trailing close button.
QToolButton *addDismiss(QWidget *box, QHBoxLayout *row)
{
    auto *close = new QToolButton(box);
    close->setIcon(Symbols::icon(u"xmark"_s, QColor(0x8E, 0x8E, 0x93)));
    close->setIconSize(QSize(10, 10));
    close->setToolTip(u"Dismiss"_s);
    row->addWidget(close, 0, Qt::AlignVCenter);
    return close;
}

} // namespace

QWidget *SFTPBrowserView::makeBanner()
{
    // The free function needs its namespace spelled out, because inside the class the member of
    // the same name hides it.
    const Banner banner =
        obre::makeBanner(u"sftpError"_s, {QColor(0xFF, 0x45, 0x3A), u"exclamationmark.triangle.fill"_s, u"#FF453A"_s}, this);
    m_banner = banner.box;
    QHBoxLayout *row = banner.row;
    // At most two whole lines, the second cut at its end; the tooltip holds the whole text.
    m_bannerText = new FittedLabel(QString(), 2, m_banner);
    m_bannerText->setObjectName(u"sftpErrorText"_s);
    // The ready-made label serves as a pattern: its interaction flags and style are copied to the
    // fitted label first, and then it is deleted, which also takes it out of the row.
    m_bannerText->setTextInteractionFlags(banner.text->textInteractionFlags());
    m_bannerText->setStyleSheet(banner.text->styleSheet());
    delete banner.text;
    row->addWidget(m_bannerText, 1);
    // Offered only for a file the login was refused.
    m_sudoButtons = new QWidget(m_banner);
    auto *sudoRow = new QHBoxLayout(m_sudoButtons);
    sudoRow->setContentsMargins(0, 0, 0, 0);
    sudoRow->setSpacing(8);
    const auto sudoButton = [this](const QString &symbol, const QString &title, const QString &name) {
        auto *button = new QToolButton(m_sudoButtons);
        button->setObjectName(name);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIcon(Symbols::icon(symbol, QColor(0xF5, 0x9E, 0x0B)));
        button->setIconSize(QSize(10, 10));
        button->setText(title);
        // The rule names the button by its object name, filled in through arg(), so it applies to
        // this button and not to the close button beside it.
        button->setStyleSheet(u"QToolButton#%1 { color: #F59E0B; background: rgba(245, 158, 11, 0.18);"
                              " border: 1px solid rgba(245, 158, 11, 0.35); border-radius: 5px; padding: 4px 8px;"
                              " font-size: 11px; font-weight: 500; }"_s.arg(name));
        return button;
    };
    QToolButton *openSudo = sudoButton(u"lock.shield"_s, u"Open as sudo"_s, u"bannerOpenAsSudo"_s);
    // The item is read from the browser at the click, not captured here, because the banner is
    // built once and serves every later refusal.
    connect(openSudo, &QToolButton::clicked, this, [this] {
        if (const std::optional<SFTPItem> item = m_browser->permissionDeniedItem())
            openAsSudo(*item);
    });
    sudoRow->addWidget(openSudo);
    QToolButton *downloadSudo = sudoButton(u"arrow.down.circle.fill"_s, u"Download as sudo"_s, u"bannerDownloadAsSudo"_s);
    connect(downloadSudo, &QToolButton::clicked, this, [this] {
        if (const std::optional<SFTPItem> item = m_browser->permissionDeniedItem())
            downloadAsSudo(*item);
    });
    sudoRow->addWidget(downloadSudo);
    m_sudoButtons->hide();
    row->addWidget(m_sudoButtons, 0, Qt::AlignVCenter);
    // Dismissing clears the state in the browser and not the widget. Its change signals then call
    // refreshBanner(), which hides the banner, so widget and state cannot drift apart.
    connect(addDismiss(m_banner, row), &QToolButton::clicked, this, [this] {
        m_browser->clearLastError();
        m_browser->clearPermissionDeniedItem();
    });
    m_banner->hide();
    return m_banner;
}

// Redraws the banner from two separate facts, the error text and the refused item. The sudo
// buttons are children of the banner, so a refused item without an error text shows nothing.
void SFTPBrowserView::refreshBanner()
{
    const std::optional<QString> error = m_browser->lastError();
    m_banner->setVisible(error.has_value());
    m_sudoButtons->setVisible(m_browser->permissionDeniedItem().has_value());
    m_bannerText->setFullText(error.value_or(QString()));
    m_bannerText->setToolTip(error.value_or(QString()));
}

QWidget *SFTPBrowserView::makeCompletionBanner()
{
    const Banner banner =
        obre::makeBanner(u"sftpCompletion"_s, {QColor(0x34, 0xC7, 0x59), u"checkmark.circle.fill"_s, u"#34C759"_s}, this);
    m_completion = banner.box;
    m_completionText = banner.text;
    m_completionText->setObjectName(u"sftpCompletionText"_s);
    // The text may hold file names, which must appear as typed and not be read as markup.
    m_completionText->setTextFormat(Qt::PlainText);
    banner.row->addWidget(m_completionText, 1);
    connect(addDismiss(m_completion, banner.row), &QToolButton::clicked, this,
            [this] { m_browser->clearLastCompletion(); });
    m_completion->hide();
    return m_completion;
}

void SFTPBrowserView::refreshCompletion()
{
    const std::optional<QString> text = m_browser->lastCompletion();
    m_completion->setVisible(text.has_value());
    m_completionText->setText(text.value_or(QString()));
}

// Puts the table in the layout and lays the drop highlight and the busy card over it. The overlays
// are outside the layout, so eventFilter() has to give them their geometry. The model handles
// drags and drops through three functions set here.
QWidget *SFTPBrowserView::makeListing()
{
    m_area = new QWidget(this);
    auto *layout = new QVBoxLayout(m_area);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new SFTPTableModel(this);
    m_model->makeDragData = [this](const QList<SFTPItem> &items) { return dragData(items); };
    // Decides from the dragged data alone, so the model and eventFilter() can both ask it. One
    // local file among the URLs is enough to accept; drop() later passes over the entries it
    // cannot use.
    m_model->acceptsDrop = [](const QMimeData *data) {
        if (remoteDragPayloads(data).has_value())
            return true;
        // Local files only: a dragged web link is not something to upload.
        const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
        return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
    };
    m_model->dropData = [this](const QMimeData *data) { return drop(data); };
    connect(m_model, &SFTPTableModel::sortRequested, this, &SFTPBrowserView::setSortOrder);
    m_table = new QTableView(m_area);
    m_table->setObjectName(u"sftpTable"_s);
    m_table->setModel(m_model);
    styleFileTable(m_table);
    // The remote list's metadata texts keep 4 from both edges of their cells.
    if (auto *rows = dynamic_cast<FileRowDelegate *>(m_table->itemDelegate()))
        rows->setMetaTrailingInset(4);
    // Name, Size, Kind, Modified.
    limitFileColumns(m_table, {{{nameMinimumWidth, 10000}, {60, 100}, {70, 140}, {100, 180}}});
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    // A drop goes to the folder on show and not between two rows, so a line between rows would
    // mislead; the highlight overlay shows the target instead.
    m_table->setDropIndicatorShown(false);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::CopyAction);
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both are watched because they receive different events: key presses go to the table, while
    // mouse, drag and resize events go to its viewport.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    // When another column changes width, the name column takes up the difference. Changes of the
    // name column itself are passed over, or the fit would answer its own resizing.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != SFTPTableModel::name)
            fitFileNameColumn(m_table, nameMinimumWidth);
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const std::optional<SFTPItem> item = m_model->itemAt(index.row()))
            open(*item);
    });
    // Copies the user's selection into m_selection as paths, since row numbers lose their meaning
    // once the list is sorted or filtered anew. The flag keeps it out while select() changes the
    // table from code.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_applyingSelection)
            return;
        m_selection.clear();
        for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
            if (const std::optional<SFTPItem> item = m_model->itemAt(index.row()))
                m_selection.insert(item->path);
        m_downloadButton->setEnabled(!m_selection.isEmpty());
    });
    layout->addWidget(m_table);

    m_dropHighlight = new QWidget(m_area);
    m_dropHighlight->setObjectName(u"sftpDropHighlight"_s);
    m_dropHighlight->setAttribute(Qt::WA_StyledBackground);
    // The highlight covers the table, so mouse events have to pass through it to reach the
    // viewport beneath.
    m_dropHighlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dropHighlight->setStyleSheet(u"#sftpDropHighlight { background: rgba(245, 158, 11, 0.06); border: 2px solid #F59E0B;"
                                   " border-radius: 6px; }"
                                   "#sftpDropTitle { color: #F59E0B; font-size: 13px; font-weight: 600; background: transparent; border: none; }"
                                   "#sftpDropPath { color: #A0A0A0; font-size: 11px; background: transparent; border: none; }"
                                   "#sftpDropSymbol { background: transparent; border: none; }"_s);
    {
        auto *column = new QVBoxLayout(m_dropHighlight);
        column->setSpacing(6);
        column->addStretch();
        auto *symbol = new QLabel(m_dropHighlight);
        symbol->setObjectName(u"sftpDropSymbol"_s);
        symbol->setPixmap(Symbols::icon(u"arrow.up.to.line.circle.fill"_s, QColor(0xF5, 0x9E, 0x0B)).pixmap(28, 28));
        symbol->setAlignment(Qt::AlignCenter);
        m_dropTitle = new QLabel(u"Drop to upload to "_s + m_session.sidebarGroupName(), m_dropHighlight);
        m_dropTitle->setObjectName(u"sftpDropTitle"_s);
        m_dropTitle->setAlignment(Qt::AlignCenter);
        m_dropPath = new QLabel(m_dropHighlight);
        m_dropPath->setObjectName(u"sftpDropPath"_s);
        m_dropPath->setAlignment(Qt::AlignCenter);
        column->addWidget(symbol);
        column->addWidget(m_dropTitle);
        column->addWidget(m_dropPath);
        column->addStretch();
    }
    m_dropHighlight->hide();

    const BusyCard busy = makeBusyCard(u"sftpBusy"_s,
                                       u"QProgressBar { background: rgba(255, 255, 255, 0.08); border: none; border-radius: 3px; }"
                                       "QProgressBar::chunk { background: #F59E0B; border-radius: 3px; }"
                                       "QToolButton { color: #64B5F6; border: none; background: transparent; font-size: 12px; }"
                                       "QToolButton:focus { border: 1px solid #64B5F6; border-radius: 4px; }"_s,
                                       m_area, QPointF(0, 4));
    m_busy = busy.overlay;
    m_busyCaption = busy.caption;
    m_busyCaption->parentWidget()->setMinimumWidth(220);
    m_progress = new QProgressBar(m_busyCaption->parentWidget());
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    busy.card->addWidget(m_progress);
    m_cancelButton = new QToolButton(m_busyCaption->parentWidget());
    m_cancelButton->setText(u"Cancel"_s);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    connect(m_cancelButton, &QToolButton::clicked, this, &SFTPBrowserView::cancelTransfers);
    busy.card->addWidget(m_cancelButton, 0, Qt::AlignCenter);
    m_area->installEventFilter(this);
    return m_area;
}

// Logs the table's place and width before the fit, so the log shows what sizes the fit started
// from.
void SFTPBrowserView::fitNameColumn()
{
    const QRect frame = m_table->geometry();
    const QPoint origin = m_table->mapTo(m_table->window(), QPoint(0, 0));
    diagnostic(u"OBRE-SFTP", u"container frame=(%1, %2, %3, %4) windowOrigin=(%5, %6) scrollViewW=%7"_s.arg(
                                 layoutNumber(frame.x()), layoutNumber(frame.y()), layoutNumber(frame.width()),
                                 layoutNumber(frame.height()), layoutNumber(origin.x()), layoutNumber(origin.y()),
                                 layoutNumber(m_table->viewport()->width())));
    fitFileNameColumn(m_table, nameMinimumWidth, u"OBRE-SFTP");
}

// Sums all running transfers into one caption and one bar. A single transfer of unknown size makes
// the sum meaningless, so the bar then turns to its moving form and the caption gives just the
// bytes done.
void SFTPBrowserView::refreshBusy()
{
    const bool transferring = m_browser->isTransferring();
    const bool busy = transferring || m_browser->isLoading();
    showFaded(m_busy, busy, busyFade);
    if (busy)
        m_busy->raise();
    // Runs after the card was raised, so an open editor stays on top of it.
    if (m_editor)
        m_editor->raise();
    qint64 done = 0, total = 0;
    bool unknown = false;
    for (const SFTPBrowser::Transfer &transfer : m_browser->transfers()) {
        done += transfer.bytesDone;
        if (transfer.bytesTotal > 0)
            total += transfer.bytesTotal;
        else
            unknown = true;
    }
    QString caption = transferring ? u"Transferring\u2026"_s : u"Loading\u2026"_s;
    if (transferring && done > 0)
        caption += u"\n"_s + localfiles::formatByteCount(done)
            + (unknown || total <= 0 ? QString() : u" of "_s + localfiles::formatByteCount(total));
    m_busyCaption->setText(caption);
    m_progress->setVisible(transferring);
    // Cancelling works on the listed transfers, so the button stays hidden while the browser
    // reports a transfer but lists none yet.
    m_cancelButton->setVisible(transferring && !m_browser->transfers().isEmpty());
    if (unknown || total <= 0) {
        // A range of 0 to 0 is Qt's way of showing activity without a known end.
        m_progress->setRange(0, 0);
    } else {
        m_progress->setRange(0, 1000);
        // The bar counts in thousandths: 300 of 1200 bytes gives 300 * 1000 / 1200 = 250. The
        // limit covers a file that grew meanwhile: 1300 of 1200 would give 1083 and is held at
        // 1000. It also keeps the cast to int in range.
        m_progress->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
    }
}

void SFTPBrowserView::cancelTransfers()
{
    for (const SFTPBrowser::Transfer &transfer : m_browser->transfers())
        m_browser->cancelTransfer(transfer.id);
}

// Brings the editor in line with the file the browser has open: none closes it, the same path
// leaves it alone, another path replaces it. It needs name, path and content together; with one of
// them absent there is nothing to show.
void SFTPBrowserView::refreshEditor()
{
    const auto name = m_browser->viewingFileName();
    const auto path = m_browser->viewingFilePath();
    const auto content = m_browser->fileContentToView();
    const bool viewing = name && path && content;
    if (!viewing) {
        if (m_editor) {
            // This can run from within the editor's own onClose, which clears the viewed file and
            // so comes back here. Deleting at once would pull the editor from under its running
            // code, hence the deferred delete.
            m_editor->deleteLater();
            m_editor = nullptr;
            m_table->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // A further signal for the file already open must not rebuild the editor, or the user's
    // unsaved edits would be lost.
    if (m_editor && m_editor->filePath() == *path)
        return;
    delete m_editor;
    m_editor = new RemoteFileEditorView(*name, *path, *content, m_browser->viewingFileSudoMode(), m_area);
    m_editor->setGeometry(m_area->rect());
    QPointer<RemoteFileEditorView> editor = m_editor;
    m_editor->onSave = [this, editor](const QString &text) {
        const QString target = editor->filePath();
        // The coroutine takes everything as parameters and captures nothing. Parameters are copied
        // into its frame and last across co_await, whereas captures would die with the temporary
        // lambda at the end of this statement.
        [](SFTPBrowser *browser, QPointer<RemoteFileEditorView> editor, QString text, QString target) -> QCoro::Task<> {
            QPointer<SFTPBrowser> guard(browser);
            // A file read through sudo is written back through sudo, with the password of
            // the open as it stands now.
            const bool saved = browser->viewingFileSudoMode()
                ? co_await browser->sudoSave(text, target, browser->sudoPasswordInMemory())
                : co_await browser->saveRemoteFile(text, target);
            // Both may have gone during the save, and then nobody is left to be told the outcome.
            if (guard && editor)
                editor->saveFinished(saved);
        }(m_browser, editor, text, target);
    };
    // Closing goes through the browser's state; its change signal then brings refreshEditor(),
    // which removes the widget.
    m_editor->onClose = [this] { m_browser->clearViewingFile(); };
    m_editor->show();
    m_editor->raise();
    m_editor->setFocus(Qt::OtherFocusReason);
}

// Sorts the items already held; the folder is not listed again.
void SFTPBrowserView::setSortOrder(SFTPSortOrder order)
{
    m_sortOrder = order;
    refreshRows();
}

void SFTPBrowserView::refreshRows()
{
    // A tab not on screen keeps its last rows and takes the new ones when it is shown again.
    if (m_shown && !isVisible()) {
        // refreshRows() runs again from showEvent() when this is set. A view that has not been
        // shown yet is not held back, so its first listing is in place when the tab appears.
        m_rowsStale = true;
        return;
    }
    m_rowsStale = false;
    const QList<SFTPItem> rows = displayedItems(m_browser->items(), m_filter->text(), m_sortOrder, m_browser->folderSizes());
    // Must be worked out before setRows(), since it compares the new rows with those the model
    // still holds. Same paths in the same order, as when just the folder sizes changed, mean that
    // each selected row is still the same file, so the selection is left as it is.
    const bool samePaths = rows.size() == m_model->items().size()
        && std::equal(rows.cbegin(), rows.cend(), m_model->items().cbegin(),
                      [](const SFTPItem &a, const SFTPItem &b) { return a.path == b.path; });
    m_model->setRows(rows, m_browser->folderSizes());
    if (!samePaths)
        select(m_selection);
    // Gives Return, Delete and F2 a row to act on before the user has clicked anything. NoUpdate
    // makes the first row current without selecting it, so the Download button stays off.
    if (!rows.isEmpty() && !m_table->currentIndex().isValid())
        m_table->selectionModel()->setCurrentIndex(m_model->index(0, 0), QItemSelectionModel::NoUpdate);
}

void SFTPBrowserView::select(const QSet<QString> &paths)
{
    // refreshRows() passes m_selection itself as `paths`. Without the flag the selection handler
    // would clear that set in the middle of the work; for the same reason it is assigned at the
    // very end.
    m_applyingSelection = true;
    QItemSelection rows;
    QSet<QString> kept;
    const QHash<QString, int> shown = m_model->rowsOf(paths);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        kept.insert(it.key());
        rows.select(m_model->index(it.value(), 0), m_model->index(it.value(), SFTPTableModel::columnCount_ - 1));
    }
    m_table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_applyingSelection = false;
    m_selection = kept;
    m_downloadButton->setEnabled(!m_selection.isEmpty());
}

QString SFTPBrowserView::filterText() const
{
    return m_filter->text();
}

void SFTPBrowserView::setFilterText(const QString &text)
{
    m_filter->setText(text);
}

void SFTPBrowserView::downloadSelection()
{
    if (m_selection.isEmpty())
        return;
    const QString path = *m_selection.cbegin();
    const QList<SFTPItem> &items = m_browser->items();
    // The selection holds paths, so the item is looked up in the browser's present list; a path no
    // longer there downloads nothing.
    const auto found = std::find_if(items.cbegin(), items.cend(), [&](const SFTPItem &item) { return item.path == path; });
    if (found != items.cend())
        download(*found);
}

// Used for moves to another folder, where the typed filter and search no longer apply. Both fields
// are emptied before the browser is asked to move.
void SFTPBrowserView::navigate(const QString &path)
{
    m_filter->clear();
    m_search->clear();
    m_browser->navigate(path);
}

// Calls the browser directly and not navigate() above, so the same folder is listed again with the
// filter and search text left in place.
void SFTPBrowserView::refresh()
{
    m_browser->navigate(m_browser->currentPath());
}

void SFTPBrowserView::goUp()
{
    if (m_browser->currentPath() != u"/"_s)
        navigate(remote::parentPath(m_browser->currentPath()));
}

void SFTPBrowserView::runDeepSearch(const QString &text)
{
    if (!text.isEmpty())
        m_browser->deepSearch(text);
}

// A folder is entered and a file goes to the editor, unless it is over the size limit and a
// download is offered instead.
void SFTPBrowserView::open(const SFTPItem &item)
{
    if (item.isDirectory) {
        navigate(item.path);
        return;
    }
    // The limit is 10 * 1024 * 1024 = 10485760 bytes: a file of exactly that size opens, one byte
    // more brings the question. A symbolic link is let through whatever its size, since the size
    // listed for a link need not be that of the file it points to.
    if (!item.isSymlink && item.size > editorSizeLimit) {
        const QString title = u"File too large to edit"_s;
        QMessageBox box(QMessageBox::Question, title, title, QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setInformativeText(u"'"_s + item.name + u"' is larger than 10 MB. Download it instead?"_s);
        showAsPlainText(box);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() == QMessageBox::Yes)
            download(item);
        return;
    }
    m_browser->openItem(item);
}

// Runs a transfer through the coordinator, with a confirmation sheet when the request needs one.
// At most one of `run` and `refused` takes effect: `refused` is for a request that leaves the
// coordinator without having run, and it may be empty.
void SFTPBrowserView::requestTransfer(const SFTPTransferRequest &request, TransferOrigin origin, std::function<void()> run,
                                      std::function<void()> refused)
{
    if (!needsConfirmation(request, origin)) {
        m_coordinator->request(request, origin, [run](const SFTPTransferRequest &) { run(); });
        return;
    }
    // The sheet shows over this browser; when the request leaves the coordinator unrun (cancelled,
    // replaced), `refused` learns of it.
    auto ran = std::make_shared<bool>(false);
    // A helper object that carries the connection for this one request. It deletes itself once the
    // request is no longer pending, which ends the connection, and as a child it goes with the
    // view at the latest.
    auto *watch = new QObject(this);
    connect(m_coordinator, &SFTPTransferCoordinator::pendingRequestChanged, watch, [this, watch, id = request.id, ran, refused] {
        const std::optional<SFTPTransferRequest> &pending = m_coordinator->pendingRequest();
        // The signal also comes when this very request becomes the pending one, and that is not
        // yet an outcome.
        if (pending && pending->id == id)
            return;
        watch->deleteLater();
        // The coordinator announces the change before it runs a confirmed transfer: decide after.
        if (refused)
            QMetaObject::invokeMethod(
                this,
                [ran, refused] {
                    if (!*ran)
                        refused();
                },
                Qt::QueuedConnection);
    });
    // Comes after the connection above, so no change of the pending request is missed, and before
    // the sheet, which shows what the coordinator holds. `ran` is shared because this function has
    // long returned when the answer arrives.
    m_coordinator->request(request, origin, [run, ran](const SFTPTransferRequest &) {
        *ran = true;
        run();
    });
    auto *sheet = new SFTPTransferConfirmationSheet(*m_coordinator, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// Asks the environment's safeguard question first, where there is one. uploadFiles() may then
// still bring up the transfer sheet, which is a separate check.
void SFTPBrowserView::uploadFromPanel()
{
    const QStringList files = chooseUploadFiles(this);
    if (files.isEmpty())
        return;
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    const std::optional<SafeguardConfirmation> question =
        EnvironmentSafeguards::upload(m_session.environment, EnvironmentSafeguards::uploadLabel(names));
    if (!question) {
        uploadFiles(files, TransferOrigin::toolbar);
        return;
    }
    // The answer may come after the tab was closed, so the view is tested before the upload
    // starts.
    QPointer<SFTPBrowserView> self(this);
    confirm(*question, [self, files] {
        if (self)
            self->uploadFiles(files, TransferOrigin::toolbar);
    });
}

// Builds one request for all files and starts it through requestTransfer(). Given a.txt, a folder
// docs and a file deleted since it was picked, it passes over docs, keeps the other two, and
// counts the bytes of a.txt alone. `refusal` is a message about items the caller already turned
// away.
void SFTPBrowserView::uploadFiles(const QStringList &files, TransferOrigin origin, const QString &refusal)
{
    QStringList readable;
    SFTPTransferRequest request;
    request.kind = SFTPTransferKind::localToRemote;
    request.destination = remoteEndpoint(m_session, m_browser->currentPath());
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        // A file gone since it was picked or dragged still goes in: its upload then reports
        // the failure like any other.
        if (info.exists() && !info.isFile())
            continue;
        readable << info.absoluteFilePath();
        request.sources << SFTPTransferEndpoint::local(QUrl::fromLocalFile(info.absoluteFilePath()));
        if (info.exists())
            bytes += info.size();
    }
    if (readable.isEmpty()) {
        m_browser->showError(u"Only files can be uploaded; folders are not supported."_s);
        return;
    }
    // With nothing known of the size, the estimate stays unset and does not claim zero bytes.
    if (bytes > 0)
        request.estimatedBytes = bytes;
    QPointer<SFTPBrowser> browser = m_browser;
    const QString host = m_session.host;
    requestTransfer(request, origin, [browser, readable, origin, host, refusal] {
        if (!browser)
            return;
        browser->uploadFiles(readable);
        // Given after the upload was started, so that this message is the last one set and the
        // user learns which folder was left out.
        if (!refusal.isEmpty())
            browser->showError(refusal);
        if (origin != TransferOrigin::drop)
            return;
        QStringList names;
        for (const QString &file : readable)
            names << QFileInfo(file).fileName();
        AppLogger::shared().activity(u"Drop-upload started: "_s + names.join(u", "_s) + u" \u2192 "_s
                                         + browser->currentPath() + u" on "_s + host,
                                     LogSource::files);
    });
}

void SFTPBrowserView::download(const SFTPItem &item)
{
    const QString target = chooseDownloadTarget(this, item.name);
    if (target.isEmpty())
        return;
    SFTPTransferRequest request;
    request.kind = SFTPTransferKind::remoteToLocal;
    request.sources << remoteEndpoint(m_session, item.path);
    // The request names the folder that will receive the file, while the download itself gets the
    // full target path, whose name may differ from the remote one.
    request.destination = SFTPTransferEndpoint::local(QUrl::fromLocalFile(QFileInfo(target).absolutePath()));
    // The size listed for a folder says nothing about its contents, so folders go without an
    // estimate.
    if (!item.isDirectory && item.size > 0)
        request.estimatedBytes = item.size;
    QPointer<SFTPBrowser> browser = m_browser;
    requestTransfer(request, TransferOrigin::menu, [browser, item, target] {
        if (browser)
            browser->downloadItem(item, target);
    });
}

void SFTPBrowserView::openAsSudo(const SFTPItem &item)
{
    m_browser->clearLastError();
    m_browser->clearPermissionDeniedItem();
    // No destination means the file is opened in the editor; with one, the same sheet leads to a
    // download.
    presentSudoSheet(item, std::nullopt);
}

void SFTPBrowserView::downloadAsSudo(const SFTPItem &item)
{
    const QString target = chooseDownloadTarget(this, item.name);
    if (target.isEmpty())
        return; // the banner stays
    SFTPTransferRequest request;
    request.kind = SFTPTransferKind::remoteToLocal;
    request.sources << remoteEndpoint(m_session, item.path);
    request.destination = SFTPTransferEndpoint::local(QUrl::fromLocalFile(QFileInfo(target).absolutePath()));
    if (item.size > 0)
        request.estimatedBytes = item.size;
    // The banner is cleared only now that the transfer was let through, so a cancelled
    // confirmation leaves its sudo buttons there for another try.
    requestTransfer(request, TransferOrigin::menu, [this, item, target] {
        m_browser->clearLastError();
        m_browser->clearPermissionDeniedItem();
        presentSudoSheet(item, target);
    });
}

void SFTPBrowserView::presentSudoSheet(const SFTPItem &item, const std::optional<QString> &destination)
{
    // One password sheet at a time: a sheet still open for another file gives way to the new one.
    if (m_sudoSheet)
        m_sudoSheet->close();
    auto *sheet = new SudoPasswordSheet(item, m_session, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sudoSheet = sheet;
    // An attempt begun from an earlier sheet may still be running, and authenticateSudo() refuses
    // a second one meanwhile. The new sheet therefore starts out busy and is released when that
    // attempt ends.
    sheet->setAuthenticating(m_sudoAuthenticating);
    sheet->onAuthenticate = [this, item, destination](const QString &password) {
        authenticateSudo(item, destination, password);
    };
    sheet->open();
}

// Runs one sudo attempt and reports it to the sheet that started it. The arguments are taken by
// value because the coroutine outlives its caller, and the view, the sheet and the browser may
// each be gone when it resumes.
QCoro::Task<> SFTPBrowserView::authenticateSudo(SFTPItem item, std::optional<QString> destination, QString password)
{
    QPointer<SFTPBrowserView> self(this);
    // Held apart from m_sudoSheet, which may point to a newer sheet by the time the answer comes;
    // the result must go to the sheet that asked.
    QPointer<SudoPasswordSheet> sheet = m_sudoSheet;
    if (!sheet || m_sudoAuthenticating)
        co_return;
    m_sudoAuthenticating = true;
    sheet->setAuthError(std::nullopt);
    sheet->setAuthenticating(true);
    QPointer<SFTPBrowser> browser = m_browser;
    // A sheet closed meanwhile does not stop the attempt: its result still applies.
    const bool succeeded = destination ? co_await browser->sudoDownload(item, *destination, password)
                                       : co_await browser->sudoOpen(item, password);
    // Tested before any member is touched, since the members are gone with the view.
    if (!self)
        co_return;
    m_sudoAuthenticating = false;
    // Frees a sheet opened for another file while this attempt was running.
    if (m_sudoSheet && m_sudoSheet != sheet)
        m_sudoSheet->setAuthenticating(false);
    if (!browser)
        co_return;
    if (succeeded) {
        if (sheet)
            sheet->accept();
        co_return;
    }
    // The failure is moved from the browser to the sheet: the text is taken first and then
    // cleared, so the banner does not repeat what the sheet says.
    const QString error = browser->lastError().value_or(u"Authentication failed"_s);
    browser->clearLastError();
    if (sheet) {
        sheet->setAuthenticating(false);
        sheet->setAuthError(error);
    }
}

void SFTPBrowserView::copyPath(const SFTPItem &item)
{
    QApplication::clipboard()->setText(item.path);
}

void SFTPBrowserView::promptRename(const SFTPItem &item)
{
    const std::optional<QString> typed = askName(this, NameDialog::rename, item.name);
    // Spaces around the name are dropped before the comparison, so " notes.txt " typed for
    // notes.txt counts as unchanged and sends nothing to the host.
    const QString name = typed.value_or(QString()).trimmed();
    if (name.isEmpty() || name == item.name)
        return;
    m_browser->renameItem(item, name);
}

void SFTPBrowserView::confirmDelete(const SFTPItem &item)
{
    // The confirmation may be answered after the view has closed, so the callback holds a guarded
    // pointer to the browser and a copy of the item.
    QPointer<SFTPBrowser> browser = m_browser;
    confirmFileDelete(m_session.environment, item.name, [browser, item] {
        if (browser)
            browser->deleteItem(item);
    });
}

void SFTPBrowserView::promptNewFile()
{
    const QString name = askName(this, NameDialog::newFile, {}).value_or(QString()).trimmed();
    if (!name.isEmpty())
        m_browser->createFile(name);
}

void SFTPBrowserView::promptNewFolder()
{
    const QString name = askName(this, NameDialog::newFolder, {}).value_or(QString()).trimmed();
    if (!name.isEmpty())
        m_browser->createFolder(name);
}

// Builds the menu without showing it. Without an item, as for a click below the last row, it
// offers just the two New entries.
QMenu *SFTPBrowserView::rowMenu(const std::optional<SFTPItem> &item, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    if (item) {
        // The actions run after this method has returned, so they capture a copy and not the
        // caller's item.
        const SFTPItem it = *item;
        if (m_browser->isShowingSearchResults()) {
            const QString folder = remote::parentPath(it.path);
            // A path that is its own parent has no enclosing folder to show.
            if (folder != it.path) {
                menu->addAction(u"Show in Enclosing Folder"_s, this, [this, folder] { navigate(folder); });
                menu->addSeparator();
            }
        }
        // Opening is the double click's and Return's; the menu holds the other actions.
        if (!it.isDirectory) {
            menu->addAction(u"Open as sudo"_s, this, [this, it] { openAsSudo(it); });
            menu->addSeparator();
        }
        menu->addAction(u"Download"_s, this, [this, it] { download(it); });
        menu->addAction(u"Copy Remote Path"_s, this, [this, it] { copyPath(it); });
        menu->addAction(u"Rename\u2026"_s, this, [this, it] { promptRename(it); });
        menu->addSeparator();
    }
    menu->addAction(u"New File\u2026"_s, this, &SFTPBrowserView::promptNewFile);
    menu->addAction(u"New Folder\u2026"_s, this, &SFTPBrowserView::promptNewFolder);
    if (item) {
        menu->addSeparator();
        const SFTPItem it = *item;
        QAction *remove = addDestructiveAction(*menu, u"Delete"_s, u"trash"_s);
        connect(remove, &QAction::triggered, this, [this, it] { confirmDelete(it); });
        remove->setObjectName(u"deleteAction"_s);
    }
    return menu;
}

void SFTPBrowserView::showRowMenu(const QPoint &at, bool fromKeyboard)
{
    // The keyboard acts on the current row and the mouse on the row under the pointer. rowAt()
    // gives -1 below the last row, which leads to the menu without an item.
    int row = fromKeyboard ? m_table->currentIndex().row() : m_table->rowAt(at.y());
    const std::optional<SFTPItem> item = m_model->itemAt(row);
    // A right click on a row outside the selection selects that row alone.
    if (item && !m_selection.contains(item->path))
        select({item->path});
    QMenu *menu = rowMenu(item, m_table);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu opens at the lower left corner of the row it acts on, since the
    // pointer may be elsewhere.
    const QPoint local = fromKeyboard && item ? m_table->visualRect(m_model->index(row, 0)).bottomLeft() : at;
    menu->popup(m_table->viewport()->mapToGlobal(local));
}

// Prepares local copies of the dragged items. `done` receives a staging that has been started, or
// null when the view has gone or the transfer was refused, so the drag is not left waiting for an
// answer.
void SFTPBrowserView::stageDrag(const QList<SFTPItem> &items, std::function<void(SFTPDragStaging *)> done)
{
    SFTPTransferRequest request;
    request.kind = SFTPTransferKind::remoteToLocal;
    qint64 bytes = 0;
    for (const SFTPItem &item : items) {
        request.sources << remoteEndpoint(m_session, item.path);
        if (!item.isDirectory)
            bytes += item.size;
    }
    // The request has to name a local destination. The home folder is entered for that, while the
    // copying itself is the staging's work.
    request.destination = SFTPTransferEndpoint::local(QUrl::fromLocalFile(QDir::homePath()));
    if (bytes > 0)
        request.estimatedBytes = bytes;
    QPointer<SFTPBrowserView> self(this);
    requestTransfer(
        request, TransferOrigin::menu,
        [self, items, done] {
            if (!self)
                return done(nullptr);
            auto *staging = new SFTPDragStaging(*self->m_browser, items, self);
            self->m_stagings.append(staging);
            staging->start();
            done(staging);
        },
        [done] { done(nullptr); });
}

QMimeData *SFTPBrowserView::dragData(const QList<SFTPItem> &items)
{
    QList<SFTPRemoteDragPayload> payloads;
    // Each payload carries the host, port, user and environment, so a browser of another session
    // can fetch the item itself. A port of 0 stands for the default and is written as 22.
    for (const SFTPItem &item : items)
        payloads.append({m_session.id, m_session.host, int(m_session.port == 0 ? 22 : m_session.port), m_session.username,
                         m_session.environment, item.path, item.isDirectory});
    QPointer<SFTPBrowserView> self(this);
    // The drag gets a function and not finished copies: nothing is transferred until the mime data
    // calls it.
    return new SFTPDragMimeData(std::move(payloads), [self, items](std::function<void(SFTPDragStaging *)> done) {
        if (!self)
            return done(nullptr);
        self->stageDrag(items, std::move(done));
    });
}

// Takes a drop for the folder on show and tells whether it was handled; false makes eventFilter()
// refuse it to the source. Remote items are looked for first, and when there are any the URLs are
// not read.
bool SFTPBrowserView::drop(const QMimeData *data)
{
    showFaded(m_dropHighlight, false, dropFade);
    if (const std::optional<QList<SFTPRemoteDragPayload>> remoteItems = remoteDragPayloads(data)) {
        // Items of this session already in the shown folder: nothing to copy.
        const bool allHere = std::all_of(remoteItems->cbegin(), remoteItems->cend(), [this](const SFTPRemoteDragPayload &p) {
            return p.sessionId == m_session.id && remote::parentPath(p.path) == m_browser->currentPath();
        });
        // Every item has to be here already. Dropping /srv/a.txt back on its own list of /srv is
        // ignored, but together with /tmp/b.txt from the same session both go into the request.
        if (allHere) {
            AppLogger::shared().info(u"R\u2192R drop suppressed: source and destination identical."_s, LogSource::files);
            return false;
        }
        const QString folder = m_browser->currentPath();
        SFTPTransferRequest request;
        request.kind = SFTPTransferKind::remoteToRemote;
        request.destination = remoteEndpoint(m_session, folder);
        QList<SFTPBrowser::RemoteSource> sources;
        for (const SFTPRemoteDragPayload &p : *remoteItems) {
            request.sources << SFTPTransferEndpoint::onHost({p.sessionId, p.host, p.path, p.environment});
            sources.append(SFTPRemoteSource::of(p.sessionId, p.host, p.port, p.username, p.path, p.isDirectory));
        }
        QPointer<SFTPBrowser> browser = m_browser;
        requestTransfer(request, TransferOrigin::drop, [browser, sources] {
            // The folder shown when the user confirms.
            if (browser)
                browser->copyFromHosts(sources, browser->currentPath());
        });
        return true;
    }
    if (!data || !data->hasUrls())
        return false;
    QStringList files;
    QString refusal;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) {
            refusal = u"Directory '"_s + info.fileName()
                + u"' cannot be uploaded \u2014 only individual files are supported."_s;
            m_browser->showError(refusal);
            AppLogger::shared().warning(u"SFTP drop: directory '"_s + info.fileName()
                                            + u"' rejected \u2014 only files supported."_s,
                                        LogSource::files);
            continue;
        }
        files << url.toLocalFile();
    }
    // Folders alone count as handled, because the user has been told why nothing happened; data
    // without a single local file does not.
    if (files.isEmpty())
        return !refusal.isEmpty();
    uploadFiles(files, TransferOrigin::drop, refusal);
    return true;
}

bool SFTPBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter field gets this event filter in makeToolbar(), before makeListing() has made the
    // table and the busy card, so events can arrive while those are not there yet.
    if (!m_busy || !m_table || !m_filter)
        return QWidget::eventFilter(watched, event);
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keys act on the current row, which can differ from the selected ones; refreshRows()
        // sees to it that a filled list has one.
        const auto item = [this] { return m_model->itemAt(m_table->currentIndex().row()); };
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (const std::optional<SFTPItem> current = item())
                open(*current);
            return true;
        }
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier) {
            if (const std::optional<SFTPItem> current = item(); current && current->isDirectory)
                open(*current);
            // Taken even when the row is a file, so the table does not handle the key in its own
            // way.
            return true;
        }
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goUp();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (const std::optional<SFTPItem> current = item())
                confirmDelete(*current);
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            if (const std::optional<SFTPItem> current = item())
                promptRename(*current);
            return true;
        }
    }
    if (watched == m_table->viewport()) {
        switch (event->type()) {
        case QEvent::ContextMenu: {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            showRowMenu(menuEvent->pos(), menuEvent->reason() == QContextMenuEvent::Keyboard);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Always a copy: a file manager that offers a move would delete what it sent.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // Asked again on every move and at the drop. Returning true in each case keeps the
            // event from the table's own drag handling, which would otherwise judge it a second
            // time.
            if (!(drag->possibleActions() & Qt::CopyAction) || !m_model->acceptsDrop(drag->mimeData())) {
                drag->ignore();
                return true;
            }
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            // The highlight is set up once on entering; the moves that follow just renew the
            // acceptance.
            if (event->type() == QEvent::DragEnter) {
                m_dropPath->setText(m_browser->currentPath());
                m_dropHighlight->setGeometry(m_area->rect().adjusted(4, 4, -4, -4));
                showFaded(m_dropHighlight, true, dropFade);
                m_dropHighlight->raise();
            }
            return true;
        }
        case QEvent::DragLeave:
            showFaded(m_dropHighlight, false, dropFade);
            break;
        case QEvent::Drop: {
            auto *dropEvent = static_cast<QDropEvent *>(event);
            // drop() hides the highlight as well, but it does not run for a refused drop, so it is
            // hidden here first; the second call then finds nothing to do.
            showFaded(m_dropHighlight, false, dropFade);
            if (!(dropEvent->possibleActions() & Qt::CopyAction) || !m_model->acceptsDrop(dropEvent->mimeData())) {
                dropEvent->ignore();
                return true;
            }
            // What the drop handler did not take (items already here) is refused to the source.
            if (!drop(dropEvent->mimeData())) {
                dropEvent->ignore();
                return true;
            }
            dropEvent->setDropAction(Qt::CopyAction);
            dropEvent->accept();
            return true;
        }
        case QEvent::Resize: {
            // Where the table is and how wide, for chasing a name column that does not fill it.
            diagnostic(u"OBRE-SFTP", u"setFrameSize "_s + layoutNumber(m_table->width()) + u'\u00D7'
                                         + layoutNumber(m_table->height()));
            // Any number of size changes before the event loop turns make one fit.
            if (m_table->viewport()->width() > 0)
                m_nameFit.request();
            // Not consumed, unlike the drops above: the viewport still needs its own resize
            // handling.
            break;
        }
        default:
            break;
        }
    }
    // A context menu event sent to the table and not to its viewport is treated as coming from the
    // keyboard, so the menu opens at the current row and the empty point goes unused unless there
    // is none.
    if (watched == m_table && event->type() == QEvent::ContextMenu) {
        showRowMenu({}, true);
        return true;
    }
    // The look changes but the event goes on, so the field still gets its focus and cursor.
    if (watched == m_filter && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The field shows its focus: the accent in its symbol and, faintly, in its fill.
        const bool focused = event->type() == QEvent::FocusIn;
        setFileBrowserFieldLook(m_filterField, focused ? u"rgba(10, 132, 255, 0.12)"_s : u"rgba(0, 0, 0, 0.2)"_s,
                                u"line.3.horizontal.decrease.circle"_s,
                                focused ? QColor(0x0A, 0x84, 0xFF) : QColor(0x8E, 0x8E, 0x93));
    }
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            // Escape drops the filter and returns to the list; Down and Return below also go to
            // the list but keep the filter, so the user can walk the matches.
            m_filter->clear();
            m_table->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_table->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // The busy card and the editor are in no layout and have to follow the area by hand. The drop
    // highlight is absent here because it takes its size each time a drag enters.
    if (watched == m_area && event->type() == QEvent::Resize) {
        m_busy->setGeometry(m_area->rect());
        if (m_editor)
            m_editor->setGeometry(m_area->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SFTPBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Paired with hideEvent(): the find key is watched while this view is on screen, so a hidden
    // tab does not react to it.
    m_findKey->setWatching(true);
    // The list takes the keyboard when the tab first shows.
    if (!std::exchange(m_shown, true) && !m_editor)
        m_table->setFocus(Qt::OtherFocusReason);
    // Makes up for the refreshes that were put off while the tab was hidden; however many there
    // were, one pass over the present items is enough.
    if (m_rowsStale)
        refreshRows();
}

void SFTPBrowserView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_findKey->setWatching(false);
}

void SFTPBrowserView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The toolbar depends on the view's width alone, so each resize works it out afresh.
    applyToolbarLayout();
}

} // namespace obre

#include "moc_SFTPBrowserView.cpp"
