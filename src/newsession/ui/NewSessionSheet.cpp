/*
 * Builds the sheet in which a session is created or edited, with every widget made in code from
 * the values held in m_form. Typing writes straight into m_form, while choices that change which
 * rows or colours show alter m_form and then call rebuild(), which throws the page away and makes
 * a new one. Since the widgets are short-lived, what must survive a rebuild lives in members, and
 * object names link an old field to its successor. Saving turns the form into a Session: problems
 * go back into the page as labels, and a good result reaches commit(), sometimes after a
 * confirmation. The Kubernetes import takes the page's place in the same layout while m_form waits
 * untouched.
 */
#include "newsession/ui/NewSessionSheet.h"

#include "activity/HistoryStore.h"
#include "core/BlankText.h"
#include "activity/ui/RecentValuesCompletion.h"

#include "kubernetes/store/KubernetesStore.h"
#include "newsession/ui/InlineKubernetesImport.h"
#include "terminal/TerminalLaunch.h"
#include "platform/ui/Motion.h"
#include "platform/ui/SheetParts.h"
#include "sessionlist/ui/WorkspaceColors.h"

#include "window/WindowModel.h"
#include "model/TunnelsStore.h"
#include "platform/ui/Symbols.h"
#include "security/EnvironmentSafeguards.h"
#include "security/ui/ConfirmBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace obre {

namespace {

using namespace workspaceColors;
// Stands in for the environment colour wherever the form's type is Local: the accent, the badge
// and the Local card.
const QString localGrey = QStringLiteral("#8E8E93");
// Serves as both the maximum size and the size hint, so the sheet asks for this size and can
// shrink below it but not grow past it.
constexpr QSize sheetSize(520, 720);

// How one session type is drawn. The texts are plain pointers to string literals and are read with
// QString::fromLatin1, so they must stay within Latin-1.
struct KindPresentation {
    SessionType type;
    const char *symbol;
    // Empty for Local, whose card buildTypeSection() skips, so the label is never drawn there.
    const char *label;
    const char *subtitle;
};

const QList<KindPresentation> &kinds()
{
    // The order here is the order of the type cards, and the first entry is the fallback of
    // presentation(). The list is static, so the references handed out from it stay valid for the
    // whole run.
    static const QList<KindPresentation> list{
        {SessionType::ssh, "terminal.fill", "SSH", "SSH Connection"},
        {SessionType::local, "applelogo", "", "Local shell session"},
        {SessionType::web, "globe", "Web", "Web Browser"},
        {SessionType::telnet, "network", "Telnet", "Telnet Connection"},
        {SessionType::rdp, "display", "RDP", "RDP Connection"},
    };
    return list;
}

// Looks the type up by a linear search. A type without an entry gets the first one, SSH, so
// callers can use the reference without a check.
const KindPresentation &presentation(SessionType type)
{
    for (const KindPresentation &kind : kinds())
        if (kind.type == type)
            return kind;
    return kinds().first();
}

// Texts for one environment: the tagline goes on its card, the other three into the box under the
// cards. They are read as Latin-1 too.
struct EnvironmentPresentation {
    const char *tagline;
    const char *symbol;
    const char *title;
    const char *text;
};

EnvironmentPresentation environmentPresentation(EnvironmentID environment)
{
    switch (environment) {
    case EnvironmentID::staging:
        return {"Visible context with moderate caution", "exclamationmark.triangle", "Medium safeguards",
                "STAGING should stay clearly visible. This environment is close enough to reality to deserve extra "
                "care."};
    case EnvironmentID::prod:
        return {"Critical systems with stronger safeguards", "lock.shield", "Critical environment",
                "PROD sessions receive stronger warnings and typed confirmation for destructive actions."};
    // DEV leaves the switch and shares the return below it, which also covers a value outside the
    // listed cases, so the function returns a filled struct on every path.
    case EnvironmentID::dev:
        break;
    }
    return {"Safe default for quick iteration", "checkmark.shield", "Fast workflow",
            "DEV is the default environment. Minimal friction, minimal safeguards."};
}

using sheetParts::alpha;
using sheetParts::symbol;
using sheetParts::text;

QLabel *caption(const QString &value)
{
    return text(value, 10, muted, QFont::Bold);
}

// The base look of the line edits made by field(). The %4 colour applies to a disabled field only;
// a read-only field keeps the normal one.
QString fieldStyle()
{
    return QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; "
                          "padding: 10px; font-size: 13px; } QLineEdit:disabled { color: %4; }")
        .arg(primary, surface, border, secondary);
}

// The host, address and user-name fields offer the recent values, in that field's own grey.
void offerRecentValues(QLineEdit *field, HistoryStore::Category category, HistoryStore &store)
{
    // The rule is appended, not set: it comes later with the same selector, so its colour wins
    // while the border and padding of the earlier rule stay. Call this after the field has its
    // base style, as a later setStyleSheet() would drop the grey.
    field->setStyleSheet(field->styleSheet() + QStringLiteral(" QLineEdit { color: rgb(230, 230, 230); }"));
    RecentValuesCompletion::attach(field, category, store);
}

// Makes an unfilled combo box without a parent; the layout it is added to takes it over. The
// object name lets rebuild() put the focus back on its successor.
QComboBox *picker(const QString &objectName)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 6px; padding: 5px 8px; }"
                                        "QComboBox QAbstractItemView { color: %1; background: %2; }")
                             .arg(primary, surface, border));
    return combo;
}

// Makes a line edit that starts with the form's value and reports each edit through onEdit. The
// object name must be the same on every rebuild and unique on the page, as focus and cursor are
// carried over by it.
QLineEdit *field(const QString &objectName, const QString &placeholder, const QString &value,
                 std::function<void(const QString &)> onEdit)
{
    auto *edit = new QLineEdit(value);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    edit->setStyleSheet(fieldStyle());
    // textEdited fires for the user's typing but not for setText(), so filling a field from code
    // doesn't write back into the form. The field is also the connection's context, so the
    // callback goes when the field does.
    QObject::connect(edit, &QLineEdit::textEdited, edit, std::move(onEdit));
    return edit;
}

