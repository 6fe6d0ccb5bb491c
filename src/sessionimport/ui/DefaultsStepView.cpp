/*
 * Lets the user set the bulk defaults and keeps the controls and the shared state in step both
 * ways. A user's edit runs write, which gathers all controls into one Defaults and stores it; the
 * state's changed() then runs refresh, which puts the stored values back into the controls. The
 * circle ends because setDefaults ignores equal values and write does nothing while m_refreshing
 * is set.
 */
#include "sessionimport/ui/DefaultsStepView.h"

#include "platform/ui/SheetParts.h"
#include "sessionimport/SSHImportState.h"
#include "sessionimport/ui/ImportWizardParts.h"
#include "platform/ui/SwitchToggle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

using namespace importParts;

namespace {

// The field is made without a parent and gets one when the layout holding it is installed on a
// widget.
QLineEdit *field(const QString &placeholder, int maximumWidth)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    edit->setMaximumWidth(maximumWidth);
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: %2; border: none; border-radius: 6px;"
                                       " padding: 7px 10px; font-size: 13px; }")
                            .arg(hex(primaryText), sheetParts::alpha(hex(line), 0.3)));
    return edit;
}

// One of the grey cards: a titled row of controls.
QFrame *defaultCard(const QString &title, QLabel *hint, const QString &symbolName, QLayout *controls)
{
    auto *card = new QVBoxLayout;
    card->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(sheetParts::symbol(symbolName, hex(secondaryText), 12));
    titleRow->addWidget(sheetParts::text(title, 13, hex(primaryText), QFont::Medium));
    titleRow->addWidget(sheetParts::text(QStringLiteral("\u00B7"), 13, hex(line)));
    // The caller makes the hint label, so that the port card's can be kept and reworded when the
    // session type changes.
    titleRow->addWidget(hint);
    titleRow->addStretch();
    card->addLayout(titleRow);
    card->addLayout(controls);
    return box(card, hex(background), 0.5, 10, 14, hex(line), 0.3);
}

QHBoxLayout *controlRow(QWidget *value, QWidget *toggle)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // The field grows to its own greatest width before the rest of the row is left free.
    row->addWidget(value, 1);
    // A null toggle is allowed and gives a row with the value alone.
    if (toggle)
        row->addWidget(toggle);
    row->addStretch();
    return row;
}

} // namespace

// Hands back two things: the switch itself, to be kept and read, and through labelled the widget
// holding switch and caption, to be put in a layout. The switch is a child of that widget and is
// deleted with it.
SwitchToggle *DefaultsStepView::overrideToggle(QWidget *&labelled)
{
    labelled = new QWidget;
    auto *row = new QHBoxLayout(labelled);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *toggle = new SwitchToggle(labelled);
    toggle->setTint(QColor(QString::fromLatin1(accent)));
    toggle->setAccessibleName(QStringLiteral("Override all rows"));
    row->addWidget(toggle);
    row->addWidget(sheetParts::text(QStringLiteral("Override all rows"), 11, hex(mutedText)));
    connect(toggle, &SwitchToggle::switched, this, [this, toggle](bool on) {
        // The switch must hold its new position before write runs, because write reads isChecked()
        // and not the signal's argument.
        toggle->setChecked(on);
        write();
    });
    return toggle;
}

