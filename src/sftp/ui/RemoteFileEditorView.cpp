/*
 * Shows one remote file in an embedded code editor under a header with copy, save and exit
 * buttons. The view does not write the file itself: save() hands the text to the onSave callback,
 * and the owner reports the result through saveFinished(). Saving and leaving both go through
 * catchUpWithPage(), which fetches the editor page's newest text before anything is decided. While
 * that question or a save is pending, m_asking and m_saving turn further save and exit requests
 * away. refresh() derives the look of the header from this state, so it runs after each change to
 * it.
 */
#include "sftp/ui/RemoteFileEditorView.h"


#include "files/editor/EditorClipboardController.h"

#include "files/editor/EditorLanguage.h"
#include "files/editor/EditorText.h"
#include "files/editor/ui/EditorHostView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// A header button whose text is its keys, two blanks and its title ("Ctrl+S  Save"): the keys
// in bold, 4 before the title in the regular weight. A text without keys is the title alone.
class KeyButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    // The keys and the title as drawn, the title's left edge, and the whole width.
    struct Parts {
        QString keys;
        QString title;
        QFont keysFont;
        QFont titleFont;
        int titleLeft = 0;
        int width = 0;
    };
    // Splits at the first double blank: in "Ctrl+S  Save" it is at 6, so the keys are the first 6
    // characters and the title starts at 8. titleLeft already includes the gap of 4 and stays 0
    // without keys.
    Parts parts() const
    {
        Parts parts;
        const qsizetype gap = text().indexOf(u"  "_s);
        parts.keys = gap < 0 ? QString() : text().left(gap);
        parts.title = gap < 0 ? text() : text().mid(gap + 2);
        parts.keysFont = font();
        parts.keysFont.setWeight(QFont::Bold);
        parts.titleFont = font();
        parts.titleFont.setWeight(QFont::Normal);
        if (!parts.keys.isEmpty())
            parts.titleLeft = QFontMetrics(parts.keysFont).horizontalAdvance(parts.keys) + 4;
        parts.width = parts.titleLeft + QFontMetrics(parts.titleFont).horizontalAdvance(parts.title);
        return parts;
    }

    QSize sizeHint() const override
    {
        // The base hint measures the whole text in one font. Only that share is swapped for the
        // width of the two-font drawing, so the style's own padding stays in.
        const QSize base = QToolButton::sizeHint();
        return {base.width() - fontMetrics().horizontalAdvance(text()) + parts().width, base.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // With its text emptied, the style draws the button's background and border only. The
        // words follow by hand, as the style would draw them in a single weight.
        option.text.clear();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const Parts drawn = parts();
        // Centres keys and title as one block: in a button 100 wide, with 80 of text and titleLeft
        // 50, the keys start at 10 and the title at 60.
        const int left = (width() - drawn.width) / 2;
        painter.setPen(option.palette.color(QPalette::ButtonText));
        painter.setFont(drawn.keysFont);
        painter.drawText(QRect(left, 0, drawn.titleLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, drawn.keys);
        painter.setFont(drawn.titleFont);
        painter.drawText(QRect(left + drawn.titleLeft, 0, drawn.width - drawn.titleLeft, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, drawn.title);
    }
};

QToolButton *keyButton(const QString &keys, const QString &title, QWidget *parent)
{
    auto *button = new KeyButton(parent);
    button->setText(keys + u"  "_s + title);
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not by a click, so clicking the button leaves the keyboard focus where
    // it was, such as in the editor.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// `background` is put into the sheet as it is, so it may be any colour a style sheet takes, a hex
// value or an rgba() term.
QString keyButtonStyle(const QString &background)
{
    return u"QToolButton { color: white; background: %1; border: none; border-radius: 4px; padding: 4px 8px;"
           " font-size: 12px; } QToolButton:focus { border: 1px solid #64B5F6; }"_s.arg(background);
}

} // namespace

// `content` is copied twice and then moved. Members are initialised in the order of their
// declaration, not of this list, so m_pageText has to be declared after the two that copy. The
// three texts start equal: the last saved one, the view's current one and the one the page last
// told of.
RemoteFileEditorView::RemoteFileEditorView(QString fileName, QString filePath, QString content, bool sudoMode,
                                           QWidget *parent)
    : QWidget(parent)
    , m_sudoMode(sudoMode)
    , m_fileName(std::move(fileName))
    , m_filePath(std::move(filePath))
    , m_originalContent(content)
    , m_editedText(content)
    , m_pageText(std::move(content))
{
    setObjectName(u"RemoteFileEditorView"_s);
    // A plain QWidget subclass paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#RemoteFileEditorView { background: black; }"_s);
    // The editor page takes its theme from the window colour.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    setPalette(dark);
    // A member rather than a fixed call, so the question can be replaced. It has to answer before
    // it returns, because decideExit() switches on the result.
    askUnsaved = [](QWidget *owner, const QString &name) {
        QMessageBox box(QMessageBox::Warning, u"Unsaved Changes"_s,
                        u"'"_s + name + u"' has unsaved changes. Save before closing?"_s, QMessageBox::NoButton, owner);
        // The doubled ampersand shows as one; a single one would mark a shortcut letter.
        QPushButton *save = box.addButton(u"Save && Exit"_s, QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(u"Discard Changes"_s, QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(u"Cancel"_s, QMessageBox::RejectRole);
        box.setDefaultButton(save);
        // Escape in the box counts as Cancel, and whatever is neither Save nor Discard ends as
        // cancel below, so edits are dropped only on an explicit click.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return UnsavedAnswer::saveAndExit;
        if (box.clickedButton() == discard)
            return UnsavedAnswer::discard;
        return UnsavedAnswer::cancel;
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(u"remoteEditorHeader"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#remoteEditorHeader { background: black; } QLabel { color: white; font-size: 13px; }"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *title = new QLabel(u"  File Editor  "_s, header);
    title->setStyleSheet(u"color: black; background: white; font-weight: 700;"_s);
    row->addWidget(title);
    if (m_sudoMode) {
        auto *sudo = new QLabel(u" SUDO "_s, header);
        sudo->setObjectName(u"sudoBadge"_s);
        sudo->setStyleSheet(u"color: black; background: #F59E0B; font-size: 9px; font-weight: 700; border-radius: 3px;"_s);
        // As tall as its text: the row would stretch the amber to the buttons' height.
        sudo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addSpacing(4);
        row->addWidget(sudo);
    }
    m_modified = new QLabel(u" \u25CF Modified"_s, header);
    m_modified->setStyleSheet(u"color: #FF9F0A; font-size: 11px;"_s);
    row->addWidget(m_modified);
    row->addStretch(1);
    m_copyButton = new QToolButton(header);
    m_copyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copyButton->setToolTip(u"Copy Entire File (Ctrl+Shift+C)"_s);
    m_copyButton->setFocusPolicy(Qt::TabFocus);
    m_copyButton->setIconSize(QSize(10, 10));
    connect(m_copyButton, &QToolButton::clicked, this, &RemoteFileEditorView::copyAll);
    row->addWidget(m_copyButton);
    // In a narrow pane the name gives way ("…"); the title and the buttons keep their size.
    auto *name = new ElidedLabel(header);
    name->setObjectName(u"remoteEditorFileName"_s);
    name->setStyleSheet(u"color: white; font-size: 12px; padding-left: 2px;"_s);
    // Its tooltip is the whole name; the remote path is not shown.
    name->setFullText(m_fileName);
    row->addWidget(name);
    m_saveButton = keyButton(u"Ctrl+S"_s, u"Save"_s, header);
    connect(m_saveButton, &QToolButton::clicked, this, &RemoteFileEditorView::save);
    row->addWidget(m_saveButton);
    m_exitButton = keyButton(u"Esc"_s, u"Exit"_s, header);
    m_exitButton->setToolTip(u"Exit (Escape or Ctrl+Q)"_s);
    m_exitButton->setStyleSheet(keyButtonStyle(u"#FF453A"_s));
    connect(m_exitButton, &QToolButton::clicked, this, &RemoteFileEditorView::requestExit);
    row->addWidget(m_exitButton);
    for (QWidget *fixed : std::initializer_list<QWidget *>{title, m_copyButton, m_saveButton, m_exitButton})
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(header);

    m_editor = new OBRECodeEditor(this);
    // The language comes from the file's name alone. The last field holds the full remote path, so
    // files of the same name in different folders get different identifiers.
    m_editor->setDocument({m_editedText, languageForFilePath(m_fileName), true,
                           u"obre-monaco://sftp"_s + m_filePath});
    // m_pageText follows the page alone, while setEditedText() is the common way to change the
    // view's text. catchUpWithPage() later compares the page's answer with m_pageText.
    connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &text) {
        m_pageText = text;
        setEditedText(text);
    });
    column->addWidget(m_editor, 1);

    m_clipboard = new EditorClipboardController([](const QString &text) { QApplication::clipboard()->setText(text); },
                                                this);
    // Functions rather than values: the text and the selection length are read when the controller
    // asks, so a copy does not use the content from construction time.
    m_clipboard->attach(m_editor, {[this] { return m_editedText; }, [this] { return m_editor->selectionLength(); }},
                        m_fileName);
    m_copyFeedback = new MotionValue(Motion::easeInOut(0.15), this);
    m_copyFeedback->jumpTo(0.0);
    connect(m_copyFeedback, &MotionValue::changed, this, &RemoteFileEditorView::paintCopyButton);
    connect(m_clipboard, &EditorClipboardController::lastCopyModeChanged, this, &RemoteFileEditorView::refresh);

    // The shortcuts work only while the focus is in this view or one of its children, so the same
    // keys stay free for the rest of the window.
    const auto key = [this](const QKeySequence &sequence, auto slot) {
        auto *shortcut = new QShortcut(sequence, this, slot);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    };
    // An editor holds no terminal to leave plain Ctrl keys to: Save is the platform's Ctrl+S.
    key(QKeySequence::Save, [this] { save(); });
    // Exit is Escape or Ctrl+Q, not Ctrl+X: here Ctrl+X is Cut, one of the text-editing keys the
    // editor keeps.
    key(QKeySequence(Qt::Key_Escape), [this] { requestExit(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { requestExit(); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { copyAll(); });
    m_saveButton->setToolTip(u"Save (Ctrl+S)"_s);
    // Comes after the editor, the clipboard controller and the copy animation exist, because
    // refresh() uses all three.
    refresh();
    // Measured after refresh(), which sets the texts of the Save and copy buttons that count
    // towards this width. resizeEvent() takes it as the limit for the short labels.
    m_fullHeaderWidth = header->minimumSizeHint().width();
}

void RemoteFileEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Compared with the stored full width, not the header's current need, which shrinks with the
    // short labels and would make them flip back. With a full width of 500, a view of 499 is
    // compact and one of 500 is not.
    const bool compact = width() < m_fullHeaderWidth;
    if (compact == m_compactHeader)
        return;
    m_compactHeader = compact;
    // The Exit text changes only here; the Save text also depends on m_saving, so refresh()
    // chooses it.
    m_exitButton->setText(compact ? u"Exit"_s : u"Esc  Exit"_s);
    refresh();
}

void RemoteFileEditorView::setEditedText(const QString &text)
{
    // The same text again changes nothing, which spares the header a new styling pass.
    if (text == m_editedText)
        return;
    m_editedText = text;
    refresh();
}

// The page tells of an edit a moment after it is made: a key pressed right after typing would
// otherwise save, or leave, without the last keystrokes. What the page holds now and has not
// told of yet comes first; without an answer, the text it last told of stands.
void RemoteFileEditorView::catchUpWithPage(std::function<void()> then)
{
    // Stays set until the page answers; save() and requestExit() return at once meanwhile, so only
    // one question of theirs is open at a time.
    m_asking = true;
    QPointer<RemoteFileEditorView> self(this);
    // The editor is a child: it answers "page reset" while the view is being destroyed, after
    // the view's own members are gone.
    std::weak_ptr<int> alive = m_alive;
    m_editor->currentText([self, alive, then = std::move(then)](const EditorTextResult &current) {
        // If the view is gone, `then` is dropped as well: the pending save or exit does not
        // happen.
        if (!self || alive.expired())
            return;
        // Cleared before `then` runs, because that may lead to save() again (decideExit() with
        // "Save & Exit"), which would return at once while the flag is set.
        self->m_asking = false;
        // A failed answer changes nothing, and neither does one the page already told of. If it
        // last told "ab" and now holds "abc", both texts become "abc" before `then` goes on.
        if (current && *current != self->m_pageText) {
            self->m_pageText = *current;
            self->setEditedText(*current);
        }
        then();
    });
}

void RemoteFileEditorView::save()
{
    if (m_saving || m_asking || !onSave)
        return;
    catchUpWithPage([this] {
        // Checked again because the state may have changed before the answer came. With nothing to
        // save, a pending exit is forgotten, so that a later plain save does not close the view.
        if (!isChanged() || m_saving || !onSave) {
            m_exitAfterSave = false;
            return;
        }
        // Set before onSave is called: an owner that finishes within the call reaches
        // saveFinished(), which ignores results while m_saving is false.
        m_saving = true;
        // Keeps the text as sent, since typing may go on during the save.
        m_savingText = m_editedText;
        refresh();
        onSave(m_savingText);
    });
}

void RemoteFileEditorView::requestExit()
{
    if (m_saving || m_asking)
        return;
    catchUpWithPage([this] { decideExit(); });
}

void RemoteFileEditorView::decideExit()
{
    if (m_saving)
        return;
    // Without changes the view closes without a question.
    if (!isChanged()) {
        if (onClose)
            onClose();
        return;
    }
    switch (askUnsaved(this, m_fileName)) {
    case UnsavedAnswer::saveAndExit:
        // Set before save(), since the result may arrive within that call and saveFinished() reads
        // the flag.
        m_exitAfterSave = true;
        save();
        return;
    case UnsavedAnswer::discard:
        if (onClose)
            onClose();
        return;
    case UnsavedAnswer::cancel:
        return;
    }
}

// The owner has to call this once for each onSave, on failure too: until then m_saving blocks
// further saves and exits. A call with no save running is ignored.
void RemoteFileEditorView::saveFinished(bool saved)
{
    if (!m_saving)
        return;
    m_saving = false;
    // Read and cleared whatever the result, so a failed "Save & Exit" does not make the next plain
    // save close the view.
    const bool exit = std::exchange(m_exitAfterSave, false);
    // The text that was sent becomes the saved state, not the current one: if "abc" was sent and
    // "abcd" typed meanwhile, m_originalContent is "abc".
    if (saved)
        m_originalContent = m_savingText;
    refresh();
    // A failed save keeps the editor and the edits; the browser's banner says why.
    if (saved && exit && onClose)
        onClose();
}

void RemoteFileEditorView::copyAll()
{
    // The button and the shortcut both end here. The "Copied" look comes back through
    // lastCopyModeChanged, which calls refresh().
    m_clipboard->copyAll();
}

// Rebuilds the header from the current state without changing any text, so it can be called
// repeatedly. Call it after changing the edited or original text, m_saving or m_compactHeader.
void RemoteFileEditorView::refresh()
{
    const bool changed = isChanged();
    m_modified->setVisible(changed);
    m_saveButton->setEnabled(changed && !m_saving);
    // The editor's own save handler follows the button: it is empty while there is nothing to save
    // or a save is running.
    m_editor->onSave = changed && !m_saving ? std::function<void()>([this] { save(); }) : nullptr;
    // A running save wins over the compact form. "Saving…" and the short "Save" hold no double
    // blank, so KeyButton draws them as a title alone.
    m_saveButton->setText(m_saving ? u"Saving\u2026"_s : m_compactHeader ? u"Save"_s : u"Ctrl+S  Save"_s);
    m_saveButton->setStyleSheet(keyButtonStyle(changed ? u"#34C759"_s : u"rgba(128, 128, 128, 0.4)"_s));
    const bool copied = m_clipboard->lastCopyMode() == FileEditorToolbarAction::copyAll;
    m_copyButton->setText(copied ? u"Copied"_s : u"Copy All"_s);
    // The alpha of 217 out of 255 is about 0.85, matching the button's normal text colour in
    // paintCopyButton().
    m_copyButton->setIcon(Symbols::icon(copied ? u"checkmark.circle.fill"_s : u"doc.on.doc"_s,
                                        copied ? QColor(0x22, 0xC5, 0x5E) : QColor(255, 255, 255, 217)));
    m_copyFeedback->setTarget(copied ? 1.0 : 0.0);
    // Called directly too, because the button needs its style even when the target stays the same
    // and no animation step follows.
    paintCopyButton();
}

// The copy button's colours, from its normal look (0) to its "Copied" look (1).
void RemoteFileEditorView::paintCopyButton()
{
    const double t = m_copyFeedback->number();
    const auto white = [](double alpha) {
        QColor c(Qt::white);
        c.setAlphaF(alpha);
        return c;
    };
    const auto green = [](double alpha) {
        QColor c(0x22, 0xC5, 0x5E);
        c.setAlphaF(alpha);
        return c;
    };
    const auto css = [](const QColor &c) {
        // The alpha is written with three decimals and a point in every locale, 0.08 as "0.080"; a
        // decimal comma would read as another argument of rgba().
        return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    };
    // Runs on each animation step with the whole sheet rebuilt. The background, for example, goes
    // from white at 0.08 for t = 0 to green at 0.12 for t = 1.
    m_copyButton->setStyleSheet(
        u"QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 4px; padding: 3px 8px;"
        " font-size: 11px; font-weight: 500; } QToolButton:focus { border: 1px solid #64B5F6; }"_s
            .arg(css(mixColors(white(0.85), green(1), t)), css(mixColors(white(0.08), green(0.12), t)),
                 css(mixColors(white(0.18), green(0.35), t))));
}

} // namespace obre

#include "moc_RemoteFileEditorView.cpp"