// Wraps a layout in a bordered frame, which takes ownership of the layout and its widgets. The
// style uses the #box selector so that the border isn't inherited by the labels and fields inside.
QWidget *box(QLayout *content, const QString &borderColor, int radius = 8)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("box"));
    // The first arg() call fills %1 and %2 together; the radius, an int, then goes into the lowest
    // place left, %3.
    frame->setStyleSheet(QStringLiteral("QFrame#box { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(surface, borderColor)
                             .arg(radius));
    frame->setLayout(content);
    return frame;
}

// Stacks widgets from top to bottom. Null entries are skipped, which lets callers list an optional
// row, such as errorLabel() or the tunnel hint, without testing it first.
QWidget *column(const QList<QWidget *> &widgets, int spacing)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : widgets)
        if (child)
            layout->addWidget(child);
    return widget;
}

// Needs a widget that already has a layout, as those from column() do. It sets all four margins,
// so any left, right or bottom margin is reset to 0.
QWidget *padTop(QWidget *widget, int top)
{
    widget->layout()->setContentsMargins(0, top, 0, 0);
    return widget;
}

// A hint row with an icon beside a wrapped text. The heading is fixed to "Authentication", so the
// row suits only notes on how a session signs in.
QWidget *note(const QString &symbolName, const QString &body)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto *icon = symbol(symbolName, muted, 11);
    icon->setFixedWidth(14);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *title = text(QStringLiteral("Authentication"), 11, alpha(primary, 0.85), QFont::DemiBold);
    auto *bodyLabel = text(body, 10, secondary);
    bodyLabel->setWordWrap(true);
    row->addWidget(column({title, bodyLabel}, 2), 1);
    auto *widget = new QWidget;
    widget->setLayout(row);
    return widget;
}

// Moves a card's look between rest (0) and hover (1) as the pointer enters and leaves it,
// ease-in-out over 0.12 s; `apply` draws the card at a point between the two.
class HoverFade : public QObject {
public:
    // The card is the parent, so callers can create this with new and keep no pointer: it is
    // deleted with its card. `apply` is called long after the creating function has returned, so
    // it must capture by value.
    HoverFade(QWidget *card, std::function<void(double)> apply)
        : QObject(card)
        , m_apply(std::move(apply))
        , m_value(Motion::easeInOut(0.12), this)
    {
        // Set before the connection is made, so the jump itself draws nothing; the m_apply(0.0)
        // call at the end draws the resting look once.
        m_value.jumpTo(0.0);
        connect(&m_value, &MotionValue::changed, this, [this] { m_apply(m_value.number()); });
        card->installEventFilter(this);
        m_apply(0.0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Enter and Leave are watched, not consumed: the base class returns false, so the card
        // still receives every event.
        if (event->type() == QEvent::Enter)
            m_value.setTarget(1.0);
        else if (event->type() == QEvent::Leave)
            m_value.setTarget(0.0);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(double)> m_apply;
    MotionValue m_value;
};

// Gives a blend as style sheet text, with the alpha as a fraction of three decimals. Half-way
// between two colours, for example, t is 0.5.
QString mixed(const QColor &from, const QColor &to, double t)
{
    const QColor c = mixColors(from, to, t);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Takes the opacity apart from the hex text: with hex #8E8E93 and 0.55 the red, green and blue
// stay and only the alpha changes.
QColor withAlpha(const QString &hex, double opacity)
{
    QColor c(hex);
    c.setAlphaF(opacity);
    return c;
}

} // namespace

// The form is seeded from the member m_editing, not from the parameter, which has been moved from
// by then, so m_editing has to be initialised before m_form. An environment proposed through the
// navigation is asked for only when a new session is made; an edited session keeps its own.
NewSessionSheet::NewSessionSheet(WindowModel &appState, std::optional<Session> editing, std::function<void()> onClose,
                                 TunnelsStore &tunnels, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_tunnels(tunnels)
    , m_recentValues(*appState.services().recentValues)
    , m_editing(std::move(editing))
    , m_onClose(std::move(onClose))
    , m_form(SessionForm::seeded(m_editing))
{
    setObjectName(QStringLiteral("NewSessionSheet"));
    if (!m_editing)
        if (const std::optional<NewSessionInEnvironment> proposed = appState.navigation().take<NewSessionInEnvironment>())
            m_form.chooseEnvironment(proposed->environment);
    // The sheet's own size where the window has room, smaller (its form scrolls) where not.
    setMaximumSize(sheetSize);
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#NewSessionSheet { background: %1; }").arg(surface));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Comes last because it needs the layout and the seeded form, including an environment chosen
    // above.
    rebuild();
}

// Takes the tunnels from the window's services. Both this store and recentValues are dereferenced
// without a check, so the services must hold them before a sheet is made.
NewSessionSheet::NewSessionSheet(WindowModel &appState, std::optional<Session> editing, std::function<void()> onClose,
                                 QWidget *parent)
    : NewSessionSheet(appState, std::move(editing), std::move(onClose), *appState.services().tunnelsStore, parent)
{
}

QSize NewSessionSheet::sizeHint() const
{
    return sheetSize;
}

// The colour of the header line, the selected type card and the connect button. It is worked out
// from the form on each call, so a change of environment shows after the next rebuild().
QString NewSessionSheet::accentColorHex() const
{
    return m_form.type == SessionType::local ? localGrey : environmentColorHex(m_form.environment);
}

// Replaces the whole page by one built from the current members. It is often called from a click
// on a widget of the old page, so that page is only hidden and marked for later deletion; deleting
// it here would destroy the sender inside its own signal. Pointers to old widgets shouldn't be
// used for new ones after this call.
void NewSessionSheet::rebuild()
{
    // The rows change in place (the eye, the tunnel picker): the new form opens where the old
    // one was scrolled to, not at its top.
    const auto *oldScroll = m_page ? m_page->findChild<QScrollArea *>(QStringLiteral("formScroll")) : nullptr;
    const int scrolled = oldScroll ? oldScroll->verticalScrollBar()->value() : 0;
    // So does the focus: the field being typed in (the eye beside it was clicked, a tunnel
    // chosen) is in focus again in the new form, its cursor where it was.
    const QWidget *focused = window()->focusWidget();
    QString focusName;
    // Stays -1 when the focused widget isn't a line edit; focusAfterShown() then sets the focus
    // and leaves the cursor alone.
    int cursor = -1;
    // Only a named widget inside the old page can be found again, as the name is the one thing
    // both pages share. Focus elsewhere in the window is left where it is.
    if (focused && m_page && m_page->isAncestorOf(focused) && !focused->objectName().isEmpty()) {
        focusName = focused->objectName();
        if (const auto *edit = qobject_cast<const QLineEdit *>(focused))
            cursor = edit->cursorPosition();
    }
    // takeAt() hands the layout item to the caller, hence the delete, but the widget in it is a
    // separate object. Hiding it at once keeps the old page out of sight until the event loop
    // deletes it, and revealFirstProblem() relies on that to tell the two pages apart.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The import pane replaces header, form and footer together, so nothing below applies and the
    // saved scroll and focus are dropped.
    if (m_isKubernetesMode) {
        m_page = buildKubernetesPane();
        m_layout->addWidget(m_page);
        return;
    }
    const auto divider = [] {
        auto *line = new QFrame;
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(alpha(border, 0.5)));
        return line;
    };
    m_page = new QWidget;
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildHeader());
    page->addWidget(divider());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("form"));
    content->setStyleSheet(QStringLiteral("QWidget#form { background: %1; }").arg(surface));
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(24);
    const bool isLocal = m_form.type == SessionType::local;
    // A Local form gets a plain card in place of the environment cards and no type cards at all,
    // so its type can't be changed here.
    form->addWidget(isLocal ? buildLocalCard() : buildEnvironmentSection());
    if (!isLocal)
        form->addWidget(buildTypeSection());
    form->addWidget(buildConnectionSection());
    form->addWidget(buildSubgroupSection());
    form->addWidget(buildNotesSection());
    // Takes up the spare height, so that the rows keep together at the top when the form is
    // shorter than the sheet.
    form->addStretch();
    auto *scroll = new QScrollArea;
    // rebuild() and revealFirstProblem() both look the scroll area up by this name.
    scroll->setObjectName(QStringLiteral("formScroll"));
    // The content follows the width of the view, so wrapped texts break to fit it; only the height
    // can overflow and scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }").arg(surface));
    scroll->setWidget(content);
    page->addWidget(scroll, 1);
    if (scrolled > 0) {
        // The range grows as the new rows are laid out on the loop's next turns; any other
        // scrolling (the user's, or a problem being brought into view) ends the restore.
        QScrollBar *bar = scroll->verticalScrollBar();
        // The handler has to disconnect itself, but its handle exists only once connect() has
        // returned. The shared pointer is captured first and filled afterwards. Traced with
        // scrolled = 300: a range up to 180 sets the bar to 180 and waits; a later range up to 500
        // sets 300 and ends the restore.
        auto restore = std::make_shared<QMetaObject::Connection>();
        *restore = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scrolled, restore](int, int max) {
            bar->setValue(std::min(scrolled, max));
            if (max >= scrolled)
                disconnect(*restore);
        });
        // The restore's own setValue() lands here too, and is recognised by its value: with 300
        // wanted and a maximum of 180, 180 is expected and passes, while 50 means that something
        // else scrolled. Disconnecting a connection that has already ended does nothing.
        connect(bar, &QScrollBar::valueChanged, bar, [bar, scrolled, restore](int value) {
            if (value != std::min(scrolled, bar->maximum()))
                disconnect(*restore);
        });
    }

    page->addWidget(divider());
    page->addWidget(buildFooter());
    m_layout->addWidget(m_page);
    // Searched in m_page and not in the whole sheet, where the old page still is and holds a
    // widget of the same name. If the new form has no such field, for instance the user name after
    // a change to Web, the focus isn't moved.
    if (QWidget *again = focusName.isEmpty() ? nullptr : m_page->findChild<QWidget *>(focusName))
        focusAfterShown(again, cursor);
}

