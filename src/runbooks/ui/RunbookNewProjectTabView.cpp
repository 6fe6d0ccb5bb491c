/*
 * Builds the page as a header strip over a centred form, then keeps two parts of it current by
 * emptying and refilling their rows: the language row when the runtime changes, and the buttons
 * when the name changes. Creating hands the two texts and the runtime to the creator; a failure
 * leaves the page open with its message, while a success selects the new project and then clears
 * the workbench overlay. Cancel, the tab's cross and Escape clear that same overlay without
 * creating anything. The language picker lies over the page as a child outside its layouts, so the
 * page sizes it by hand, and Escape closes it before it closes the page.
 */
#include "runbooks/ui/RunbookNewProjectTabView.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/Hairline.h"
#include "window/Navigation.h"
#include "platform/ui/Symbols.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/RunbookLanguageQuickPick.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

const QColor newRunbookErrorRed{0xF8, 0x71, 0x71};

// Frameless and transparent, so that the ground and the hairline of the box around it show
// through. The parent given here is provisional when the edit goes straight to field(), which
// moves it into that box.
QLineEdit *plainField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setFrame(false);
    edit->setFont(P::font(12));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    return edit;
}

// A strip of the page's dark ground with a hairline along its bottom edge: the header strip
// and the 24-point box a field's content sits in.
class LinedBox : public QWidget {
public:
    LinedBox(int height, QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(height);
        fillBackground(this, P::background);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        paintBottomHairline(painter, QRectF(rect()), P::line, devicePixelRatioF());
    }
};

constexpr int formWidth = 460;

// The form: 460 wide where the page has room, as narrow as the page where it has not (the
// workbench's explorer and inspector leave a small window's centre narrower than that), so
// its buttons stay whole.
class FormColumn final : public QWidget {
public:
    using QWidget::QWidget;
    // Only the width is fixed; the height still comes from the form's layout. On a 400-point page
    // the side margins leave 400 - 16 - 16 = 368 points, so the form shrinks below its hint. On a
    // wide page the maximum width holds it at 460 and the stretches on both sides take the rest.
    QSize sizeHint() const override { return {formWidth, QWidget::sizeHint().height()}; }
};

} // namespace

