/*
 * Builds the sheet once, in the constructor, from a table of switches and a table of retention
 * choices, with the stored settings as the starting state. A flipped switch goes to m_changes
 * together with m_confirm; the callback brings back the value to show, and refreshVisibility then
 * hides or shows the parts that depend on it. A newly checked retention segment goes to m_changes
 * directly, with no confirmation step and no callback. The widgets are found again by object name,
 * which is the setting's key for a switch and the number of days for a segment.
 */
#include "activity/ui/AuditSettingsSheet.h"

#include "activity/ui/ActivityStyle.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/SwitchToggle.h"
#include "security/ui/WeakenRequest.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace ActivityStyle;

namespace {
// The key names the stored setting and also becomes the toggle's object name; the label is shown,
// read out by accessibility tools and passed along with a change. The fallback is handed to
// boolSetting as the value for a setting that has none stored.
struct SwitchRow {
    const char *key;
    const char *label;
    bool fallback;
};
// The order is part of the layout: entry 0 switches the whole log, 1 to 4 are the categories and 5
// is terminal logging. The constructor and refreshVisibility address the rows by these positions,
// so an entry inserted in the middle means changing the indices there too.
constexpr SwitchRow kSwitches[] = {
    {"audit.enabled", "Enable Audit Logging", true},
    {"audit.security", "Security Events", true},
    {"audit.files", "File Operations (SFTP)", true},
    {"audit.tunnels", "Tunnel Lifecycle", true},
    {"audit.runbooks", "Runbook Events", true},
    {"audit.terminal", "Log Terminal Submitted Commands", false},
};
// The number is what gets stored and what the segment's object name carries; 0 stands for keeping
// entries forever.
constexpr std::pair<const char *, int> kRetention[] = {
    {"30 days", 30}, {"90 days", 90}, {"180 days", 180}, {"1 year", 365}, {"Forever", 0}};

// Made without a parent: the layout it is added to hands it to that layout's widget, which then
// owns it. The alpha of 38 out of 255 is about 15 % white.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 38);"));
    return line;
}

// Letter spacing is set on the font because Qt style sheets have no property for it; the style
// sheet carries only the colour.
QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont f = textFont(9, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(muted)));
    return label;
}
} // namespace