// Sets the focus on a widget just built, and its cursor if `cursor` isn't negative. The widget is
// the timer's context, so if another rebuild deletes it first the call is dropped.
void NewSessionSheet::focusAfterShown(QWidget *widget, int cursor)
{
    // The new form is shown on the loop's next turn; a hidden widget takes no focus.
    QTimer::singleShot(0, widget, [widget, cursor] {
        widget->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && cursor >= 0)
            edit->setCursorPosition(cursor);
    });
}

// The order matters: fadeOut() needs the old page while it is still visible, and rebuild() hides
// it. The new page is then stacked on top as the youngest child, so the fading picture is raised
// above it. On the first build there is no page and nothing fades.
void NewSessionSheet::setKubernetesMode(bool on)
{
    // The import fades in over the form and out again; the form comes back with everything
    // typed.
    QWidget *picture = m_page ? fadeOut(m_page, Motion::easeInOut(0.2), this) : nullptr;
    m_isKubernetesMode = on;
    rebuild();
    if (picture)
        picture->raise();
}

// Shows type, title and badge as they are in m_form, so a change of type or environment reaches
// the header through rebuild().
QWidget *NewSessionSheet::buildHeader()
{
    const QString accent = accentColorHex();
    const KindPresentation &kind = presentation(m_form.type);
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("QWidget#header { border-bottom: 1px solid %1; }").arg(alpha(accent, 0.7)));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);

    auto *tile = symbol(QString::fromLatin1(kind.symbol), accent, 14);
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(surface));
    row->addWidget(tile);

    // Local is tested before m_editing, so an edited Local session reads "Edit Local Terminal" and
    // not "Edit Session".
    const QString title = m_form.type == SessionType::local ? QStringLiteral("Edit Local Terminal")
        : m_editing                                         ? QStringLiteral("Edit Session")
                                                            : QStringLiteral("New Session");
    auto *titleLabel = text(title, 14, primary, QFont::Bold);
    titleLabel->setObjectName(QStringLiteral("headerTitle"));
    auto *subtitle = text(QString::fromLatin1(kind.subtitle), 11, secondary);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    row->addWidget(column({titleLabel, subtitle}, 2));
    row->addStretch();

    const QString badgeColor = m_form.type == SessionType::local ? localGrey : accent;
    auto *badge = text(m_form.type == SessionType::local ? QStringLiteral("LOCAL") : displayName(m_form.environment),
                       10, badgeColor, QFont::Bold);
    badge->setObjectName(QStringLiteral("badge"));
    // A capsule: as tall as its text, padding and outline (not the row), rounded by half of that.
    const QString badgeStyle = QStringLiteral("color: %1; background: %2; border: 1px solid %3; "
                                              "padding: 5px 8px;")
                                   .arg(badgeColor, alpha(badgeColor, 0.12), alpha(badgeColor, 0.45));
    // The height depends on the padding and border in the style, so the badge is styled and
    // polished before it is measured, then styled again with the radius. Dividing by 2.0 keeps the
    // half: a height of 23 gives 11.5px.
    badge->setStyleSheet(badgeStyle);
    badge->ensurePolished();
    const int badgeHeight = badge->sizeHint().height();
    badge->setStyleSheet(badgeStyle + QStringLiteral(" border-radius: %1px;").arg(badgeHeight / 2.0));
    badge->setFixedHeight(badgeHeight);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *closeButton = new QToolButton;
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setIcon(Symbols::icon(QStringLiteral("xmark"), QColor(secondary)));
    closeButton->setAutoRaise(true);
    closeButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    connect(closeButton, &QToolButton::clicked, this, &NewSessionSheet::closeSheet);
    row->addWidget(closeButton);
    return header;
}

