/*
 * Builds a form over the import details kept in the shared state: user name, port, domain,
 * environment, subgroup and duplicate handling. The constructor lays out the sections and wires
 * each control to the state; typing goes through write(), while chips and cards set their own
 * value directly. refresh() runs on each change of the state and copies it back into the controls,
 * so the state, not the form, decides what is shown. Those updates do not trigger write(), because
 * the fields are connected to textEdited, which is sent for user input alone.
 */
#include "sessionimport/ui/ImageDetailsStepView.h"

#include "platform/ui/SheetParts.h"
#include "platform/ui/Symbols.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;
using sheetParts::alpha;

namespace {

// An environment chip, painted by hand: a style sheet rounds the chosen chip's 1.5-point edge
// to 2 pixels.
class EnvironmentChip : public QPushButton {
public:
    explicit EnvironmentChip(EnvironmentID environment)
        : m_environment(environment)
    {
    }

    EnvironmentID environment() const { return m_environment; }
    // Repaints only on a real change: refresh() calls this for each chip at each change of the
    // state, keystrokes included.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

protected:
    // Replaces the button's own painting; the dot and the name are child labels and are drawn on
    // top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour(environmentColour(m_environment));
        constexpr qreal radius = 8;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, m_selected ? tint(environmentColour(m_environment), 0.1) : tint(background));
        // The edge lies inside the shape; the keyboard's chip shows the accent.
        const qreal width = m_selected ? 1.5 : 1;
        const QColor edge = hasFocus() ? tint(accent) : m_selected ? colour : tint(line);
        // A pen straddles its path, so the path moves in by half the width: at 1.5 it lies 0.75
        // inside and the edge covers 0 to 1.5. The radius shrinks by the same amount, from 8 to
        // 7.25, so the outer corner follows the filled shape.
        const QRectF inner = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.setPen(QPen(edge, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
    }

private:
    EnvironmentID m_environment;
    bool m_selected = false;
};

struct DuplicateChoice {
    DuplicateHandling mode;
    QString description;
    QString symbol;
};

// Made on the first call and kept, so the reference stays valid. The cards appear in this order.
const QList<DuplicateChoice> &duplicateChoices()
{
    static const QList<DuplicateChoice> choices{
        {DuplicateHandling::skip,
         QStringLiteral("Skip rows where host + port + username already exist."), QStringLiteral("forward.fill")},
        {DuplicateHandling::createNew,
         QStringLiteral("Always create a new session, even if a match exists."), QStringLiteral("plus.circle")},
        {DuplicateHandling::update,
         QStringLiteral("Update the matching session if it already exists."), QStringLiteral("arrow.triangle.2.circlepath")},
    };
    return choices;
}

QLineEdit *input(const QString &placeholder)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    // The edge stays in the border colour with the focus; only the user-name field's recent
    // values completion marks its focus.
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                       " padding: 9px; font-size: 13px; }")
                            .arg(hex(primaryText), hex(background), hex(line)));
    return edit;
}

// The returned layout is already in the column; the caller only adds to it.
QVBoxLayout *section(QVBoxLayout *column, const QString &title)
{
    auto *block = new QVBoxLayout;
    block->setSpacing(10);
    block->addWidget(sheetParts::text(title, 10, hex(mutedText), QFont::Bold));
    column->addLayout(block);
    return block;
}

// Like section(), returns a layout that is already placed. labelOut is for a caption that changes
// later, as the port's does; left null, the label is not handed out.
QVBoxLayout *field(QBoxLayout *into, const QString &label, QLabel **labelOut = nullptr)
{
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    QLabel *title = sheetParts::text(label, 10, hex(secondaryText), QFont::Medium);
    block->addWidget(title);
    if (labelOut)
        *labelOut = title;
    into->addLayout(block);
    return block;
}

} // namespace

