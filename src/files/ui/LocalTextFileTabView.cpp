/*
 * Shows one local text file in an embedded editor and moves its text between disk, tab and editor
 * page. The constructor builds the widgets and then calls load(), which reads on the background
 * pool and hands the result to applyLoad() on the UI thread. Edits come back through
 * contentChanged into m_editedText, and the tab is dirty while that differs from m_diskText.
 * save() first asks the page for its current text, then writes on the pool and ends in
 * finishSave(). State changes reach the widgets through refresh(), which derives what is visible
 * and enabled from the fields.
 */
#include "files/ui/LocalTextFileTabView.h"

#include "core/BackgroundPool.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/EditorHostView.h"
#include "files/ui/RevealInFileManager.h"
#include "platform/ExternalOpener.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace obre {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How long a save message stays before it starts to fade, counted from the latest message.
constexpr auto statusDuration = 2500ms;

QIcon buttonIcon(const QString &symbol)
{
    QIcon icon;
    // QColor built from a plain number ignores the alpha bits, so a six-digit value is fully
    // opaque. The disabled pixmap is supplied as well, so Qt does not generate its own greyed
    // version.
    icon.addPixmap(Symbols::icon(symbol, QColor(0xE8E8E8)).pixmap(12, 12), QIcon::Normal);
    icon.addPixmap(Symbols::icon(symbol, QColor(0x6E6E6E)).pixmap(12, 12), QIcon::Disabled);
    return icon;
}

QToolButton *toolbarButton(const QString &title, const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setIcon(buttonIcon(symbol));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(help);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { color: #E8E8E8; background: #191A1B; font-size: 11px; font-weight: 500;"
                          " padding: 4px 8px; border-radius: 5px; border: none; }"
                          "QToolButton:disabled { color: #6E6E6E; background: transparent; }"_s);
    // The radius of 5 matches the border-radius in the style sheet above. A disabled button keeps
    // the line at half the alpha, 51 against 102.
    HairlineOutline::apply(button, QColor(52, 55, 63, 102), 5)->setDisabledColor(QColor(52, 55, 63, 51));
    return button;
}

// The unsaved-changes dot.
class DirtyDot : public QLabel {
public:
    explicit DirtyDot(QWidget *parent)
        : QLabel(parent)
    {
        setFixedSize(6, 6);
        setToolTip(u"Unsaved changes"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF59E0B));
        painter.drawEllipse(rect());
    }
};

// Blocks in a nested event loop until answered. Only a click on the discard button gives true;
// Cancel is the default, so Enter, like closing the box, keeps the edits.
bool askDiscard(QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, u"Reload from disk?"_s, u"Reload from disk?"_s, QMessageBox::NoButton,
                    parent);
    box.setInformativeText(u"You have unsaved edits in this file. Reloading will discard them."_s);
    // The doubled ampersand shows as a single one; a lone ampersand would mark a keyboard
    // mnemonic.
    QPushButton *discard = box.addButton(u"Discard Changes && Reload"_s, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == discard;
}

} // namespace

// The order matters: the path comes first because the toolbar, the language and the editor key
// depend on it, and load() comes last because its refresh() touches the widgets made here.
// confirmDiscard and reveal get working defaults that the owner can replace.
LocalTextFileTabView::LocalTextFileTabView(const WorkspaceTab &tab, MonacoHostStore &editors, QWidget *parent)
    : QWidget(parent)
    , confirmDiscard(askDiscard)
    , reveal(revealInFileManager)
{
    setObjectName(u"LocalTextFileTabView"_s);
    // An empty path counts as no path, so m_path is either unset or holds text, and later code
    // tests only whether it is set.
    if (const LocalTextFileTabData *data = tab.textFile(); data && data->path && !data->path->isEmpty())
        m_path = *data->path;
    m_language = m_path ? languageForFilePath(*m_path) : EditorLanguage::plainText;
    // These three languages are edited as plain text in this tab, whatever languageForFilePath()
    // finds.
    if (m_language == EditorLanguage::terraform || m_language == EditorLanguage::helm
        || m_language == EditorLanguage::diff)
        m_language = EditorLanguage::plainText;

    fillBackground(this, QColor(0x191A1B));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255, 255, 255, 0.15);"_s);
    layout->addWidget(divider);
    m_notice = new QLabel(this);
    m_notice->setObjectName(u"readOnlyNotice"_s);
    m_notice->setStyleSheet(u"color: #F59E0B; font-size: 11px; padding: 4px 14px; background: #191A1B;"_s);
    m_notice->hide();
    layout->addWidget(m_notice);

    m_area = new QStackedWidget(this);
    // The order of these pages is fixed: refresh() selects loading as index 0 and the error as
    // index 1.
    m_area->addWidget(makeLoading());
    m_area->addWidget(makeError());
    m_editor = new PersistentMonacoView(LocalTextFile::editorKey(m_path.value_or(QString())), editors, m_area);
    m_area->addWidget(m_editor);
    layout->addWidget(m_area, 1);
    // Keeps the tab's copy in step with the page. The document is not sent back from here; only
    // the dirty state and what hangs on it are worked out again.
    connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &text) {
        m_editedText = text;
        refresh();
    });

    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    // The message is dropped first and the fade started after. The label keeps its text and stays
    // visible until the fade value reaches 0, because refresh() and the fade handler both test
    // that value.
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        m_saveStatus.reset();
        m_statusShown.setTarget(0.0);
        refresh();
    });
    // An editor holds no terminal to leave plain Ctrl keys to: Save is the platform's Ctrl+S.
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this, this, &LocalTextFileTabView::save);
    // Lets the shortcut fire while the editor or another child has the focus, but not when the
    // focus is outside this tab.
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);

    load();
}