// Builds one card for each environment and, under them, a box that explains the chosen one.
// Choosing goes through m_form and rebuild(), so no card has to be deselected by hand.
QWidget *NewSessionSheet::buildEnvironmentSection()
{
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    for (EnvironmentID environment : allEnvironments) {
        const QString color = environmentColorHex(environment);
        const bool selected = environment == m_form.environment;
        auto *card = new sheetParts::CardButton;
        card->setObjectName(QStringLiteral("environment.") + toRaw(environment));
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(74);
        const QString cardStyle =
            QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 10px; }");
        // The selected card has a fixed look with a thicker border and no hover. The others start
        // with the plain surface and a 1px border, and move towards a 0.06 fill and a 0.55 border
        // of their own colour under the pointer.
        if (selected)
            card->setStyleSheet(cardStyle.arg(alpha(color, 0.10), QStringLiteral("1.5"), color));
        else
            new HoverFade(card, [card, cardStyle, color](double t) {
                card->setStyleSheet(cardStyle.arg(mixed(QColor(surface), withAlpha(color, 0.06), t),
                                                  QStringLiteral("1"),
                                                  mixed(QColor(border), withAlpha(color, 0.55), t)));
            });
        auto *content = new QVBoxLayout(card);
        content->setContentsMargins(12, 12, 12, 12);
        content->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        auto *dot = new QLabel;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px; border: none;").arg(color));
        head->addWidget(dot);
        head->addWidget(text(displayName(environment), 12, primary, QFont::Bold));
        head->addStretch();
        content->addLayout(head);
        auto *tagline = text(QString::fromLatin1(environmentPresentation(environment).tagline), 11, secondary);
        tagline->setWordWrap(true);
        content->addWidget(tagline);
        content->addStretch();
        // The labels lie on top of the button and would take the pointer from it; with this a
        // click on the text still presses the card. The loop must run after the last label has
        // been added.
        for (QLabel *label : card->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(card, &QPushButton::clicked, this, [this, environment] {
            // A click on the selected card still clears the subgroup choice, but keeps the colour.
            if (environment == m_form.environment) {
                // chooseEnvironment() may set the colour as well, so it is remembered before the
                // call and put back after it.
                const QString color = m_form.colorHex;
                m_form.chooseEnvironment(environment);
                m_form.colorHex = color;
            } else {
                m_form.chooseEnvironment(environment);
            }
            // The accent, the badge, the explanation and the list of subgroups can all depend on
            // the environment, so the entire page is made again.
            rebuild();
        });
        cards->addWidget(card, 1);
    }
    const EnvironmentPresentation explained = environmentPresentation(m_form.environment);
    const QString color = environmentColorHex(m_form.environment);
    auto *explanation = new QHBoxLayout;
    explanation->setContentsMargins(10, 10, 10, 10);
    explanation->setSpacing(10);
    auto *icon = symbol(QString::fromLatin1(explained.symbol), color, 14);
    icon->setFixedWidth(18);
    explanation->addWidget(icon, 0, Qt::AlignTop);
    auto *body = text(QString::fromLatin1(explained.text), 11, secondary);
    body->setWordWrap(true);
    explanation->addWidget(column({text(QString::fromLatin1(explained.title), 12, primary, QFont::DemiBold), body}, 3),
                           1);
    auto *cardsWidget = new QWidget;
    cardsWidget->setLayout(cards);
    cards->setContentsMargins(0, 0, 0, 0);
    auto *explanationBox = box(explanation, alpha(color, 0.4));
    explanationBox->setObjectName(QStringLiteral("box"));
    return column({caption(QStringLiteral("ENVIRONMENT")), cardsWidget, explanationBox}, 12);
}

// Takes the place of the environment section for a Local form. Nothing here can be clicked or
// changes m_form.
QWidget *NewSessionSheet::buildLocalCard()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto *icon = symbol(QStringLiteral("desktopcomputer"), localGrey, 14);
    icon->setFixedWidth(18);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *body = text(QStringLiteral("Local terminal sessions run on this computer. No PROD/STAGING safeguards apply."),
                      11, secondary);
    body->setWordWrap(true);
    row->addWidget(column({text(QStringLiteral("LOCAL"), 12, localGrey, QFont::Bold), body}, 3), 1);
    return box(row, alpha(localGrey, 0.4));
}