// Connects to the state and calls refresh() last, because refresh() uses chips, cards and fields
// without checking for them. decorateUsername may be empty; if given, it is called once, with the
// user-name field.
DetailsStepView::DetailsStepView(SSHImageImportState &state, std::function<void(QLineEdit *)> decorateUsername,
                                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    QVBoxLayout *column = scrollingStack(this, 24, 28);

    auto *card = new QHBoxLayout;
    card->setSpacing(10);
    card->addWidget(sheetParts::symbol(QStringLiteral("lightbulb.fill"), hex(accent), 14));
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(3);
    cardTexts->addWidget(sheetParts::text(QStringLiteral("Common prefix detected"), 12, hex(primaryText), QFont::DemiBold));
    m_suggestionText = wrapped({}, 11, secondaryText);
    cardTexts->addWidget(m_suggestionText);
    card->addLayout(cardTexts, 1);
    m_use = new QPushButton;
    m_use->setObjectName(QStringLiteral("useSuggestion"));
    m_use->setCursor(Qt::PointingHandCursor);
    m_use->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 6px; padding: 5px 10px;"
                                        " font-size: 11px; font-weight: 500; } QPushButton:focus { border: 1px solid %1; }")
                             .arg(hex(accent), alpha(hex(accent), 0.12)));
    connect(m_use, &QPushButton::clicked, this, [this] { m_state.acceptSuggestedSubgroup(); });
    card->addWidget(m_use);
    QPushButton *ignore = plainButton(QStringLiteral("Ignore"), 11, mutedText);
    ignore->setObjectName(QStringLiteral("ignoreSuggestion"));
    connect(ignore, &QPushButton::clicked, this, [this] { m_state.ignoreSuggestedSubgroup(); });
    // A click on either takes no focus: the clicked button goes with the card and would hand
    // the focus on to the user-name field, which then offers its recent names.
    for (QPushButton *answer : {m_use, ignore})
        answer->setFocusPolicy(Qt::TabFocus);
    card->addWidget(ignore);
    m_suggestion = box(card, hex(accent), 0.06, 8, 12, hex(accent), 0.3);
    column->addWidget(m_suggestion);

    // The section's fields, 12 apart, each centred across the form's width.
    auto *connection = new QVBoxLayout;
    connection->setSpacing(12);
    section(column, QStringLiteral("CONNECTION DEFAULTS"))->addLayout(connection);
    m_username = input(QStringLiteral("e.g. ubuntu, admin, ec2-user"));
    field(connection, QStringLiteral("Username (applied to all hosts)"))->addWidget(m_username);
    if (decorateUsername)
        decorateUsername(m_username);
    m_port = input({});
    m_port->setFixedWidth(110);
    // The caption and the field get a widget of their own because addWidget() can centre it, which
    // addLayout() has no argument for. The caption is left empty here, as refresh() writes the
    // default port into it.
    auto *portField = new QWidget;
    auto *portColumn = new QVBoxLayout(portField);
    portColumn->setContentsMargins(0, 0, 0, 0);
    field(portColumn, {}, &m_portLabel)->addWidget(m_port);
    connection->addWidget(portField, 0, Qt::AlignHCenter);
    // A widget rather than a bare layout, so that refresh() can hide caption and field in one go.
    m_domainRow = new QWidget;
    auto *domainColumn = new QVBoxLayout(m_domainRow);
    domainColumn->setContentsMargins(0, 0, 0, 0);
    m_domain = input(QStringLiteral("e.g. CORP or corp.example.com"));
    field(domainColumn, QStringLiteral("Domain (optional \u2014 applied to all RDP hosts)"))->addWidget(m_domain);
    connection->addWidget(m_domainRow);

    QVBoxLayout *environments = section(column, QStringLiteral("ENVIRONMENT"));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    for (EnvironmentID environment : allEnvironments) {
        auto *chip = new EnvironmentChip(environment);
        chip->setCursor(Qt::PointingHandCursor);
        // Tab reaches the chip and edges it in the accent; a click gives no focus, which would
        // keep that edge over the chosen colour.
        chip->setFocusPolicy(Qt::TabFocus);
        // The obre:: is needed: the section layout above is also called environments and hides the
        // namespace's name here.
        chip->setObjectName(QStringLiteral("environment-") + obre::environments.toRaw(environment));
        auto *chipColumn = new QVBoxLayout(chip);
        chipColumn->setContentsMargins(20, 10, 20, 10);
        chipColumn->setSpacing(5);
        auto *dot = new QLabel;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(alpha(QString::fromLatin1(environmentColour(environment)), 0.2)));
        chipColumn->addWidget(dot, 0, Qt::AlignHCenter);
        QLabel *name = sheetParts::text(displayName(environment), 12, QString::fromLatin1(environmentColour(environment)), QFont::Bold);
        // Lets the mouse through to the chip beneath.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        chipColumn->addWidget(name, 0, Qt::AlignHCenter);
        // A push button sizes itself by its own text and icon, of which it has none, not by a
        // layout inside it; without a minimum the chip could be too small for its labels.
        chip->setMinimumSize(chipColumn->sizeHint());
        // Starts from the current details, so choosing an environment leaves what was typed in the
        // fields unchanged.
        connect(chip, &QPushButton::clicked, this, [this, environment] {
            SSHImageImportState::Details details = m_state.details();
            details.environment = environment;
            m_state.setDetails(details);
        });
        chips->addWidget(chip);
        // refresh() turns these back with a static_cast, so only EnvironmentChip objects may go
        // into this list.
        m_environments << chip;
    }
    chips->addStretch();
    environments->addLayout(chips);

    QVBoxLayout *grouping = section(column, QStringLiteral("GROUPING (OPTIONAL)"));
    auto *subgroupRow = new QHBoxLayout;
    subgroupRow->setSpacing(6);
    m_subgroup = input(QStringLiteral("e.g. beast, web-servers, db"));
    subgroupRow->addWidget(m_subgroup, 1);
    auto *badgeRow = new QHBoxLayout;
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(sheetParts::symbol(QStringLiteral("lightbulb.fill"), hex(accent), 10));
    badgeRow->addWidget(sheetParts::text(QStringLiteral("Suggested"), 10, hex(accent)));
    m_badge = new QWidget;
    m_badge->setLayout(badgeRow);
    subgroupRow->addWidget(m_badge);
    field(grouping, QStringLiteral("Subgroup"))->addLayout(subgroupRow);

    auto *duplicates = new QVBoxLayout;
    duplicates->setSpacing(8);
    section(column, QStringLiteral("DUPLICATE HANDLING"))->addLayout(duplicates);
    for (const DuplicateChoice &choice : duplicateChoices()) {
        auto *cardButton = new QPushButton;
        cardButton->setCursor(Qt::PointingHandCursor);
        cardButton->setFocusPolicy(Qt::TabFocus); // as the chips
        const QString title = duplicateHandlings.toRaw(choice.mode);
        cardButton->setObjectName(QStringLiteral("duplicate-") + title);
        // refresh() turns this number back into the mode to find the chosen card.
        cardButton->setProperty("mode", int(choice.mode));
        auto *row = new QHBoxLayout(cardButton);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto *symbol = new QLabel;
        symbol->setObjectName(QStringLiteral("symbol"));
        symbol->setFixedWidth(16);
        // Only the name is stored; refresh() draws the symbol, as its colour depends on the
        // choice.
        symbol->setProperty("symbolName", choice.symbol);
        row->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(sheetParts::text(title, 12, hex(primaryText), QFont::Medium));
        texts->addWidget(sheetParts::text(choice.description, 10, hex(mutedText)));
        row->addLayout(texts, 1);
        auto *check = sheetParts::symbol(QStringLiteral("checkmark.circle.fill"), hex(accent), 13);
        check->setObjectName(QStringLiteral("check"));
        row->addWidget(check);
        // As with the chips, the button would not grow for its contents.
        cardButton->setMinimumHeight(row->sizeHint().height());
        // Runs once the texts layout has joined the row, for only then are its labels children of
        // the button and found here.
        for (QLabel *label : cardButton->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        const DuplicateHandling mode = choice.mode;
        connect(cardButton, &QPushButton::clicked, this, [this, mode] { m_state.setDuplicateMode(mode); });
        duplicates->addWidget(cardButton);
        m_duplicateCards << cardButton;
    }
    column->addStretch();

    // Only typing calls write(). With textChanged, the setText() calls in refresh() would write
    // back as well, and after the first of them the other fields would still hold old text that
    // overwrites the state.
    for (QLineEdit *edit : {m_username, m_port, m_domain, m_subgroup})
        connect(edit, &QLineEdit::textEdited, this, &DetailsStepView::write);
    connect(&m_state, &SSHImageImportState::changed, this, &DetailsStepView::refresh);
    refresh();
}