DefaultsStepView::DefaultsStepView(SSHImportState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    QVBoxLayout *stack = scrollingStack(this, 20, 14);

    stack->addWidget(noticeBox(
        QStringLiteral("info.circle"),
        QStringLiteral("Defaults fill in missing values. Turn on Override to replace existing CSV values in all rows."),
        12, 0.07, 11, secondaryText));

    // Username: the amber card, the most common default.
    m_username = field(QStringLiteral("e.g. ubuntu, ec2-user, admin"), 300);
    QWidget *overrideUsername = nullptr;
    m_overrideUsername = overrideToggle(overrideUsername);
    auto *user = new QVBoxLayout;
    user->setSpacing(8);
    auto *userTitle = new QHBoxLayout;
    userTitle->setSpacing(6);
    userTitle->addWidget(sheetParts::symbol(QStringLiteral("person.fill"), hex(accent), 14));
    userTitle->addWidget(sheetParts::text(QStringLiteral("Username"), 14, hex(primaryText), QFont::DemiBold));
    userTitle->addWidget(sheetParts::text(
        QStringLiteral("\u00B7  SSH login username \u2014 the most common bulk default"), 11, hex(mutedText)));
    userTitle->addStretch();
    user->addLayout(userTitle);
    user->addLayout(controlRow(m_username, overrideUsername));
    stack->addWidget(box(user, hex(accent), 0.04, 10, 14, hex(accent), 0.2));

    m_environment = new QComboBox;
    m_environment->setFixedWidth(180);
    m_environment->setAccessibleName(QStringLiteral("Environment"));
    // The empty string as item data is the same value Defaults uses for no environment, so refresh
    // finds this item by it.
    m_environment->addItem(QStringLiteral("\u2014 No default \u2014"), QString());
    // The separator takes an index of its own, so items are told apart by their data and not by
    // counting environments.
    m_environment->insertSeparator(1);
    // The user sees the display name; the raw value is what write stores and refresh searches for.
    for (EnvironmentID environment : allEnvironments)
        m_environment->addItem(displayName(environment), toRaw(environment));
    QWidget *overrideEnvironment = nullptr;
    m_overrideEnvironment = overrideToggle(overrideEnvironment);
    stack->addWidget(defaultCard(QStringLiteral("Environment"),
                                 sheetParts::text(QStringLiteral("DEV / STAGING / PROD"), 11, hex(mutedText)),
                                 QStringLiteral("shield.fill"), controlRow(m_environment, overrideEnvironment)));

    // The placeholder stays empty here because it depends on the session type; refresh fills it,
    // and the hint below, before the constructor ends.
    m_port = field({}, 100);
    m_port->setFixedWidth(100);
    QWidget *overridePort = nullptr;
    m_overridePort = overrideToggle(overridePort);
    m_portHint = sheetParts::text({}, 11, hex(mutedText));
    stack->addWidget(
        defaultCard(QStringLiteral("Port"), m_portHint, QStringLiteral("number"), controlRow(m_port, overridePort)));

    m_domain = field(QStringLiteral("e.g. CORP or corp.example.com"), 260);
    auto *domain = new QHBoxLayout;
    domain->addWidget(m_domain, 1);
    domain->addStretch();
    // Kept as a member so that refresh can hide the whole card. A hidden field keeps its text, and
    // write goes on storing it.
    m_domainCard = defaultCard(QStringLiteral("Domain"),
                               sheetParts::text(QStringLiteral("Windows domain for RDP logins (optional)"), 11,
                                                hex(mutedText)),
                               QStringLiteral("person.badge.key.fill"), domain);
    stack->addWidget(m_domainCard);

    m_subgroup = field(QStringLiteral("e.g. Backend, Frontend, DB"), 260);
    QWidget *overrideSubgroup = nullptr;
    m_overrideSubgroup = overrideToggle(overrideSubgroup);
    stack->addWidget(defaultCard(QStringLiteral("Subgroup"),
                                 sheetParts::text(QStringLiteral("Sub-category within environment"), 11, hex(mutedText)),
                                 QStringLiteral("folder.fill"), controlRow(m_subgroup, overrideSubgroup)));
    stack->addStretch();

    // textEdited comes only from the user's typing, not from setText(), so filling the fields in
    // refresh does not write them back.
    for (QLineEdit *edit : {m_username, m_port, m_domain, m_subgroup})
        connect(edit, &QLineEdit::textEdited, this, &DefaultsStepView::write);
    // activated likewise reports only a choice made by the user; currentIndexChanged would also
    // fire when refresh selects an item.
    connect(m_environment, &QComboBox::activated, this, &DefaultsStepView::write);
    connect(&m_state, &SSHImportState::changed, this, &DefaultsStepView::refresh);
    refresh();
}

void DefaultsStepView::write()
{
    // Partway through refresh some controls hold new values and others old ones; writing then
    // would store the mixture.
    if (m_refreshing)
        return;
    // Starting from the stored values means that a member without a control here would keep its
    // value instead of being reset.
    SSHImportState::Defaults d = m_state.defaults();
    d.username = m_username->text();
    d.overrideUsername = m_overrideUsername->isChecked();
    d.environment = m_environment->currentData().toString();
    d.overrideEnvironment = m_overrideEnvironment->isChecked();
    d.port = m_port->text();
    d.overridePort = m_overridePort->isChecked();
    d.domain = m_domain->text();
    d.subgroup = m_subgroup->text();
    d.overrideSubgroup = m_overrideSubgroup->isChecked();
    // If anything differs, changed() is emitted inside this call, so refresh has already run when
    // it returns.
    m_state.setDefaults(d);
}

void DefaultsStepView::refresh()
{
    m_refreshing = true;
    const SSHImportState::Defaults &d = m_state.defaults();
    // Each keystroke comes back here through write and changed(). Setting equal text again would
    // move the cursor to the end while the user types in the middle of a word.
    const auto setText = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    setText(m_username, d.username);
    setText(m_port, d.port);
    setText(m_domain, d.domain);
    setText(m_subgroup, d.subgroup);
    m_overrideUsername->setChecked(d.overrideUsername);
    m_overrideEnvironment->setChecked(d.overrideEnvironment);
    m_overridePort->setChecked(d.overridePort);
    m_overrideSubgroup->setChecked(d.overrideSubgroup);
    // findData() gives -1 for a value not in the list, and max turns that into 0, the "No default"
    // item. The stored value stays as it is until the next write.
    m_environment->setCurrentIndex(std::max(0, m_environment->findData(d.environment)));
    // Shows the port that makePreviewRow uses when this field is left empty.
    m_port->setPlaceholderText(m_state.defaultPortText());
    m_portHint->setText(QStringLiteral("Default: ") + m_state.defaultPortText());
    // The domain is offered for RDP alone; switching the type brings the card back with its text.
    m_domainCard->setVisible(m_state.sessionType() == SessionType::rdp);
    m_refreshing = false;
}

} // namespace obre

#include "moc_DefaultsStepView.cpp"