// Builds the cards for the connection types, with Kubernetes as an extra one that opens the import
// instead of choosing a type.
QWidget *NewSessionSheet::buildTypeSection()
{
    auto *cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    const QString accent = accentColorHex();
    // `icon` draws the card's symbol in a colour, or in its own colours when it ignores it.
    const auto card = [&](const QString &objectName, const std::function<QPixmap(const QColor &)> &icon,
                          const QString &label, bool selected) {
        // The card lambda captures by reference and is used only while this function runs. What
        // outlives it, the hover drawing below, copies what it needs.
        auto *button = new sheetParts::CardButton;
        button->setObjectName(objectName);
        button->setCursor(Qt::PointingHandCursor);
        const QString cardStyle =
            QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }");
        auto *content = new QVBoxLayout(button);
        content->setContentsMargins(4, 12, 4, 12);
        content->setSpacing(6);
        auto *iconLabel = new QLabel;
        iconLabel->setObjectName(QStringLiteral("cardIcon"));
        iconLabel->setAlignment(Qt::AlignCenter);
        iconLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        auto *textLabel = text(label, 11, selected ? accent : muted, QFont::DemiBold);
        textLabel->setObjectName(QStringLiteral("cardLabel"));
        textLabel->setAlignment(Qt::AlignCenter);
        content->addWidget(iconLabel);
        content->addWidget(textLabel);
        for (QLabel *child : button->findChildren<QLabel *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setMinimumHeight(66);
        // A selected card is drawn once in the accent colour. Any other leaves its icon and label
        // colours to HoverFade, whose constructor draws the resting look at once, so the icon is
        // never left empty.
        if (selected) {
            button->setStyleSheet(cardStyle.arg(surface, accent));
            iconLabel->setPixmap(icon(QColor(accent)));
        } else {
            // Copies the icon function, the style and the widget pointers, since it runs whenever
            // the pointer enters or leaves. The widgets belong to the button, as does the
            // HoverFade, so the pointers last as long as the fade does.
            new HoverFade(button, [=](double t) {
                button->setStyleSheet(cardStyle.arg(mixed(Qt::transparent, withAlpha(surface, 0.55), t),
                                                    mixed(QColor(border), QColor(secondary), t)));
                const QColor content = mixColors(QColor(muted), QColor(primary), t);
                textLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                             .arg(content.name()));
                iconLabel->setPixmap(icon(content));
            });
        }
        cards->addWidget(button, 1);
        return button;
    };
    for (const KindPresentation &kind : kinds()) {
        // Local isn't offered as a choice: no session is turned into a Local one from here.
        if (kind.type == SessionType::local)
            continue;
        const bool selected = kind.type == m_form.type;
        auto *button = card(
            QStringLiteral("kind.") + toRaw(kind.type).toLower(),
            [name = QString::fromLatin1(kind.symbol)](const QColor &color) {
                return Symbols::icon(name, color).pixmap(18, 18);
            },
            QString::fromLatin1(kind.label), selected);
        connect(button, &QPushButton::clicked, this, [this, type = kind.type] {
            m_form.chooseType(type);
            // The messages belong to the fields of the former type and might have no row in the
            // new one; a missing user name, for instance, means nothing on the Web form.
            m_problems.clear();
            rebuild();
        });
    }
    // The import adds clusters and has nothing to do with an existing session, so the card is
    // missing when one is edited. It is passed as not selected because choosing it leaves the
    // form.
    if (!m_editing) {
        // Rendered for the sheet's pixel ratio. The logo has its own colours, so the lambda
        // ignores the one it is given and hovering changes only the border, fill and label.
        const QPixmap logo = Symbols::kubernetesLogo(22, devicePixelRatioF());
        auto *kube = card(QStringLiteral("kubernetes"), [logo](const QColor &) { return logo; },
                          QStringLiteral("Kubernetes"), false);
        connect(kube, &QPushButton::clicked, this, [this] { setKubernetesMode(true); });
    }
    auto *cardsWidget = new QWidget;
    cardsWidget->setLayout(cards);
    return column({caption(QStringLiteral("CONNECTION TYPE")), cardsWidget}, 8);
}

// Returns null when the field has no problem, which column() accepts as "no row". The "error."
// prefix is what revealFirstProblem() searches for, so a new label needs it as well. Any field
// other than host and user name is named as the port.
QWidget *NewSessionSheet::errorLabel(SessionFormField which)
{
    if (!m_problems.contains(which))
        return nullptr;
    auto *label = text(m_problems.value(which), 10, QStringLiteral("#F87171"));
    label->setObjectName(QStringLiteral("error.")
                         + (which == SessionFormField::host           ? QStringLiteral("host")
                                : which == SessionFormField::username ? QStringLiteral("username")
                                                                      : QStringLiteral("port")));
    label->setWordWrap(true);
    return label;
}