// Builds the bar and also sets m_dirtyDot, m_readOnlyBadge, m_status and m_saveButton, which
// refresh() uses unchecked.
QWidget *LocalTextFileTabView::makeToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"textFileToolbar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps this background off the bar's child widgets.
    bar->setStyleSheet(u"#textFileToolbar { background: rgba(25, 26, 27, 0.5); }"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    auto *symbol = new QLabel(bar);
    symbol->setPixmap(Symbols::icon(u"doc.plaintext"_s, QColor(0xF59E0B)).pixmap(13, 13));
    row->addWidget(symbol);

    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // A long name ends in "…" rather than push the buttons out of the tab.
    auto *name = new ElidedLabel(bar);
    name->setObjectName(u"fileName"_s);
    name->setStyleSheet(u"color: #E8E8E8; font-size: 13px; font-weight: 600;"_s);
    name->setFullText(m_path ? QFileInfo(*m_path).fileName() : u"Untitled"_s);
    nameRow->addWidget(name);
    m_dirtyDot = new DirtyDot(bar);
    nameRow->addWidget(m_dirtyDot, 0, Qt::AlignVCenter);
    m_readOnlyBadge = new QLabel(u"READ-ONLY"_s, bar);
    m_readOnlyBadge->setStyleSheet(u"color: #A0A0A0; font-size: 9px; font-weight: 600; letter-spacing: 0.5px;"
                                   " padding: 1px 5px; background: #191A1B; border-radius: 3px;"_s);
    nameRow->addWidget(m_readOnlyBadge);
    nameRow->addStretch();
    titleColumn->addLayout(nameRow);
    // A long folder gives way to the buttons and is shortened in its middle.
    auto *folder = new ElidedLabel(bar);
    folder->setObjectName(u"folderPath"_s);
    folder->setStyleSheet(u"color: #A0A0A0; font-size: 10px;"_s);
    folder->setElideMode(Qt::ElideMiddle);
    folder->setFullText(m_path ? QFileInfo(*m_path).absolutePath() : QString());
    titleColumn->addWidget(folder);
    row->addLayout(titleColumn);
    row->addStretch(1);

    m_status = new QLabel(bar);
    m_status->setObjectName(u"saveStatus"_s);
    m_status->setStyleSheet(u"color: #A0A0A0; font-size: 11px;"_s);
    auto *statusOpacity = new QGraphicsOpacityEffect(m_status);
    m_status->setGraphicsEffect(statusOpacity);
    // The value is set before the handler below is connected, so the effect's opacity is brought
    // to the same 0 by hand.
    m_statusShown.jumpTo(0.0);
    statusOpacity->setOpacity(0.0);
    // Runs on each step of the fade. The label is hidden only when there is no message and the
    // value has come down to 0; hiding it as soon as the message ends would cut off the fade-out.
    connect(&m_statusShown, &MotionValue::changed, this, [this, statusOpacity] {
        statusOpacity->setOpacity(m_statusShown.number());
        m_status->setVisible(m_saveStatus.has_value() || m_statusShown.number() > 0.0);
    });
    row->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_saveButton = toolbarButton(u"Save"_s, u"square.and.arrow.down"_s, u"Save (Ctrl+S)"_s, bar);
    connect(m_saveButton, &QToolButton::clicked, this, &LocalTextFileTabView::save);
    auto *reloadButton = toolbarButton(u"Reload"_s, u"arrow.clockwise"_s, u"Reload from disk"_s, bar);
    connect(reloadButton, &QToolButton::clicked, this, &LocalTextFileTabView::reload);
    auto *revealButton = toolbarButton(u"Reveal"_s, u"magnifyingglass"_s, u"Reveal in Files"_s, bar);
    revealButton->setEnabled(m_path.has_value());
    connect(revealButton, &QToolButton::clicked, this, [this] {
        // reveal is read at the moment of the click, so a function put there later takes effect,
        // and an empty one makes the click do nothing.
        if (m_path && reveal)
            reveal(*m_path);
    });
    auto *open = toolbarButton(u"Open Externally"_s, u"arrow.up.right.square"_s, u"Open in default application"_s, bar);
    // Without a path the button stays disabled, which is what allows its click handler to
    // dereference m_path unchecked.
    open->setEnabled(m_path.has_value());
    connect(open, &QToolButton::clicked, this, [this] { openExternally(QUrl::fromLocalFile(*m_path), [](bool) {}); });
    for (QToolButton *button : {m_saveButton, reloadButton, revealButton, open})
        buttons->addWidget(button);
    row->addLayout(buttons);
    return bar;
}