// Takes all four texts at once, whichever was edited, and keeps the environment from the current
// details. The text goes on as typed, without trimming.
void DetailsStepView::write()
{
    SSHImageImportState::Details details = m_state.details();
    details.username = m_username->text();
    details.port = m_port->text();
    details.domain = m_domain->text();
    details.subgroup = m_subgroup->text();
    m_state.setDetails(details);
}

void DetailsStepView::refresh()
{
    const SSHImageImportState::Details &details = m_state.details();
    // Only texts that differ are set: a field being typed in keeps its cursor.
    const auto show = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    show(m_username, details.username);
    show(m_port, details.port);
    show(m_domain, details.domain);
    show(m_subgroup, details.subgroup);
    const QString defaultPort = m_state.defaultPortForSessionType();
    // With a default of "22" the caption reads "Port (default 22)" and the empty field shows 22 as
    // its placeholder; both follow the session type.
    m_portLabel->setText(QStringLiteral("Port (default ") + defaultPort + QLatin1Char(')'));
    m_port->setPlaceholderText(defaultPort);
    // Only RDP shows a domain; hiding the row does not clear its text.
    m_domainRow->setVisible(m_state.sessionType() == SessionType::rdp);

    const std::optional<QString> &suggestion = m_state.suggestedSubgroup();
    // The card goes once the suggestion is accepted or there is none; without one, the quoted text
    // is a bare pair of quotes on a hidden card.
    m_suggestion->setVisible(suggestion.has_value() && !m_state.subgroupAccepted());
    const QString quoted = QLatin1Char('"') + suggestion.value_or(QString()) + QLatin1Char('"');
    m_suggestionText->setText(QStringLiteral("The hosts share the prefix ") + quoted
                              + QStringLiteral(". Accept it as a subgroup to keep them grouped."));
    m_use->setText(QStringLiteral("Use ") + quoted);
    // Case does not count: for the suggestion "web", typing "WEB" shows the badge and "web-1" does
    // not. An empty suggestion is ruled out first, as it would match an empty field.
    m_badge->setVisible(suggestion && !suggestion->isEmpty() && details.subgroup.toLower() == suggestion->toLower());

    for (QPushButton *button : std::as_const(m_environments)) {
        auto *chip = static_cast<EnvironmentChip *>(button);
        chip->setSelected(chip->environment() == details.environment);
    }
    for (QPushButton *card : std::as_const(m_duplicateCards)) {
        const bool selected = DuplicateHandling(card->property("mode").toInt()) == m_state.duplicateMode();
        // Focus uses the text colour, so that it can be told from the accent edge of the chosen
        // card.
        card->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; text-align: left; }"
                                           "QPushButton:focus { border-color: %3; }")
                                .arg(selected ? alpha(hex(accent), 0.07) : hex(background),
                                     selected ? alpha(hex(accent), 0.4) : hex(line), hex(primaryText)));
        // Both labels are looked up by the names given in the constructor; a card without them
        // would yield a null pointer here.
        auto *symbol = card->findChild<QLabel *>(QStringLiteral("symbol"));
        symbol->setPixmap(Symbols::icon(symbol->property("symbolName").toString(), tint(selected ? accent : mutedText)).pixmap(12, 12));
        card->findChild<QLabel *>(QStringLiteral("check"))->setVisible(selected);
    }
}

} // namespace obre

#include "moc_ImageDetailsStepView.cpp"