// Collects the rows for the current type and returns as soon as that type has all of its own:
// Local first, then Web, then Telnet. Code placed after those returns therefore affects only SSH
// and RDP, the two that reach the Vault row at the end.
QWidget *NewSessionSheet::buildConnectionSection()
{
    QList<QWidget *> rows{caption(QStringLiteral("CONNECTION"))};
    const SessionType type = m_form.type;
    if (type == SessionType::local) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        row->addWidget(symbol(QStringLiteral("applelogo"), muted, 14));
        // The shell a local terminal runs: a $SHELL that names no program is not what starts.
        const QString shell = TerminalLaunch::localShellProgram(QProcessEnvironment::systemEnvironment());
        row->addWidget(column({text(QStringLiteral("My Computer"), 13, primary, QFont::Medium),
                               text(QStringLiteral("Local terminal on this device · ") + shell, 11, secondary)},
                              2),
                       1);
        rows << box(row, border, 6);
        return column(rows, 12);
    }

    auto *name = field(QStringLiteral("name"), QStringLiteral("Display Name"), m_form.name,
                       [this](const QString &value) { m_form.name = value; });
    rows << name;
    // Return in the last field of a form does the same as the Save & Connect button.
    const auto saveAndConnect = [this] { save(true); };
    // A web address is kept in the same form value as a host name, and under the same object name,
    // so it survives a change of type and the host message applies to it.
    if (type == SessionType::web) {
        auto *address = field(QStringLiteral("host"), QStringLiteral("https://grafana.example.com"), m_form.host,
                              [this](const QString &value) { m_form.host = value; });
        offerRecentValues(address, HistoryStore::Category::hosts, m_recentValues);
        connect(name, &QLineEdit::returnPressed, address, [address] { address->setFocus(); });
        connect(address, &QLineEdit::returnPressed, this, saveAndConnect);
        rows << address << errorLabel(SessionFormField::host);
        return column(rows, 12);
    }

    auto *host = field(QStringLiteral("host"), QStringLiteral("Hostname / IP"), m_form.host,
                       [this](const QString &value) { m_form.host = value; });
    offerRecentValues(host, HistoryStore::Category::hosts, m_recentValues);
    auto *port = field(QStringLiteral("port"), QStringLiteral("Port"), m_form.port,
                       [this](const QString &value) { m_form.setPort(value); });
    port->setFixedWidth(80);
    if (type != SessionType::rdp) {
        // SSH and Telnet keep the port the kind chose; read-only rather than disabled so that
        // Return still walks the focus through it to the user name.
        port->setReadOnly(true);
        auto *dimmed = new QGraphicsOpacityEffect(port);
        dimmed->setOpacity(0.6);
        port->setGraphicsEffect(dimmed);
    }
    auto *hostRow = new QWidget;
    auto *hostLayout = new QHBoxLayout(hostRow);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(host, 1);
    hostLayout->addWidget(port);
    // Host and port share one row, so their messages both go below it, the host's first. Without a
    // problem both are null and take no space.
    rows << hostRow << errorLabel(SessionFormField::host) << errorLabel(SessionFormField::port);

    auto *user = field(QStringLiteral("username"),
                       type == SessionType::telnet ? QStringLiteral("Username (optional)") : QStringLiteral("Username"),
                       m_form.username, [this](const QString &value) { m_form.username = value; });
    offerRecentValues(user, HistoryStore::Category::usernames, m_recentValues);
    rows << user << errorLabel(SessionFormField::username);
    // Return walks through the fields in the order in which they are shown: name, host, port, user
    // name. Each target is also the connection's context, so the link ends with the field it would
    // focus.
    connect(name, &QLineEdit::returnPressed, host, [host] { host->setFocus(); });
    connect(host, &QLineEdit::returnPressed, port, [port] { port->setFocus(); });
    connect(port, &QLineEdit::returnPressed, user, [user] { user->setFocus(); });
    // RDP has one more field after the user name, so there it is the domain field that saves on
    // Return.
    if (type != SessionType::rdp)
        connect(user, &QLineEdit::returnPressed, this, saveAndConnect);
    if (type == SessionType::telnet)
        return column(rows, 12);

    if (type == SessionType::rdp) {
        auto *domain = field(QStringLiteral("domain"), QStringLiteral("Domain (optional)"), m_form.domain,
                             [this](const QString &value) { m_form.domain = value; });
        connect(domain, &QLineEdit::returnPressed, this, saveAndConnect);
        rows << domain;
        // The qualified name is needed: the local variable is already in scope in its own
        // initialiser and hides the function of the same name.
        auto *picker = obre::picker(QStringLiteral("tunnel"));
        // Added without item data on purpose: the missing value is what the handler below reads as
        // "no tunnel".
        picker->addItem(QStringLiteral("Direct — no tunnel"));
        for (const TunnelConfig &tunnel : m_tunnels.tunnels()) {
            const QString label = tunnel.label.isEmpty() ? QStringLiteral("Tunnel") : tunnel.label;
            picker->addItem(label + QStringLiteral("  ·  :") + tunnel.localPort, tunnel.id);
            // The entry just added is the last one, so its index is count() - 1. The second
            // tunnel, for example, makes three entries with "Direct" and gets index 2.
            if (m_form.tunnelId == tunnel.id)
                picker->setCurrentIndex(picker->count() - 1);
        }
        // A tunnel that is no longer saved matches no entry; showing "Direct" would hide that.
        if (m_form.tunnelId && picker->findData(*m_form.tunnelId) < 0)
            picker->setCurrentIndex(-1);
        // activated fires when the user picks an entry, not on setCurrentIndex(), so the selection
        // made above doesn't start a rebuild. The rebuild is needed because the hint under the
        // picker comes and goes with the choice.
        connect(picker, &QComboBox::activated, this, [this, picker](int index) {
            const QVariant id = picker->itemData(index);
            m_form.tunnelId = id.isValid() ? std::optional(id.toUuid()) : std::nullopt;
            rebuild();
        });
        QLabel *hint = nullptr;
        if (m_form.tunnelId) {
            hint = text(QStringLiteral("RDP connects through this tunnel (127.0.0.1:localPort). Start the tunnel "
                                       "before connecting."),
                        10, secondary);
            hint->setWordWrap(true);
        }
        rows << padTop(column({caption(QStringLiteral("CONNECT VIA TUNNEL (OPTIONAL)")), picker, hint}, 4), 2);
        rows << note(QStringLiteral("lock.fill"),
                     QStringLiteral("You'll enter the RDP password when you connect. OBRE does not store RDP "
                                    "passwords. Certificates are verified securely and are not auto-trusted."));
    } else {
        rows << note(QStringLiteral("key.fill"),
                     QStringLiteral("OBRE uses your SSH keys (ssh-agent / ~/.ssh/config). If a password is required, "
                                    "you'll be prompted in the terminal at connection time. Passwords are never "
                                    "stored."));
    }

    // The field and its eye share one box, which draws the border, so the field itself has none.
    auto *secretRow = new QHBoxLayout;
    secretRow->setContentsMargins(10, 10, 10, 10);
    secretRow->setSpacing(6);
    auto *secret = new QLineEdit(m_form.secretRef);
    secret->setObjectName(QStringLiteral("secretRef"));
    secret->setPlaceholderText(QStringLiteral("Vault secret (optional) — e.g. prod/win-admin#password"));
    // The reveal state is a member and not a property of the field, so it survives the rebuilds
    // that other rows cause.
    secret->setEchoMode(m_revealSecret ? QLineEdit::Normal : QLineEdit::Password);
    secret->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none; font-size: 13px;").arg(primary));
    connect(secret, &QLineEdit::textEdited, this, [this](const QString &value) { m_form.secretRef = value; });
    auto *reveal = new QToolButton;
    reveal->setObjectName(QStringLiteral("revealSecret"));
    reveal->setAutoRaise(true);
    reveal->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    reveal->setIcon(Symbols::icon(m_revealSecret ? QStringLiteral("eye.slash") : QStringLiteral("eye"), QColor(muted)));
    reveal->setIconSize(QSize(12, 12));
    reveal->setToolTip(m_revealSecret ? QStringLiteral("Hide secret") : QStringLiteral("Reveal secret"));
    connect(reveal, &QToolButton::clicked, this, [this, secret] {
        // The eye belongs to its field: the field is in focus after it, its cursor where it was
        // (a click hands the focus to the scroll area around the eye).
        const int cursor = secret->cursorPosition();
        // The new echo mode shows only once rebuild() has made a new field. `secret` is then the
        // hidden old one, which is why its cursor is read before and the new field is looked up
        // through m_page.
        m_revealSecret = !m_revealSecret;
        rebuild();
        if (auto *again = m_page->findChild<QLineEdit *>(QStringLiteral("secretRef")))
            focusAfterShown(again, cursor);
    });
    secretRow->addWidget(secret, 1);
    secretRow->addWidget(reveal);
    auto *vaultCaption = new QHBoxLayout;
    vaultCaption->setSpacing(4);
    vaultCaption->addWidget(symbol(QStringLiteral("lock.rectangle.stack"), muted, 9), 0, Qt::AlignVCenter);
    auto *vaultText = text(QStringLiteral("KV v2 path#field. Password fetched from Vault at connect. Configure Vault "
                                          "in Settings ▸ Security."),
                           10, muted);
    vaultText->setWordWrap(true);
    vaultCaption->addWidget(vaultText, 1);
    auto *vaultCaptionWidget = new QWidget;
    vaultCaptionWidget->setObjectName(QStringLiteral("vaultCaption"));
    vaultCaptionWidget->setLayout(vaultCaption);
    vaultCaption->setContentsMargins(0, 0, 0, 0);
    rows << padTop(column({box(secretRow, border, 6), vaultCaptionWidget}, 4), 2);
    return column(rows, 12);
}