QWidget *LocalTextFileTabView::makeLoading()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch();
    // The small spinner at seven tenths of its size.
    column->addWidget(new ProgressArc(12, 9, QColor(0xA0A0A0), 80, page), 0, Qt::AlignHCenter);
    auto *text = new QLabel(u"Loading…"_s, page);
    text->setStyleSheet(u"color: #A0A0A0; font-size: 11px;"_s);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Builds the page for a failed load. Its text is filled in by refresh(), and Retry goes straight
// to load() without the question that reload() asks.
QWidget *LocalTextFileTabView::makeError()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch();
    auto *symbol = new QLabel(page);
    symbol->setPixmap(Symbols::icon(u"exclamationmark.triangle.fill"_s, QColor(0xF59E0B)).pixmap(24, 24));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(page);
    m_errorText->setObjectName(u"loadError"_s);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(u"color: #E8E8E8; font-size: 12px; padding: 0 24px;"_s);
    column->addWidget(m_errorText);
    auto *retry = new QPushButton(u"Retry"_s, page);
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(u"QPushButton { color: #F59E0B; border: none; background: transparent; font-size: 12px; }"_s);
    connect(retry, &QPushButton::clicked, this, &LocalTextFileTabView::load);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Starts a read and returns at once; the outcome arrives in applyLoad(). Without a path the error
// is set and loaded() emitted before this returns, with no background work.
void LocalTextFileTabView::load()
{
    // Numbers each load so that only the latest counts. If a second load starts while the first is
    // still reading, the first comes back with generation 1, finds 2 in the field and is dropped.
    const quint64 generation = ++m_loadGeneration;
    if (!m_path) {
        m_loading = false;
        m_loadError = u"No file path."_s;
        refresh();
        emit loaded();
        return;
    }
    m_loading = true;
    // Clearing the old error here means a successful read has none left to clear.
    m_loadError.reset();
    refresh();
    auto *watcher = new QFutureWatcher<std::expected<LocalTextFile::Content, QString>>(this);
    // Connected before setFuture(), so that even a read that ends at once is noticed. The watcher
    // is a child of the tab and the tab is the context, so nothing is called after the tab is
    // destroyed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Placed before the generation check so that an outdated watcher is freed too. Deletion
        // waits for the event loop, so result() can still be read below.
        watcher->deleteLater();
        if (generation != m_loadGeneration)
            return;
        applyLoad(watcher->result());
    });
    // The path is copied into the task, so the pool thread never touches the widget.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [path = *m_path] { return LocalTextFile::read(path); }));
}

// On success both texts get the same value, which makes the tab clean. On failure the texts and
// the writable flag keep what the previous load left, and only the error is set.
void LocalTextFileTabView::applyLoad(const std::expected<LocalTextFile::Content, QString> &result)
{
    m_loading = false;
    if (!result) {
        m_loadError = result.error();
    } else {
        m_writable = result->isWritable;
        m_readOnlyReason = result->readOnlyReason;
        m_diskText = result->text;
        m_editedText = result->text;
        sendDocument();
    }
    refresh();
    emit loaded();
}

// Sends m_editedText along with the language and the writable flag, so callers have to update
// those fields first.
void LocalTextFileTabView::sendDocument()
{
    EditorDocument document;
    document.text = m_editedText;
    document.language = m_language;
    document.isEditable = m_writable;
    document.uri = LocalTextFile::editorModelUri(m_path.value_or(QString()));
    m_editor->setDocument(document);
}

