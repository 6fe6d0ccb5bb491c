#include "SecuritySettingsView.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/ui/ConsoleExport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/SettingsFormParts.h"
#include "platform/ui/Symbols.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/ui/AuditLogSettingsSection.h"
#include "security/ui/CredentialManagementView.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace obre {

namespace {
const QString blockName = QStringLiteral("Block unverified trust for protected environments");
const QString keyOnlyName = QStringLiteral("Force key-only authentication");
} // namespace

SecuritySettingsView::SecuritySettingsView(Parts parts, QWidget *parent)
    : QScrollArea(parent)
    , m_parts(std::move(parts))
    , m_policy(*m_parts.policy)
{
    setObjectName(QStringLiteral("SecuritySettingsView"));
    setWindowTitle(QStringLiteral("Security"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setPalette(SettingsForm::darkPalette(palette()));
    setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    build();
    connect(&m_policy, &SecurityPolicy::blockUnverifiedTrustForProtectedChanged, this, &SecuritySettingsView::refresh);
    connect(&m_policy, &SecurityPolicy::forceKeyOnlyAuthenticationChanged, this, &SecuritySettingsView::refresh);
    refresh();
}

void SecuritySettingsView::build()
{
    auto *page = new QWidget(this);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *form = new QWidget(page);
    form->setFixedWidth(540);
    // Centred by stretches, not by alignment: the page's height is then worked out for the
    // form's own width, and its wrapped captions and fields get the height they need.
    outer->addStretch(1);
    outer->addWidget(form);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // 1. Host trust.
    auto hostTrust = SettingsForm::section(QStringLiteral("Host Trust"), QStringLiteral("key.horizontal"), form);
    m_hostTrust = SettingsForm::switchBox(blockName, hostTrust.widget);
    m_hostTrust->setObjectName(QStringLiteral("BlockUnverifiedTrustSwitch"));
    connect(m_hostTrust, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            m_policy.setBlockUnverifiedTrustForProtected(true);
            m_parts.logger->activity(
                QStringLiteral("Security policy: '%1' re-enabled — posture restored.").arg(blockName),
                LogSource::security);
            return;
        }
        refresh(); // keeps showing on until confirmed
        requestWeaken({QUuid::createUuid(), blockName,
                       QStringLiteral("Allowing unverified trust for STAGING means the app can connect to new STAGING "
                                      "hosts without fingerprint verification. This creates a window for a "
                                      "man-in-the-middle attack on STAGING connections."),
                       [this] { m_policy.setBlockUnverifiedTrustForProtected(false); }});
    });
    hostTrust.content->addWidget(m_hostTrust);
    for (const char *line : {"When ON (default): PROD is always blocked; STAGING also blocked when host fingerprint "
                             "cannot be retrieved.",
                             "When OFF: STAGING shows an explicit risk-acceptance dialog (logged). PROD remains "
                             "unconditionally blocked regardless of this setting.",
                             "No effect on hosts already in the OBRE known_hosts file."})
        hostTrust.content->addWidget(SettingsForm::caption(QString::fromUtf8(line), hostTrust.widget));
    column->addWidget(hostTrust.widget);

    // 2. Authentication mode.
    auto auth = SettingsForm::section(QStringLiteral("Authentication Mode"), QStringLiteral("terminal"), form);
    m_keyOnly = SettingsForm::switchBox(QStringLiteral("Key-only authentication (all environments)"), auth.widget);
    m_keyOnly->setObjectName(QStringLiteral("KeyOnlySwitch"));
    connect(m_keyOnly, &QCheckBox::clicked, this, [this](bool on) {
        m_policy.setForceKeyOnlyAuthentication(on);
        m_parts.logger->activity(QStringLiteral("Security policy: '%1' %2.")
                                     .arg(keyOnlyName, on ? QStringLiteral("enabled") : QStringLiteral("disabled")),
                                 LogSource::security);
    });
    auth.content->addWidget(m_keyOnly);
    for (const char *line :
         {"When ON: BatchMode=yes is set for every SSH invocation OBRE makes. SSH will not fall back to a PTY password "
          "prompt — connections to hosts without a configured SSH key fail immediately.",
          "When OFF (default): SSH attempts key auth first; if the server requires a password, SSH's own PTY prompt "
          "takes over in the terminal. OBRE does not store the password."})
        auth.content->addWidget(SettingsForm::caption(QString::fromUtf8(line), auth.widget));
    column->addWidget(auth.widget);

    // 3. Stored credentials.
    auto stored = SettingsForm::section(QStringLiteral("Stored Credentials"), QStringLiteral("touchid"), form);
    stored.content->addWidget(new CredentialManagementView(*m_parts.credentials, stored.widget));
    stored.content->addWidget(SettingsForm::caption(
        QStringLiteral("OBRE does NOT store SSH login passwords. Only sudo escalation passwords (entered explicitly "
                       "through a remote sudo prompt) may be saved here, gated by your password. OBRE never logs or "
                       "caches passwords in plaintext."),
        stored.widget));
    column->addWidget(stored.widget);

    // 4. Audit trail.
    auto trail = SettingsForm::section(QStringLiteral("Audit Trail"), QStringLiteral("doc.text.magnifyingglass"), form);
    auto *exportButton = new QPushButton(Symbols::icon(QStringLiteral("arrow.up.doc"), QColor(0x3B, 0x82, 0xF6)),
                                         QStringLiteral("Export Security Events…"), trail.widget);
    exportButton->setObjectName(QStringLiteral("ExportSecurityEventsButton"));
    exportButton->setFlat(true);
    exportButton->setStyleSheet(QStringLiteral("QPushButton { color: #3B82F6; text-align: left; border: none; }"));
    exportButton->setCursor(Qt::PointingHandCursor);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { ConsoleExport::exportSecurityLogs(this, *m_parts.logger); });
    trail.content->addWidget(exportButton, 0, Qt::AlignLeft);
    trail.content->addWidget(SettingsForm::caption(
        QStringLiteral("Exports all events logged to the Security source from the current in-memory log buffer. "
                       "Includes host trust decisions, credential gate outcomes, policy changes, and auth posture "
                       "warnings."),
        trail.widget));
    column->addWidget(trail.widget);

    // 5. Audit log.
    auto history =
        SettingsForm::section(QStringLiteral("History / Audit Log"), QStringLiteral("clock.arrow.circlepath"), form);
    history.content->addWidget(new AuditLogSettingsSection(
        *m_parts.defaults, *m_parts.audit, *m_parts.logger, [this](WeakenRequest request) { requestWeaken(request); },
        history.widget));
    column->addWidget(history.widget);

    // 6. SIEM export.
    auto siem =
        SettingsForm::section(QStringLiteral("SIEM / Syslog Export"), QStringLiteral("arrow.up.forward.app"), form);
    siem.content->addWidget(m_parts.makeSIEMSection(siem.widget));
    column->addWidget(siem.widget);

    // 7. Vault, with its own header.
    auto vault = SettingsForm::section(QStringLiteral("HashiCorp Vault"), QStringLiteral("lock.rectangle.stack"), form);
    vault.content->addWidget(m_parts.makeVaultSection(vault.widget));
    column->addWidget(vault.widget);
    column->addStretch(1);
    setWidget(page);
}

void SecuritySettingsView::refresh()
{
    const QSignalBlocker a(m_hostTrust);
    const QSignalBlocker b(m_keyOnly);
    m_hostTrust->setChecked(m_policy.blockUnverifiedTrustForProtected());
    m_keyOnly->setChecked(m_policy.forceKeyOnlyAuthentication());
}

void SecuritySettingsView::requestWeaken(WeakenRequest request)
{
    m_pendingWeaken = request;
    m_alert = presentWeakenAlert(
        this, request, [this, request] { confirmWeaken(request); }, [this] { m_pendingWeaken.reset(); });
}

void SecuritySettingsView::confirmWeaken(const WeakenRequest &request)
{
    if (request.apply)
        request.apply();
    m_parts.logger->warning(QStringLiteral("Security policy: '%1' DISABLED by operator — security posture weakened.")
                                .arg(request.settingName),
                            LogSource::security);
    m_pendingWeaken.reset();
}

} // namespace obre

#include "moc_SecuritySettingsView.cpp"