// Shows either a list of the known subgroups or a text field for a new one. With no known subgroup
// there is nothing to list, so the text field appears even though isAddingNewSubgroup is false.
QWidget *NewSessionSheet::buildSubgroupSection()
{
    const QStringList names = m_appState.inventory().subgroups(subgroupSourceGroup(m_form, m_editing));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto *folder = symbol(QStringLiteral("folder"), muted, 12);
    folder->setFixedWidth(20);
    folder->setAlignment(Qt::AlignCenter);
    row->addWidget(folder);
    if (!m_form.isAddingNewSubgroup && !names.isEmpty()) {
        auto *picker = obre::picker(QStringLiteral("subgroup"));
        // "None" carries an empty string, so an empty selectedSubgroup stands for no subgroup and
        // the handler needs no special case.
        picker->addItem(QStringLiteral("None"), QString());
        for (const QString &name : names)
            picker->addItem(name, name);
        // findData() gives -1 for a value that isn't in the list, and max() turns that into 0, the
        // "None" entry.
        picker->setCurrentIndex(std::max(0, picker->findData(m_form.selectedSubgroup)));
        connect(picker, &QComboBox::activated, this,
                [this, picker](int index) { m_form.selectedSubgroup = picker->itemData(index).toString(); });
        row->addWidget(picker, 1);
        auto *add = new QToolButton;
        add->setObjectName(QStringLiteral("addSubgroup"));
        add->setAutoRaise(true);
        add->setIcon(Symbols::icon(QStringLiteral("plus"), QColor(secondary)));
        connect(add, &QToolButton::clicked, this, [this] {
            // Set before rebuild(), which reads it to choose between list and text field. The text
            // is cleared so that the new field opens empty.
            m_form.isAddingNewSubgroup = true;
            m_form.newSubgroupText.clear();
            rebuild();
            // The name is what the user adds next.
            if (auto *name = m_page->findChild<QLineEdit *>(QStringLiteral("newSubgroup")))
                focusAfterShown(name, -1);
        });
        row->addWidget(add);
    } else {
        auto *name = new QLineEdit(m_form.newSubgroupText);
        name->setObjectName(QStringLiteral("newSubgroup"));
        name->setPlaceholderText(QStringLiteral("New Subgroup Name"));
        name->setStyleSheet(
            QStringLiteral("color: %1; background: transparent; border: none; font-size: 13px;").arg(primary));
        connect(name, &QLineEdit::textEdited, this, [this](const QString &value) { m_form.newSubgroupText = value; });
        row->addWidget(name, 1);
        // The way back exists only if there is a list to go back to.
        if (!names.isEmpty()) {
            auto *back = new QToolButton;
            back->setObjectName(QStringLiteral("leaveNewSubgroup"));
            back->setAutoRaise(true);
            back->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), QColor(secondary)));
            connect(back, &QToolButton::clicked, this, [this] {
                // The button does nothing while a name has been typed, so the text can't be lost
                // by a stray click. A text of spaces and tabs alone counts as empty.
                if (!trimSpacesAndTabs(m_form.newSubgroupText).isEmpty())
                    return;
                m_form.isAddingNewSubgroup = false;
                rebuild();
            });
            row->addWidget(back);
        }
    }
    return column({caption(QStringLiteral("SUBGROUP (OPTIONAL)")), box(row, border, 6)}, 12);
}

QWidget *NewSessionSheet::buildNotesSection()
{
    auto *notes = new QPlainTextEdit(m_form.notes);
    notes->setObjectName(QStringLiteral("notes"));
    // 72 points of text with 8 points of padding and the border around it.
    notes->setFixedHeight(72 + 2 * 8 + 2);
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 6px; padding: 8px; font-size: 12px; }")
                             .arg(primary, surface, border));
    // textChanged also fires for changes made in code, but the first text is set in the
    // constructor, before this connection. The signal carries no text, so it is read from the
    // editor. No rebuild follows, so typing isn't disturbed.
    connect(notes, &QPlainTextEdit::textChanged, this, [this, notes] { m_form.notes = notes->toPlainText(); });
    return column({caption(QStringLiteral("NOTES (OPTIONAL)")), notes}, 8);
}

// Builds the row of buttons. Its colours come from the current accent, and it lies outside the
// scroll area, so it stays in view however long the form is.
QWidget *NewSessionSheet::buildFooter()
{
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(10);
    // Each call also appends its button to the row, so the order of the calls is the order on
    // screen, and the stretch added between them pushes the two save buttons to the right.
    const auto button = [&](const QString &objectName, const QString &label, const QString &style) {
        auto *b = new QPushButton(label);
        b->setObjectName(objectName);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(style);
        row->addWidget(b);
        return b;
    };
    auto *cancel = button(QStringLiteral("cancel"), QStringLiteral("Cancel"),
                          QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "padding: 8px 0px; }")
                              .arg(secondary));
    connect(cancel, &QPushButton::clicked, this, &NewSessionSheet::closeSheet);
    row->addStretch();
    const QString filled = QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                          "border-radius: 6px; padding: 8px 16px; }");
    auto *saveOnly = button(QStringLiteral("saveOnly"), QStringLiteral("Save Only"), filled.arg(primary, surface));
    connect(saveOnly, &QPushButton::clicked, this, [this] { save(false); });
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    auto *saveAndConnect = button(QStringLiteral("saveAndConnect"), QStringLiteral("Save && Connect ↵"),
                                  filled.arg(primary, alpha(accentColorHex(), 0.85)));
    connect(saveAndConnect, &QPushButton::clicked, this, [this] { save(true); });
    return footer;
}