// Toggles and segments get their stored state before their signals are connected, so opening the
// sheet writes nothing. The audit store and logger go straight into m_changes; the sheet keeps no
// reference of its own to them.
AuditSettingsSheet::AuditSettingsSheet(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger,
                                       std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_changes(defaults, audit, logger)
{
    setObjectName(QStringLiteral("AuditSettingsSheet"));
    setFixedWidth(420);
    // A QWidget subclass paints its style sheet background only with this attribute. The selector
    // by object name keeps that background from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AuditSettingsSheet { background: %1; }").arg(QLatin1StringView(background)));
    // The default way of asking, with a fresh request id each time. The switch handlers read
    // m_confirm at the moment of a click, so a replacement given to setConfirm after construction
    // still takes effect.
    m_confirm = [this](const QString &consequence, std::function<void()> apply) {
        presentWeakenAlert(this, WeakenRequest{QUuid::createUuid(), QStringLiteral("Audit Logging"), consequence, {}},
                           std::move(apply), {});
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(8); // a nested layout would take the column's spacing of 0
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(QStringLiteral("clock.arrow.circlepath"), hex(accent)).pixmap(16, 16));
    header->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Audit Log Settings"));
    title->setFont(textFont(14, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(primary)));
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), hex(muted)));
    close->setIconSize(QSize(16, 16));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                        " QToolButton:focus { border: 1.5px solid #F59E0B; border-radius: 4px; }"));
    // The sheet does not close itself: it calls the owner's function, copied into the handler, and
    // an empty function makes the button do nothing.
    connect(close, &QToolButton::clicked, this, [dismiss] {
        if (dismiss)
            dismiss();
    });
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(divider());

    auto *scroll = new QScrollArea;
    // The switches take the keyboard, not the page that holds them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Lets the body follow the width of the scroll area and grow or shrink as the optional parts
    // are shown and hidden.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                              .arg(QLatin1StringView(background)));
    auto *body = new QWidget;
    auto *items = new QVBoxLayout(body);
    items->setContentsMargins(16, 16, 16, 16);
    items->setSpacing(16);
    // Each switch is its text with the switch at the row's end; the switch shows what is stored
    // until a change has been written.
    QList<QWidget *> rows;
    // Rows and toggles are appended in table order, so rows[i] and m_switches[i] both belong to
    // kSwitches[i].
    for (const SwitchRow &row : kSwitches) {
        const QString key = QLatin1StringView(row.key);
        const QString label = QLatin1StringView(row.label);
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *text = new QLabel(label);
        text->setFont(textFont(13));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(primary)));
        layout->addWidget(text);
        layout->addStretch(1);
        auto *toggle = new SwitchToggle;
        toggle->setObjectName(key);
        toggle->setAccessibleName(label);
        toggle->setChecked(AuditLogStore::boolSetting(defaults, key, row.fallback));
        layout->addWidget(toggle);
        // The callback may run after a confirmation has been answered, when the sheet could be
        // gone. The toggle lives inside the sheet, so a null guard also means that `this` must not
        // be touched, which is why it is tested before anything else.
        QPointer<SwitchToggle> guard(toggle);
        connect(toggle, &SwitchToggle::switched, this, [this, guard, key, label](bool on) {
            m_changes.setSwitch(key, label, on, m_confirm, [this, guard](bool written) {
                if (!guard)
                    return;
                // The toggle takes the value reported back, not the one clicked: if `on` was true
                // and false comes back, it returns to off. Visibility is refreshed afterwards
                // because it reads the toggles.
                guard->setChecked(written);
                refreshVisibility();
            });
        });
        m_switches << toggle;
        rows << line;
    }
    // The main switch stays outside m_rest; otherwise switching the log off would hide the control
    // that switches it on again.
    items->addWidget(rows[0]);
    m_rest = new QWidget;
    auto *rest = new QVBoxLayout(m_rest);
    rest->setContentsMargins(0, 0, 0, 0);
    rest->setSpacing(16);
    rest->addWidget(divider());
    rest->addWidget(heading(QStringLiteral("LOG CATEGORIES")));
    auto *categories = new QVBoxLayout;
    categories->setSpacing(2);
    for (int i = 1; i <= 4; ++i)
        categories->addWidget(rows[i]);
    rest->addLayout(categories);
    rest->addWidget(divider());
    rest->addWidget(rows[5]);
    // The warning is a widget of its own so that it can be hidden as a block, symbol and text
    // together, while terminal logging is off.
    m_warning = new QWidget;
    m_warning->setObjectName(QStringLiteral("terminalWarning"));
    m_warning->setAttribute(Qt::WA_StyledBackground);
    m_warning->setStyleSheet(QStringLiteral("#terminalWarning { background: rgba(245, 158, 11, 20); border-radius: 8px; }"));
    auto *warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(10, 10, 10, 10);
    warningRow->setSpacing(8);
    auto *warningSymbol = new QLabel;
    warningSymbol->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), hex(accent)).pixmap(11, 11));
    warningRow->addWidget(warningSymbol, 0, Qt::AlignTop);
    auto *warningText = new QLabel(QStringLiteral(
        "Terminal command logging may capture sensitive commands. OBRE redacts known secrets, but use carefully. "
        "Commands containing passwords, tokens, or keys are automatically redacted."));
    warningText->setWordWrap(true);
    warningText->setFont(textFont(12));
    warningText->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(muted)));
    warningRow->addWidget(warningText, 1);
    rest->addWidget(m_warning);
    rest->addWidget(divider());
    auto *retention = new QVBoxLayout;
    retention->setSpacing(6);
    retention->addWidget(heading(QStringLiteral("RETENTION")));
    // The picker: its label, then its segments.
    auto *picker = new QWidget;
    picker->setObjectName(QStringLiteral("retentionPicker"));
    picker->setAccessibleName(QStringLiteral("Retention"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *pickerLabel = new QLabel(QStringLiteral("Retention"));
    pickerLabel->setFont(textFont(13));
    pickerLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1StringView(primary)));
    segments->addWidget(pickerLabel);
    segments->addSpacing(8);
    // A button group is exclusive by default: checking "90 days" unchecks "30 days" without
    // further code.
    auto *group = new QButtonGroup(this);
    // With no stored value the picker shows "Forever". A stored number outside the table, such as
    // 60, would leave the segments all unchecked.
    const auto stored = AuditLogStore::retentionDays(defaults);
    const int shown = stored ? *stored : 0;
    for (const auto &[text, days] : kRetention) {
        auto *segment = new QPushButton(QLatin1StringView(text));
        segment->setObjectName(QStringLiteral("retention.%1").arg(days));
        segment->setCheckable(true);
        segment->setChecked(days == shown);
        segment->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: #23262C; border: 1px solid %2; padding: 4px 6px; "
                           "font-size: 12px; } QPushButton:checked { background: #3A3D45; color: white; }")
                .arg(QLatin1StringView(primary), QLatin1StringView(border)));
        group->addButton(segment);
        segments->addWidget(segment);
        const QString label = QLatin1StringView(text);
        // Only a new choice is written: the segment already chosen, clicked again, changes nothing.
        connect(segment, &QPushButton::toggled, this, [this, days, label](bool chosen) {
            // Moving from one segment to another emits toggled twice, false for the old one and
            // true for the new one. Only the second is written, so one choice makes one change.
            if (chosen)
                m_changes.setRetention(days, label);
        });
        m_retention << segment;
    }
    segments->addStretch(1);
    retention->addWidget(picker);
    rest->addLayout(retention);
    items->addWidget(m_rest);
    items->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    // Must come after the switches, m_rest and m_warning exist, since it uses them all; it brings
    // the first display in line with the stored settings.
    refreshVisibility();
}

// Compares the full settings key, for example "audit.files", and gives null for a key that has no
// switch.
QAbstractButton *AuditSettingsSheet::switchFor(const QString &key) const
{
    for (QAbstractButton *box : m_switches)
        if (box->objectName() == key)
            return box;
    return nullptr;
}

// The argument must be one of the offered day counts: 90 finds "retention.90", 60 finds nothing
// and gives null.
QAbstractButton *AuditSettingsSheet::retentionButton(int days) const
{
    for (QAbstractButton *button : m_retention)
        if (button->objectName() == QStringLiteral("retention.%1").arg(days))
            return button;
    return nullptr;
}

// Reads the toggles rather than the stored settings, so it has to run after a toggle has been set.
// The warning sits inside m_rest, so with the main switch off it is hidden even if terminal
// logging is on.
void AuditSettingsSheet::refreshVisibility()
{
    m_rest->setVisible(m_switches[0]->isChecked());
    m_warning->setVisible(m_switches[5]->isChecked());
}

} // namespace obre

#include "moc_AuditSettingsSheet.cpp"