void LocalTextFileTabView::save()
{
    // The page tells of an edit a moment after it is made, so whether there is anything to save
    // is asked of the text it holds now. A clean file is not written back over whatever is on
    // disk now.
    if (!m_path || !m_writable || m_saving || m_loading)
        return;
    // Set before the page is asked, so a second Ctrl+S during the question or the write is
    // refused. Each way out of the steps below has to clear it again, or the tab could not be
    // saved any more.
    m_saving = true;
    QPointer<LocalTextFileTabView> self(this);
    m_editor->currentText([self](const EditorTextResult &current) {
        // The page answers later, and the tab may have been closed by then; the QPointer is null
        // in that case.
        if (!self)
            return;
        if (!current) {
            self->m_saving = false;
            // If the page gives no text, a tab without known edits stays silent, since nothing was
            // waiting to be saved. With edits the failure is shown and signalled.
            if (self->isDirty()) {
                self->showStatus(u"Save failed: "_s + description(current.error()));
                emit self->saveFinished(false);
            }
            return;
        }
        // An empty answer may come from a page that has not taken the document yet: the
        // edits the tab was told of are saved then. A cleared document was told of as well.
        const QString text = current->isEmpty() ? self->m_editedText : *current;
        // Nothing differs from the text last read or written, so the save ends without a write, a
        // message or a saveFinished() signal.
        if (text == self->m_diskText) {
            self->m_saving = false;
            return;
        }
        auto *watcher = new QFutureWatcher<std::expected<void, QString>>(self);
        // The text is captured by value, so finishSave() records exactly what was handed to the
        // write. No check of self is needed here: the tab is the context of the connection, and
        // the call is dropped once the tab is gone.
        connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, text] {
            watcher->deleteLater();
            self->finishSave(text, watcher->result());
        });
        // Path and bytes are copied on the UI thread before the task starts. Closing the tab
        // destroys the watcher but does not cancel the task, so a write already under way goes on.
        watcher->setFuture(QtConcurrent::run(backgroundPool(), [path = *self->m_path, bytes = text.toUtf8()] {
            return LocalTextFile::write(path, bytes);
        }));
    });
}

void LocalTextFileTabView::finishSave(const QString &text, const std::expected<void, QString> &result)
{
    // Cleared before showStatus(), whose refresh() reads the flag when it decides whether Save is
    // enabled.
    m_saving = false;
    // After a failure both texts are left alone, so the tab stays dirty and the save can be tried
    // again.
    if (!result) {
        showStatus(u"Save failed: "_s + result.error());
        emit saveFinished(false);
        return;
    }
    m_diskText = text;
    m_editedText = text;
    sendDocument();
    showStatus(u"Saved"_s);
    emit saveFinished(true);
}

void LocalTextFileTabView::reload()
{
    // A clean tab reloads without asking. A dirty one needs a yes, and with no confirmDiscard set
    // the inner test is false, so the reload is refused and the edits are kept.
    if (isDirty() && !(confirmDiscard && confirmDiscard(this)))
        return;
    load();
}

void LocalTextFileTabView::showStatus(const QString &message)
{
    m_saveStatus = message;
    m_statusShown.setTarget(1.0);
    // Starting a running timer restarts it: a second message 1000 ms after the first stays until
    // 3500 ms, not 2500 ms.
    m_statusTimer->start(statusDuration);
    refresh();
}

// Brings the widgets in line with the fields. It changes none of the load or save state, so it can
// be called after any change and as often as needed.
void LocalTextFileTabView::refresh()
{
    // Loading is tested before the error, and the editor is shown only when neither applies.
    if (m_loading)
        m_area->setCurrentIndex(0);
    else if (m_loadError) {
        m_errorText->setText(*m_loadError);
        m_area->setCurrentIndex(1);
    } else
        m_area->setCurrentWidget(m_editor);
    m_dirtyDot->setVisible(isDirty());
    m_readOnlyBadge->setVisible(!m_writable);
    // The reason from an earlier load may still be set, so the notice is held back while loading
    // or showing an error.
    m_notice->setVisible(m_readOnlyReason.has_value() && !m_loadError && !m_loading);
    m_notice->setText(m_readOnlyReason.value_or(QString()));
    // The last message stays while it fades out.
    if (m_saveStatus)
        m_status->setText(*m_saveStatus);
    // The same test as in the fade handler of makeToolbar(); the two have to agree, or the label
    // would flicker or vanish early.
    m_status->setVisible(m_saveStatus.has_value() || m_statusShown.number() > 0.0);
    m_saveButton->setEnabled(m_writable && isDirty() && !m_saving);
    // Follows the same condition as the Save button and is empty otherwise. The lambda is wrapped
    // in std::function by name because a bare lambda and nullptr have no common type.
    m_editor->onSave = m_writable && isDirty() && !m_saving ? std::function<void()>([this] { save(); }) : nullptr;
    m_saveButton->setToolTip(m_writable ? u"Save (Ctrl+S)"_s : u"File is read-only"_s);
}

} // namespace obre

#include "moc_LocalTextFileTabView.cpp"