// Connects the import pane to this sheet with three callbacks: run the import, go back to the
// form, close the sheet. They hold guarded pointers and test them when called, since the store or
// the sheet may be gone by then.
QWidget *NewSessionSheet::buildKubernetesPane()
{
    QPointer<KubernetesStore> store = m_appState.services().kubernetesStore;
    auto importer = [store](const QString &yaml, const QString &folder, const QString &context,
                            EnvironmentID environment, InlineKubernetesImport::Done done) {
        // Without a store the pane still gets an answer through `done`, so it isn't left waiting.
        if (!store) {
            done(QStringLiteral("Kubernetes clusters cannot be added in this window."));
            return;
        }
        // An empty context becomes an empty list, a named one a list of one entry. The import is
        // asynchronous; the store is the context of the continuation, so `done` isn't called once
        // the store has been destroyed.
        QCoro::connect(store->importClusters(yaml, context.isEmpty() ? QStringList() : QStringList{context},
                                             environment, folder),
                       store.data(), [done](const KubernetesStore::ImportResult &result) { done(result.error); });
    };
    QPointer<NewSessionSheet> self(this);
    auto *pane = new InlineKubernetesImport(
        importer,
        [self] {
            if (!self)
                return;
            // Leaving the pane from its own button: rebuild after the click has returned.
            QTimer::singleShot(0, self, [self] { self->setKubernetesMode(false); });
        },
        [self] {
            if (self)
                self->closeSheet();
        });
    return pane;
}

// Checks the form and then either shows its problems, asks for a confirmation or commits. Nothing
// is stored before commit(), so a form with problems or an unanswered question leaves the session
// as it was.
void NewSessionSheet::save(bool connectAfter)
{
    // Messages from the last attempt go first; otherwise a field put right since would keep its
    // old one.
    m_problems.clear();
    const auto built = buildSession(m_form, m_editing,
                                    [this](const QString &group) { return m_appState.inventory().subgroups(group); });
    if (!built) {
        for (const SessionFormProblem &problem : built.error())
            m_problems.insert(problem.field, problem.message);
        // The labels come into being in rebuild(), so it has to run before revealFirstProblem()
        // looks for them.
        rebuild();
        revealFirstProblem();
        return;
    }
    const Session session = *built;
    // A new session has no former environment, so only a move of an existing one can need a
    // question. When sessionMove() gives none, the code falls through and commits at once.
    if (m_editing && m_editing->environment != session.environment) {
        if (const auto confirmation =
                EnvironmentSafeguards::sessionMove(m_editing->environment, session.environment, session.name)) {
            // The answer may come after save() has returned, so the session is captured by copy
            // and the sheet through a guarded pointer. Without a confirmation commit() isn't
            // called and the sheet stays open with its values.
            QPointer<NewSessionSheet> self(this);
            auto onConfirm = [self, session, connectAfter] {
                if (self)
                    self->commit(session, connectAfter);
            };
            ConfirmBox::ask(*confirmation, onConfirm);
            return;
        }
    }
    commit(session, connectAfter);
}

// Scrolls the topmost message into view. It runs from the event loop, after save() has finished,
// and does nothing if the sheet has gone by then or shows no form.
void NewSessionSheet::revealFirstProblem()
{
    // The rebuilt form starts at its top; the message goes where the user looks once the
    // form has its layout.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            QScrollArea *scroll = nullptr;
            for (QScrollArea *form : self ? self->findChildren<QScrollArea *>(QStringLiteral("formScroll"))
                                          : QList<QScrollArea *>())
                if (!form->isHidden()) // the form the rebuild replaced is hidden until it goes
                    scroll = form;
            if (!scroll || !scroll->widget())
                return;
            // Forces the pending layout now; the positions compared below would otherwise not be
            // settled yet.
            scroll->widget()->layout()->activate();
            QWidget *first = nullptr;
            for (QWidget *label : scroll->widget()->findChildren<QWidget *>()) {
                if (!label->objectName().startsWith(QLatin1String("error.")))
                    continue;
                // The labels sit in nested columns with coordinates of their own, so both are
                // mapped to the form before their heights are compared. With labels at 410 and
                // 470, the one at 410 is kept, whatever order findChildren() gives.
                if (!first || label->mapTo(scroll->widget(), QPoint()).y() < first->mapTo(scroll->widget(), QPoint()).y())
                    first = label;
            }
            // The vertical margin of 60 pixels keeps some of the form around the message in view,
            // such as the field above it.
            if (first)
                scroll->ensureWidgetVisible(first, 0, 60);
        },
        Qt::QueuedConnection);
}

// Stores the session, remembers the recent values, opens the session if asked to, and closes the
// sheet. Storing precedes opening, so the window model has the session before it is told to open
// it. Closing comes last because the caller's callback may end the sheet, so no member should be
// used after it.
void NewSessionSheet::commit(const Session &session, bool connectAfter)
{
    if (m_editing)
        m_appState.updateSession(session);
    else
        m_appState.addSession(session);
    // The form's texts, whatever the kind: a Local session stores no host, yet the host it
    // was seeded with is still a recent value.
    m_recentValues.addRecentValue(m_form.host, HistoryStore::Category::hosts);
    m_recentValues.addRecentValue(m_form.username, HistoryStore::Category::usernames);
    if (connectAfter)
        m_appState.openSession(session);
    closeSheet();
}

// The one way out for the close button, Cancel, the import pane and a finished save. If the owner
// gave a callback, closing is left to it entirely; otherwise the widget closes itself.
void NewSessionSheet::closeSheet()
{
    if (m_onClose)
        m_onClose();
    else
        QWidget::close();
}

} // namespace obre

#include "moc_NewSessionSheet.cpp"