// The project store is dereferenced in the initializer list, before any check could run, so it
// must not be null. The workspace and navigation are first used when the page closes or creates.
RunbookNewProjectTabView::RunbookNewProjectTabView(Services services, QWidget *parent)
    : QWidget(parent), m_services(services), m_creator(*services.projects)
{
    setObjectName(QStringLiteral("RunbookNewProjectTabView"));
    fillBackground(this, P::hex(QStringLiteral("#1E1E1E")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Strip and chip share this height, so the chip reaches down to the strip's bottom hairline
    // and can hide it.
    constexpr int chipHeight = 28;
    auto *strip = new LinedBox(chipHeight, this);
    strip->setObjectName(QStringLiteral("headerStrip"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    // The chip's own ground covers the strip's line under it, as the open tab of a tab bar.
    auto *chip = new QWidget(strip);
    chip->setObjectName(QStringLiteral("tabChip"));
    chip->setFixedHeight(chipHeight);
    fillBackground(chip, P::background);
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 0, 10, 0);
    chipRow->setSpacing(5);
    chipRow->addWidget(P::symbol(QStringLiteral("plus.square"), P::actionOrange, 9, chip));
    chipRow->addWidget(P::label(QStringLiteral("New Runbook"), 11, QFont::DemiBold, P::primary, chip));
    auto *closeTab = new QToolButton(chip);
    closeTab->setObjectName(QStringLiteral("closeTab"));
    closeTab->setFixedSize(14, 14);
    closeTab->setAutoRaise(true);
    closeTab->setIcon(Symbols::icon(QStringLiteral("xmark"), P::muted));
    closeTab->setIconSize(QSize(8, 8));
    closeTab->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(closeTab, &QToolButton::clicked, this, &RunbookNewProjectTabView::close);
    chipRow->addWidget(closeTab);
    stripRow->addWidget(chip);
    stripRow->addStretch(1);
    column->addWidget(strip);

    auto *formArea = new QHBoxLayout;
    formArea->setContentsMargins(16, 0, 16, 0); // seen only where the form is narrowed
    formArea->addStretch(1);
    auto *form = new FormColumn(this);
    form->setObjectName(QStringLiteral("form"));
    form->setMaximumWidth(formWidth);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(14);
    auto *title = P::label(QStringLiteral("New Runbook"), 15, QFont::DemiBold, P::primary, form);
    title->setContentsMargins(0, 0, 0, 2);
    formColumn->addWidget(title);

    m_name = plainField(QStringLiteral("nameField"), QStringLiteral("e.g. deploy-api"), form);
    formColumn->addWidget(field(QStringLiteral("Runbook name"), m_name));

    auto *language = new BoxButton(Qt::transparent, Qt::transparent, 0, form);
    language->setObjectName(QStringLiteral("languageButton"));
    language->setCursor(Qt::PointingHandCursor);
    m_language = language;
    auto *languageRow = new QHBoxLayout(language);
    languageRow->setContentsMargins(0, 0, 0, 0);
    languageRow->setSpacing(6);
    m_languageRow = new QWidget(language);
    // Mouse events over the symbol and the labels go to the button beneath, so the whole row
    // clicks as one.
    m_languageRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layout installs itself on the row, which owns it. refreshLanguage() casts it back to
    // QHBoxLayout without a check, so it must stay of that type.
    new QHBoxLayout(m_languageRow);
    m_languageRow->layout()->setContentsMargins(0, 0, 0, 0);
    m_languageRow->layout()->setSpacing(6);
    languageRow->addWidget(m_languageRow, 1);
    connect(language, &QAbstractButton::clicked, this, &RunbookNewProjectTabView::pickLanguage);
    formColumn->addWidget(field(QStringLiteral("Language"), language));

    auto *stepRow = new QWidget(form);
    auto *stepLayout = new QHBoxLayout(stepRow);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->setSpacing(0);
    m_firstStep = plainField(QStringLiteral("firstStepField"), QStringLiteral("step1"), stepRow);
    // The name is filled in from the start; the placeholder appears only once the user clears the
    // field.
    m_firstStep->setText(RunbookNewRunbook::defaultFirstStep.toString());
    stepLayout->addWidget(m_firstStep, 1);
    m_stepExtension = P::label(QString(), 11, QFont::Normal, P::muted, stepRow);
    m_stepExtension->setObjectName(QStringLiteral("stepExtension"));
    stepLayout->addWidget(m_stepExtension);
    formColumn->addWidget(field(QStringLiteral("First step"), stepRow));

    m_errorRow = new QWidget(form);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(5);
    errorLayout->addWidget(P::symbol(QStringLiteral("exclamationmark.triangle.fill"), newRunbookErrorRed, 9, m_errorRow));
    m_error = P::label(QString(), 11, QFont::Normal, newRunbookErrorRed, m_errorRow);
    m_error->setObjectName(QStringLiteral("errorMessage"));
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error, 1);
    // A hidden row takes no room in the form; createRunbook() shows it when there is a message to
    // read.
    m_errorRow->hide();
    formColumn->addWidget(m_errorRow);

    // This container lasts as long as the form, while the buttons inside it are replaced by
    // refreshCreate().
    m_buttons = new QWidget(form);
    auto *buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 4, 0, 0);
    buttonRow->setSpacing(10);
    formColumn->addWidget(m_buttons);

    formArea->addWidget(form, 0, Qt::AlignVCenter);
    formArea->addStretch(1);
    column->addLayout(formArea, 1);

    // Return in a field calls createRunbook() directly, even while the Create button is disabled,
    // so there the creator's own answer decides.
    for (QLineEdit *edit : {m_name, m_firstStep})
        connect(edit, &QLineEdit::returnPressed, this, &RunbookNewProjectTabView::createRunbook);
    // Only the name decides whether Create is enabled, so edits to the first step need no refresh.
    connect(m_name, &QLineEdit::textChanged, this, &RunbookNewProjectTabView::refreshCreate);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut also works while the focus is in a child, which includes the open picker.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_picker)
            closePicker();
        else
            close();
    });
    // Both refreshes write into widgets made above, the step's extension label among them, so they
    // come last.
    refreshLanguage();
    refreshCreate();
}

// Wraps the content in a captioned, underlined box and returns the outer widget for the form's
// column. The box is created under the content's current parent, so the content needs one before
// the call; it is then moved into the frame.
QWidget *RunbookNewProjectTabView::field(const QString &label, QWidget *content)
{
    auto *box = new QWidget(content->parentWidget());
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *caption = P::label(label.toUpper(), 9, QFont::DemiBold, P::muted, box);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    caption->setFont(P::font(9, QFont::DemiBold, 0.5));
    column->addWidget(caption);
    auto *frame = new LinedBox(24, box);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 0, 8, 0);
    content->setParent(frame);
    row->addWidget(content);
    column->addWidget(frame);
    return box;
}

void RunbookNewProjectTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_name->setFocus();
}

// Looked up by name because each change of the runbook name replaces the button. A pointer kept
// from an earlier call dangles after the next edit.
QAbstractButton *RunbookNewProjectTabView::createButton() const
{
    return m_buttons->findChild<QAbstractButton *>(QStringLiteral("createButton"));
}

bool RunbookNewProjectTabView::canCreate() const
{
    return RunbookNewRunbook::canCreate(m_name->text());
}

void RunbookNewProjectTabView::setRuntime(RunbookRuntime runtime)
{
    m_runtime = runtime;
    refreshLanguage();
}

