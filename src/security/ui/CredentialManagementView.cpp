/*
 * Lists the stored credentials, one row each, and removes one after a confirmation. The rows are
 * never edited in place: the store's credentialsChanged signal throws them all away and builds
 * them again from its records. Removal follows the same path, as the dialog just calls the store
 * and leaves the list to that signal. The store is held by reference and must outlive the view.
 */
#include "CredentialManagementView.h"

#include "platform/ui/SettingsFormParts.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {
const QColor grey(0x6E, 0x6E, 0x6E);

QLabel *text(const QString &value, int pixelSize, const QString &color, QWidget *parent, bool medium = false)
{
    auto *label = new QLabel(value, parent);
    // Names and hosts are shown as typed; automatic detection could read one containing tags as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (medium)
        font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

QLabel *glyph(const QString &name, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Rendered at the parent's pixel ratio so that it stays sharp on a scaled screen.
    label->setPixmap(Symbols::icon(name, grey).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    return label;
}

QString plural(qint64 n, const QString &unit)
{
    // 1 gives "1 minute", 5 gives "5 minutes"; the unit must be one that takes a plain "s".
    return QStringLiteral("%1 %2%3").arg(n).arg(unit, n == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

// Picks the first range the distance fits and cuts to whole units: 90 seconds ago is 90 / 60 = 1,
// "1 minute ago". Days are blocks of 86400 seconds and not calendar days, so 36 hours ago reads
// "yesterday". An equal or earlier date counts as past, a later one as future.
QString CredentialManagementView::relativeTime(const QDateTime &date, const QDateTime &now)
{
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 s = std::abs(seconds);
    const auto phrase = [past](const QString &amount) {
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    };
    const auto named = [past](const QString &last, const QString &next) { return past ? last : next; };
    if (s < 1)
        return QStringLiteral("now");
    if (s < 60)
        return phrase(plural(s, QStringLiteral("second")));
    if (s < 3600)
        return phrase(plural(s / 60, QStringLiteral("minute")));
    if (s < 86400)
        return phrase(plural(s / 3600, QStringLiteral("hour")));
    const qint64 days = s / 86400;
    if (days == 1)
        return named(QStringLiteral("yesterday"), QStringLiteral("tomorrow"));
    if (days < 7)
        return phrase(plural(days, QStringLiteral("day")));
    // Weeks, months and years each have a named range for a count of one, so the division after it
    // starts at 2: 13 days is "last week" and 14 days is 14 / 7 = 2, "2 weeks ago". Moving one
    // limit without the other would bring up "1 weeks" style gaps or wrong counts.
    if (days < 14)
        return named(QStringLiteral("last week"), QStringLiteral("next week"));
    if (days < 30)
        return phrase(plural(days / 7, QStringLiteral("week")));
    if (days < 60)
        return named(QStringLiteral("last month"), QStringLiteral("next month"));
    // Months count as 30 days, so 364 days gives "12 months ago" before "last year" takes over at
    // 365.
    if (days < 365)
        return phrase(plural(days / 30, QStringLiteral("month")));
    if (days < 730)
        return named(QStringLiteral("last year"), QStringLiteral("next year"));
    return phrase(plural(days / 365, QStringLiteral("year")));
}

CredentialManagementView::CredentialManagementView(KeychainCredentialStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("CredentialManagementView"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    connect(&store, &KeychainCredentialStore::credentialsChanged, this, &CredentialManagementView::rebuild);
    // The signal tells of later changes; this call fills the list the first time.
    rebuild();
}

void CredentialManagementView::rebuild()
{
    // Deleting a layout item does not delete its widget, so the widget goes first, taking its
    // labels, button and inner layouts with it. This must not run inside a row's own button click,
    // since it destroys that button; askToRemove() returns before anything is removed.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<CredentialMetadata> &records = m_store.credentials();
    if (records.isEmpty()) {
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("NoCredentialsRow"));
        auto *row = new QHBoxLayout(empty);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        row->addWidget(glyph(QStringLiteral("checkmark.shield"), 13, empty));
        row->addWidget(text(QStringLiteral("No credentials stored"), 12, QStringLiteral("#A0A0A0"), empty), 1);
        m_rows->addWidget(empty);
        return;
    }
    // One instant for all rows, so their times agree with each other. The texts stay as they are
    // until the next rebuild.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const CredentialMetadata &record : records) {
        auto *item = new QWidget(this);
        item->setObjectName(QStringLiteral("CredentialRow"));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(10);
        auto *icon = glyph(QStringLiteral("terminal"), 13, item);
        icon->setFixedWidth(20);
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon);

        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(
            text(record.username + QLatin1Char('@') + record.displayHost(), 12, QStringLiteral("#E8E8E8"), item, true));
        auto *second = new QHBoxLayout;
        second->setSpacing(4);
        second->addWidget(text(displayName(record.type), 10, QStringLiteral("#A0A0A0"), item));
        // A credential that was never used has no time, and then the dot is left out too.
        if (record.lastUsedAt) {
            second->addWidget(text(QStringLiteral("·"), 10, QStringLiteral("#6E6E6E"), item));
            second->addWidget(text(QStringLiteral("Last used ") + relativeTime(*record.lastUsedAt, now), 10,
                                   QStringLiteral("#A0A0A0"), item));
        }
        second->addStretch(1);
        lines->addLayout(second);
        row->addLayout(lines, 1);

        row->addWidget(glyph(QStringLiteral("touchid"), 11, item));
        auto *remove = new QPushButton(QStringLiteral("Remove"), item);
        remove->setObjectName(QStringLiteral("RemoveCredentialButton"));
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setStyleSheet(QStringLiteral("QPushButton { color: #F87171; font-size: 11px; border: none; }"));
        // The record is copied, because the store's list may have changed by the time the button
        // is clicked.
        connect(remove, &QPushButton::clicked, this, [this, record] { askToRemove(record); });
        row->addWidget(remove);
        m_rows->addWidget(item);

        // A divider goes between rows and not after the last one. This relies on the ids being
        // distinct.
        if (record.id != records.last().id) {
            auto *divider = new QWidget(this);
            divider->setObjectName(QStringLiteral("CredentialDivider"));
            auto *indent = new QHBoxLayout(divider);
            indent->setContentsMargins(36, 0, 0, 0);
            indent->addWidget(SettingsForm::divider(divider));
            m_rows->addWidget(divider);
        }
    }
}

void CredentialManagementView::askToRemove(const CredentialMetadata &record)
{
    // Holds the record until the dialog finishes, as open() returns at once.
    m_pendingDelete = record;
    const QString what =
        displayName(record.type) + QStringLiteral(" — ") + record.username + QLatin1Char('@') + record.displayHost();
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("RemoveCredentialDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(QStringLiteral("Remove stored credential?"));
    box->setInformativeText(QStringLiteral("The ") + what
                            + QStringLiteral(" will be removed from the keyring. OBRE will prompt for the password on "
                                             "next connection."));
    auto *remove = box->addButton(QStringLiteral("Remove ") + what, QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("ConfirmRemoveCredentialButton"));
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // The result code says nothing useful with custom buttons, so the clicked button decides.
    // Escape counts as Cancel, the one button with the reject role.
    connect(box, &QMessageBox::finished, this, [this, box, remove](int) {
        // Cleared on every outcome, so a cancelled removal leaves nothing behind. The local copy
        // stays valid while the store's change signal rebuilds the rows.
        const auto pending = std::exchange(m_pendingDelete, std::nullopt);
        // A failed delete keeps the record; the store has written its own error line.
        if (box->clickedButton() == remove && pending)
            (void)m_store.remove(*pending);
    });
    m_confirmation = box;
    box->open();
}

} // namespace obre

#include "moc_CredentialManagementView.cpp"
