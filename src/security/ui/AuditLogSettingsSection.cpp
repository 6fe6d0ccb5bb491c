/*
 * Builds one check box for each audit switch and a retention picker, and passes the user's changes
 * to AuditSettingsChanges. A check box does not keep a click by itself: it is put back at once and
 * moves again when the change reports the value now in force. The settings key doubles as the
 * box's object name, which is how the callbacks find their box again.
 */
#include "AuditLogSettingsSection.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/SettingsFormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace obre {

namespace {
const QString retentionKey = QStringLiteral("audit.retentionDays");

// Label and days; the days become the item data that the picker is searched by. 0 stands for no
// limit.
const QList<std::pair<QString, int>> &retentionOptions()
{
    static const QList<std::pair<QString, int>> options{{QStringLiteral("30 days"), 30},
                                                        {QStringLiteral("90 days"), 90},
                                                        {QStringLiteral("180 days"), 180},
                                                        {QStringLiteral("1 year"), 365},
                                                        {QStringLiteral("Forever"), 0}};
    return options;
}

} // namespace

// The order here is the order on screen. `fallback` is what a box shows when nothing is stored, so
// terminal commands start switched off.
const std::vector<AuditLogSettingsSection::Switch> &AuditLogSettingsSection::switches()
{
    static const std::vector<Switch> table{
        {QStringLiteral("enabled"), QStringLiteral("Enable Audit Logging"), QStringLiteral("audit.enabled"), true},
        {QStringLiteral("security"), QStringLiteral("Log Security Events"), QStringLiteral("audit.security"), true},
        {QStringLiteral("files"), QStringLiteral("Log File Operations"), QStringLiteral("audit.files"), true},
        {QStringLiteral("tunnels"), QStringLiteral("Log Tunnel Lifecycle"), QStringLiteral("audit.tunnels"), true},
        {QStringLiteral("runbooks"), QStringLiteral("Log Runbook Events"), QStringLiteral("audit.runbooks"), true},
        {QStringLiteral("terminal"), QStringLiteral("Log Terminal Submitted Commands"),
         QStringLiteral("audit.terminal"), false},
    };
    return table;
}

int AuditLogSettingsSection::shownRetention(const UserDefaults &defaults)
{
    // No value here means no limit, which the picker holds as its "Forever" entry.
    const auto days = AuditLogStore::retentionDays(defaults);
    return days ? *days : AuditLogStore::retentionForever;
}

AuditLogSettingsSection::AuditLogSettingsSection(UserDefaults &defaults, AuditLogStore &audit, AppLogger &logger,
                                                 WeakenPrompt prompt, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_changes(defaults, audit, logger)
    , m_prompt(std::move(prompt))
{
    setObjectName(QStringLiteral("AuditLogSettingsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const Switch &entry : switches()) {
        auto *box = SettingsForm::switchBox(entry.label, this);
        box->setObjectName(entry.key);
        box->setChecked(AuditLogStore::boolSetting(defaults, entry.key, entry.fallback));
        // clicked comes from the user's action and not from setChecked(), so the code below can
        // move the box without starting another change. The entry is copied into the lambda.
        connect(box, &QCheckBox::clicked, this, [this, entry](bool on) { changeSwitch(entry, on); });
        m_boxes.push_back(box);
        column->addWidget(box);
    }
    m_terminalCaption = SettingsForm::caption(
        QStringLiteral("Terminal command logging may capture sensitive commands. OBRE redacts known secrets "
                       "automatically."),
        this);
    m_terminalCaption->setObjectName(QStringLiteral("TerminalLoggingCaption"));
    // Needs the boxes made above. switchFor() gives null for an unknown key and the result is not
    // checked, so "audit.terminal" must stay in the table.
    m_terminalCaption->setVisible(switchFor(QStringLiteral("audit.terminal"))->isChecked());
    column->addWidget(m_terminalCaption);

    auto *form = new QFormLayout;
    m_retention = new QComboBox(this);
    m_retention->setObjectName(QStringLiteral("RetentionPicker"));
    for (const auto &[label, days] : retentionOptions())
        m_retention->addItem(label, days);
    const int shown = shownRetention(defaults);
    // A stored 45 matches no entry, so "45 days" is added at the end and selected. Without it
    // findData() would give -1 and the picker would show nothing.
    if (m_retention->findData(shown) < 0) // a value written by other means is shown as it is
        m_retention->addItem(QStringLiteral("%1 days").arg(shown), shown);
    m_retention->setCurrentIndex(m_retention->findData(shown));
    // activated is emitted for the user's choice alone, so selecting the stored value above writes
    // nothing.
    connect(m_retention, &QComboBox::activated, this,
            [this](int index) { changeRetention(m_retention->itemData(index).toInt()); });
    form->addRow(QStringLiteral("Retention"), m_retention);
    column->addLayout(form);
}

QCheckBox *AuditLogSettingsSection::switchFor(const QString &key) const
{
    for (QCheckBox *box : m_boxes)
        if (box->objectName() == key)
            return box;
    return nullptr;
}

// The click has already flipped the box when this runs, so `!on` is the earlier state. If the
// prompt is declined, the box already shows the right value and nothing has to be undone.
void AuditLogSettingsSection::changeSwitch(const Switch &entry, bool on)
{
    QCheckBox *box = switchFor(entry.key);
    // Stays as it was until the change is written (after a confirmation when switching off).
    box->setChecked(!on);
    // The first callback hands the prompt the consequence and the step that carries the change
    // out; the second brings the value to show. Both copy the entry because they may run after
    // this call has returned.
    m_changes.setSwitch(
        entry.key, entry.label, on,
        [this, entry](const QString &consequence, std::function<void()> apply) {
            m_prompt(WeakenRequest{QUuid::createUuid(), entry.label, consequence, std::move(apply)});
        },
        [this, entry](bool written) {
            QCheckBox *box = switchFor(entry.key);
            const QSignalBlocker quiet(box);
            box->setChecked(written);
            // The caption follows the value in force and not the click, so it appears once
            // terminal logging is really on.
            if (entry.key == QLatin1String("audit.terminal"))
                m_terminalCaption->setVisible(written);
        });
}

void AuditLogSettingsSection::changeRetention(int days)
{
    // The picker has already moved to the chosen entry when activated arrives, so its current text
    // is the label of `days`.
    m_changes.setRetention(days, m_retention->currentText());
}

} // namespace obre

#include "moc_AuditLogSettingsSection.cpp"