void RunbookNewProjectTabView::refreshLanguage()
{
    QLayout *row = m_languageRow->layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        // Taking an item out of a layout leaves its widget alive, so widget and item are deleted
        // separately. The stretch has no widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    auto *layout = static_cast<QHBoxLayout *>(row);
    layout->addWidget(P::symbol(runtimeSymbolName(m_runtime), P::hex(colorHex(m_runtime)), 10, m_languageRow));
    auto *name = P::label(displayName(m_runtime), 12, QFont::Normal, P::primary, m_languageRow);
    name->setObjectName(QStringLiteral("languageName"));
    layout->addWidget(name);
    layout->addWidget(P::label(u'.' + scriptExtension(m_runtime), 11, QFont::Normal, P::muted, m_languageRow));
    layout->addStretch(1);
    // A reminder of the editor's language shortcut; the page itself binds no key to it.
    auto *hint = P::label(QStringLiteral("Ctrl+Shift+M"), 9, QFont::DemiBold, P::muted, m_languageRow);
    hint->setObjectName(QStringLiteral("languageShortcutHint"));
    layout->addWidget(hint);
    layout->addWidget(P::symbol(QStringLiteral("chevron.right"), P::muted, 8, m_languageRow));
    // The extension is shown twice, in the language row and behind the first step's name, and both
    // are updated here so they cannot differ.
    m_stepExtension->setText(u'.' + scriptExtension(m_runtime));
}

// Rebuilds both buttons, since Create's colours are chosen when it is made. The old ones are
// deleted at once, so this must not be called from a click of either button.
void RunbookNewProjectTabView::refreshCreate()
{
    auto *row = static_cast<QHBoxLayout *>(m_buttons->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->addStretch(1);
    auto *cancel = new BoxButton(Qt::transparent, Qt::transparent, 0, m_buttons);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleText(QStringLiteral("Cancel"));
    auto *cancelRow = new QHBoxLayout(cancel);
    cancelRow->setContentsMargins(10, 4, 10, 4);
    cancelRow->addWidget(P::label(QStringLiteral("Cancel"), 11, QFont::Medium, P::secondary, cancel));
    connect(cancel, &QAbstractButton::clicked, this, &RunbookNewProjectTabView::close);
    row->addWidget(cancel);
    const bool enabled = canCreate();
    auto *create = new BoxButton(enabled ? P::actionOrange : P::background, enabled ? P::actionOrange : P::line, 3, m_buttons);
    create->setObjectName(QStringLiteral("createButton"));
    create->setAccessibleText(QStringLiteral("Create"));
    create->setEnabled(enabled);
    auto *createRow = new QHBoxLayout(create);
    createRow->setContentsMargins(12, 4, 12, 4);
    createRow->addWidget(P::label(QStringLiteral("Create"), 11, QFont::DemiBold, enabled ? Qt::white : P::muted, create));
    connect(create, &QAbstractButton::clicked, this, &RunbookNewProjectTabView::createRunbook);
    row->addWidget(create);
    row->addStretch(1);
}

void RunbookNewProjectTabView::pickLanguage()
{
    if (m_picker)
        return;
    m_picker = new RunbookLanguageQuickPick(
        m_runtime, [this](RunbookRuntime runtime) { setRuntime(runtime); }, [this] { closePicker(); }, this);
    // No layout manages the picker, so it gets the page's full rectangle here and again in
    // resizeEvent().
    m_picker->setGeometry(rect());
    m_picker->show();
    m_picker->raise();
    fadeIn(m_picker, P::overlayFade);
    m_picker->field()->setFocus();
}

void RunbookNewProjectTabView::closePicker()
{
    if (!m_picker)
        return;
    fadeOut(m_picker, P::overlayFade);
    m_picker->hide();
    // The picker's own callback can lead here, so its deletion waits for the event loop; deleting
    // it directly would destroy an object whose code is still running. Clearing the pointer now
    // makes Escape, Return and pickLanguage() treat it as closed at once.
    m_picker->deleteLater();
    m_picker = nullptr;
    m_name->setFocus();
}

void RunbookNewProjectTabView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_picker)
        m_picker->setGeometry(rect());
}

void RunbookNewProjectTabView::keyPressEvent(QKeyEvent *event)
{
    // Return is the page's default action wherever the focus stands. The text fields submit on
    // their own and still pass the key up, so it is taken here only from the page's buttons.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With the picker open, Return is left alone. The test is for any button, so Return with the
    // focus on Cancel or the language button creates the runbook too. Taking it for a text field
    // as well would submit twice.
    if (isReturn && !m_picker && qobject_cast<QAbstractButton *>(focusWidget())) {
        event->accept();
        createRunbook();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RunbookNewProjectTabView::createRunbook()
{
    auto created = m_creator.create(m_name->text(), m_firstStep->text(), m_runtime);
    if (!created) {
        // A failure may come without a message; the page then stays open and the error row stays
        // as it was.
        if (!created.error().isEmpty()) {
            m_error->setText(created.error());
            m_errorRow->show();
        }
        return;
    }
    // The project is selected before the overlay goes, so the selection is already set when the
    // page is dismissed.
    m_services.navigation->setSelectedRunbookProjectId(created->id);
    m_services.workspace->setWorkbenchOverlay(std::nullopt);
}

// Hides QWidget::close(), which is not virtual: a call through a QWidget pointer runs Qt's version
// and leaves the overlay set.
void RunbookNewProjectTabView::close()
{
    m_services.workspace->setWorkbenchOverlay(std::nullopt);
}

} // namespace obre
