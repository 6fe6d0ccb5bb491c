/*
 * Builds the settings form for the syslog export and keeps it in step with the settings object.
 * build() creates the widgets and wires user edits straight to the setters; change signals from
 * the settings then lead to refresh(), which works out visibility, captions and icons again from
 * the settings and the current test status. File imports report failures, and the connection test
 * its progress and result, through setStatus(), which stores the outcome before it refreshes. The
 * file panel and the connection test both finish later from the event loop, so their callbacks are
 * tied to the lifetime of the section.
 */
#include "SIEMSettingsSection.h"

#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "platform/ui/Color.h"
#include "platform/ui/SettingsFormParts.h"
#include "platform/ui/Symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {
const QColor amberWarning = Color::fromHex(u"#F59E0B");
// The icon and the text of a finished status share one of these two, picked in refresh().
const QColor successGreen = Color::fromHex(u"#4ADE80");
const QColor failureRed = Color::fromHex(u"#F87171");

QLineEdit *roundedField(const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(false);
    return field;
}

// Renders the symbol for the label's own pixel ratio: at a ratio of 2 the 12 by 12 icon may use 24
// by 24 device pixels and stays sharp. The pixmap is a fixed picture, so a new state or tint needs
// another call.
void setSymbol(QLabel *icon, const QString &name, const QColor &tint)
{
    icon->setPixmap(Symbols::icon(name, tint).pixmap(QSize(12, 12), icon->devicePixelRatioF()));
}

// A file-open panel as a window of its own; `chosen` runs only while the section exists.
void openFilePanel(QWidget *section, const QString &title, const QString &filter,
                   const std::function<void(const QString &)> &chosen)
{
    // Without a parent the panel belongs to nobody, so the delete-on-close attribute below is what
    // frees it.
    auto *panel = new QFileDialog(nullptr, title);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilter(filter);
    // The panel can outlive the section, and the callbacks passed in hold a raw pointer to the
    // section. This guarded pointer turns null when the section is destroyed, and the check in the
    // handler then skips the callback.
    QPointer<QWidget> alive(section);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [alive, chosen](const QString &path) {
        if (alive && !path.isEmpty())
            chosen(path);
    });
    // show() returns at once, so the callback runs later from the event loop. Callers must capture
    // by value whatever they need from the moment of the click.
    panel->show();
}

// Writes a line edit's text to the settings as it changes, and shows the settings' value.
void bindText(QLineEdit *field, const QString &value, const std::function<void(const QString &)> &write)
{
    // setText() doesn't emit textEdited, so filling the field writes nothing back. refresh()
    // leaves these texts alone, so the signals set off by typing don't move the cursor.
    field->setText(value);
    QObject::connect(field, &QLineEdit::textEdited, field, write);
}
} // namespace

// Keeps a reference to the settings object, which must outlive the section. The order matters:
// refresh() dereferences the widgets that build() creates.
SIEMSettingsSection::SIEMSettingsSection(SIEMSettings &settings, SyslogExporter &exporter, SIEMKeychain &keychain,
                                         QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_exporter(exporter)
    , m_keychain(keychain)
{
    setObjectName(QStringLiteral("SIEMSettingsSection"));
    build();
    refresh();
    // These are the settings that refresh() turns into visibility, captions or button states. The
    // host is among them because an empty one disables the test button, and the enterprise ID
    // because it decides whether the note below it shows. The braced list deduces a single pointer
    // type, so a signal with a different signature can't simply be added to it.
    for (auto signal : {&SIEMSettings::enabledChanged, &SIEMSettings::transportChanged, &SIEMSettings::tlsVerifyChanged,
                        &SIEMSettings::hasCustomCAChanged, &SIEMSettings::hasClientIdentityChanged,
                        &SIEMSettings::enterpriseIdChanged, &SIEMSettings::hostChanged})
        connect(&m_settings, signal, this, &SIEMSettingsSection::refresh);
}

SIEMSettingsSection::~SIEMSettingsSection() = default;

void SIEMSettingsSection::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_enabled = SettingsForm::switchBox(QStringLiteral("Enable SIEM / Syslog Export"), this);
    m_enabled->setObjectName(QStringLiteral("SIEMEnabledSwitch"));
    // Set before the connection is made, so the initial value isn't written back. Later, toggled
    // fires only on a real change: when refresh() sets the state the user has just chosen, nothing
    // is emitted and the round ends there.
    m_enabled->setChecked(m_settings.enabled());
    connect(m_enabled, &QCheckBox::toggled, &m_settings, &SIEMSettings::setEnabled);
    column->addWidget(m_enabled);

    // Holds everything except the switch and the closing caption, so that refresh() can hide the
    // whole form with one call while the export is off.
    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    column->addWidget(m_details);

    // Connection.
    auto *connection = new QFormLayout;
    connection->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_host = roundedField(QStringLiteral("Host"), m_details);
    m_host->setObjectName(QStringLiteral("SIEMHostField"));
    bindText(m_host, m_settings.host(), [this](const QString &text) { m_settings.setHost(text); });
    connection->addRow(QStringLiteral("Host"), m_host);
    m_port = roundedField(QString(), m_details);
    m_port->setObjectName(QStringLiteral("SIEMPortField"));
    m_port->setMaximumWidth(120);
    // The user's own digits, without grouping: 6514 never reads "6.514".
    QLocale portLocale = m_port->locale();
    portLocale.setNumberOptions(portLocale.numberOptions() | QLocale::OmitGroupSeparator);
    m_port->setLocale(portLocale);
    auto *portDigits = new QIntValidator(0, 999999, m_port);
    // A validator has a locale of its own. It gets the same one as the field so that the check,
    // the display and the parsing below agree on what counts as a number.
    portDigits->setLocale(portLocale);
    m_port->setValidator(portDigits);
    m_port->setText(portLocale.toString(m_settings.port()));
    // Each accepted keystroke is stored: typing 6514 into an empty field writes 6, 65, 651 and
    // then 6514. Text that doesn't parse, such as an emptied field, leaves the last stored port in
    // place.
    connect(m_port, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const qint64 value = m_port->locale().toLongLong(text, &ok);
        if (ok)
            m_settings.setPort(value);
    });
    connection->addRow(QStringLiteral("Port"), m_port);
    m_transport = new QComboBox(m_details);
    m_transport->setObjectName(QStringLiteral("SIEMTransportPicker"));
    m_transport->addItem(QStringLiteral("TLS (TCP)"), int(SIEMTransportKind::tls));
    m_transport->addItem(QStringLiteral("TCP (plaintext)"), int(SIEMTransportKind::tcp));
    // The positions are fixed here and again in refresh(): TLS is item 0 and plain TCP is item 1.
    // Reordering the items means changing both places, while the handler below reads the item data
    // and doesn't depend on the order.
    m_transport->setCurrentIndex(m_settings.transport() == SIEMTransportKind::tcp ? 1 : 0);
    // activated reports only choices made by the user, so the setCurrentIndex() calls in refresh()
    // don't write to the settings.
    connect(m_transport, &QComboBox::activated, this,
            [this](int index) { m_settings.setTransport(SIEMTransportKind(m_transport->itemData(index).toInt())); });
    connection->addRow(QStringLiteral("Transport"), m_transport);
    details->addLayout(connection);

    // TLS trust material.
    m_tlsGroup = new QWidget(m_details);
    // Everything that matters only for TLS lives in this one widget, which refresh() hides for
    // plain TCP.
    auto *tls = new QVBoxLayout(m_tlsGroup);
    tls->setContentsMargins(0, 0, 0, 0);
    tls->setSpacing(6);
    m_verify = SettingsForm::switchBox(QStringLiteral("Verify server certificate"), m_tlsGroup);
    m_verify->setObjectName(QStringLiteral("SIEMVerifySwitch"));
    m_verify->setChecked(m_settings.tlsVerify());
    connect(m_verify, &QCheckBox::toggled, &m_settings, &SIEMSettings::setTlsVerify);
    tls->addWidget(m_verify);
    m_verifyWarning = SettingsForm::caption(
        QStringLiteral("Certificate verification is OFF. The SIEM server's identity will not be checked — only "
                       "disable this for a trusted, isolated network."),
        m_tlsGroup, amberWarning);
    m_verifyWarning->setObjectName(QStringLiteral("SIEMVerifyWarning"));
    tls->addWidget(m_verifyWarning);

    auto *caRow = new QHBoxLayout;
    auto *caCaption =
        SettingsForm::symbolCaption(QStringLiteral("seal"), SettingsForm::secondaryColor(), &m_caLabel, m_tlsGroup);
    // The text label comes back through the out parameter, but the icon has to be looked up by
    // object name. The name must match the one the caption helper gives it: a miss returns null,
    // and refresh() passes this pointer to setSymbol(), which dereferences it.
    m_caIcon = caCaption->findChild<QLabel *>(QStringLiteral("SymbolCaptionIcon"));
    m_caLabel->setObjectName(QStringLiteral("SIEMCALabel"));
    caRow->addWidget(caCaption, 1);
    auto *importCA = new QPushButton(QStringLiteral("Import CA…"), m_tlsGroup);
    importCA->setObjectName(QStringLiteral("SIEMImportCAButton"));
    connect(importCA, &QPushButton::clicked, this, [this] {
        openFilePanel(this, QStringLiteral("Import CA…"), QStringLiteral("Certificates (*.pem *.crt *.cer *.der)"),
                      [this](const QString &path) { importCustomCA(path); });
    });
    caRow->addWidget(importCA);
    m_removeCA = new QPushButton(QStringLiteral("Remove"), m_tlsGroup);
    m_removeCA->setObjectName(QStringLiteral("SIEMRemoveCAButton"));
    m_removeCA->setStyleSheet(QStringLiteral("color: #F87171;"));
    // The stored certificate goes first, then the flag, and the transport is reset last, when both
    // already show the new state. The flag's change signal brings refresh(), which changes the
    // caption and hides this button.
    connect(m_removeCA, &QPushButton::clicked, this, [this] {
        SIEMSettings::removeCustomCA();
        m_settings.setHasCustomCA(false);
        m_exporter.resetTransport();
    });
    caRow->addWidget(m_removeCA);
    tls->addLayout(caRow);

    auto *identityRow = new QHBoxLayout;
    auto *identityCaption = SettingsForm::symbolCaption(QStringLiteral("seal"), SettingsForm::secondaryColor(),
                                                        &m_identityLabel, m_tlsGroup);
    m_identityIcon = identityCaption->findChild<QLabel *>(QStringLiteral("SymbolCaptionIcon"));
    m_identityLabel->setObjectName(QStringLiteral("SIEMIdentityLabel"));
    identityRow->addWidget(identityCaption, 1);
    m_removeIdentity = new QPushButton(QStringLiteral("Remove"), m_tlsGroup);
    m_removeIdentity->setObjectName(QStringLiteral("SIEMRemoveIdentityButton"));
    m_removeIdentity->setStyleSheet(QStringLiteral("color: #F87171;"));
    // Same order as for the CA: stored identity, flag, transport. Once the flag is off, refresh()
    // shows the import row again.
    connect(m_removeIdentity, &QPushButton::clicked, this, [this] {
        m_keychain.remove();
        m_settings.setHasClientIdentity(false);
        m_exporter.resetTransport();
    });
    identityRow->addWidget(m_removeIdentity);
    tls->addLayout(identityRow);

    // The passphrase and the import button share one widget so they show and hide together. The
    // row is visible only while no identity is installed, so replacing an identity starts with
    // removing the old one.
    m_importRow = new QWidget(m_tlsGroup);
    auto *importRow = new QHBoxLayout(m_importRow);
    importRow->setContentsMargins(0, 0, 0, 0);
    m_passphrase = roundedField(QStringLiteral("PKCS#12 passphrase (optional)"), m_importRow);
    m_passphrase->setObjectName(QStringLiteral("SIEMPassphraseField"));
    m_passphrase->setEchoMode(QLineEdit::Password);
    importRow->addWidget(m_passphrase, 1);
    auto *importP12 = new QPushButton(QStringLiteral("Import .p12…"), m_importRow);
    importP12->setObjectName(QStringLiteral("SIEMImportP12Button"));
    connect(importP12, &QPushButton::clicked, this, [this] {
        const QString passphrase = m_passphrase->text(); // as typed at the press
        // The panel doesn't block the form, so the passphrase field can still be edited before a
        // file is picked. The callback therefore carries its own copy.
        openFilePanel(this, QStringLiteral("Import .p12…"), QStringLiteral("PKCS#12 (*.p12 *.pfx)"),
                      [this, passphrase](const QString &path) { importClientIdentity(path, passphrase); });
    });
    importRow->addWidget(importP12);
    tls->addWidget(m_importRow);
    details->addWidget(m_tlsGroup);

    // Message shape.
    details->addWidget(SettingsForm::divider(m_details));
    auto *message = new QFormLayout;
    message->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_severity = new QComboBox(m_details);
    m_severity->setObjectName(QStringLiteral("SIEMSeverityPicker"));
    for (AuditSeverity severity : allAuditSeverities())
        m_severity->addItem(displayName(severity), int(severity));
    // Looked up by item data rather than by position, so the order in which the severities are
    // listed can change freely.
    m_severity->setCurrentIndex(m_severity->findData(int(m_settings.minSeverity())));
    connect(m_severity, &QComboBox::activated, this,
            [this](int index) { m_settings.setMinSeverity(AuditSeverity(m_severity->itemData(index).toInt())); });
    message->addRow(QStringLiteral("Minimum severity"), m_severity);
    m_facility = new QComboBox(m_details);
    m_facility->setObjectName(QStringLiteral("SIEMFacilityPicker"));
    m_facility->addItem(QStringLiteral("user (1)"), 1);
    // The label counts from zero while the item data keeps the facility code: 16 becomes "local0
    // (16)" and 23 becomes "local7 (23)". The first arg() fills %1 and the second fills %2.
    for (int code = 16; code <= 23; ++code)
        m_facility->addItem(QStringLiteral("local%1 (%2)").arg(code - 16).arg(code), code);
    // A facility written by other means selects nothing; it is still sent as stored.
    m_facility->setCurrentIndex(m_facility->findData(int(m_settings.facility())));
    connect(m_facility, &QComboBox::activated, this,
            [this](int index) { m_settings.setFacility(m_facility->itemData(index).toInt()); });
    message->addRow(QStringLiteral("Facility"), m_facility);
    // Titled like the connection fields: a value such as the default application name would
    // otherwise stand in the page with nothing saying what it is.
    m_appName = roundedField(QStringLiteral("Application name"), m_details);
    m_appName->setObjectName(QStringLiteral("SIEMAppNameField"));
    bindText(m_appName, m_settings.appName(), [this](const QString &text) { m_settings.setAppName(text); });
    message->addRow(QStringLiteral("Application name"), m_appName);
    m_enterpriseId = roundedField(QStringLiteral("Enterprise SD-ID / PEN (e.g. 12345)"), m_details);
    m_enterpriseId->setObjectName(QStringLiteral("SIEMEnterpriseIdField"));
    // Editing this field also drives the note below it: the change signal reaches refresh(), which
    // shows the note only while the ID is empty.
    bindText(m_enterpriseId, m_settings.enterpriseId(),
             [this](const QString &text) { m_settings.setEnterpriseId(text); });
    message->addRow(QStringLiteral("Enterprise SD-ID / PEN (e.g. 12345)"), m_enterpriseId);
    m_penNote = SettingsForm::caption(
        QStringLiteral("Structured data is omitted until an IANA Private Enterprise Number is set (OBRE will not claim "
                       "an unassigned PEN). Messages still send with a human-readable body."),
        m_details);
    m_penNote->setObjectName(QStringLiteral("SIEMPenNote"));
    message->addRow(m_penNote);
    m_organization = roundedField(QStringLiteral("Organization (optional metadata)"), m_details);
    m_organization->setObjectName(QStringLiteral("SIEMOrganizationField"));
    bindText(m_organization, m_settings.organization(),
             [this](const QString &text) { m_settings.setOrganization(text); });
    message->addRow(QStringLiteral("Organization (optional metadata)"), m_organization);
    details->addLayout(message);

    // Connection test.
    details->addWidget(SettingsForm::divider(m_details));
    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(8);
    m_testButton = new QPushButton(Symbols::icon(QStringLiteral("bolt.horizontal.circle")),
                                   QStringLiteral("Test Connection"), m_details);
    m_testButton->setObjectName(QStringLiteral("SIEMTestButton"));
    connect(m_testButton, &QPushButton::clicked, this, &SIEMSettingsSection::testConnection);
    testRow->addWidget(m_testButton, 0, Qt::AlignTop);
    m_spinner = new QProgressBar(m_details);
    // An equal minimum and maximum turn the bar into a busy indicator, since the test reports no
    // progress steps.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedSize(60, 8);
    m_spinner->setTextVisible(false);
    testRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_statusIcon = new QLabel(m_details);
    testRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_statusLabel = SettingsForm::caption(QString(), m_details);
    m_statusLabel->setObjectName(QStringLiteral("SIEMTestStatus"));
    testRow->addWidget(m_statusLabel, 1);
    testRow->addStretch(0);
    details->addLayout(testRow);

    // Added to the outer column and not to the details, so it stays readable while the export is
    // switched off.
    column->addWidget(SettingsForm::caption(
        QStringLiteral("Exports the same redacted audit events written to the local History. Secrets are never sent. "
                       "SIEM availability never affects local logging."),
        this));
}

// Derives the whole visible state anew and keeps none of its own, so it can run at any time after
// build() and as often as needed. Text fields and the severity and facility boxes aren't touched
// here.
void SIEMSettingsSection::refresh()
{
    const bool enabled = m_settings.enabled();
    const bool tls = m_settings.transport() == SIEMTransportKind::tls;
    m_enabled->setChecked(enabled);
    m_details->setVisible(enabled);
    m_transport->setCurrentIndex(tls ? 0 : 1);
    m_tlsGroup->setVisible(tls);
    m_verify->setChecked(m_settings.tlsVerify());
    // The warning sits inside the TLS group, so with plain TCP it stays hidden even when
    // verification is off.
    m_verifyWarning->setVisible(!m_settings.tlsVerify());

    const bool hasCA = m_settings.hasCustomCA();
    m_caLabel->setText(hasCA ? QStringLiteral("Custom CA installed")
                             : QStringLiteral("No custom CA (system roots only)"));
    setSymbol(m_caIcon, hasCA ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"),
              SettingsForm::secondaryColor());
    m_removeCA->setVisible(hasCA);
    const bool hasIdentity = m_settings.hasClientIdentity();
    m_identityLabel->setText(hasIdentity ? QStringLiteral("Client identity installed")
                                         : QStringLiteral("No client certificate (optional mTLS)"));
    setSymbol(m_identityIcon, hasIdentity ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"),
              SettingsForm::secondaryColor());
    m_removeIdentity->setVisible(hasIdentity);
    // The exact opposite of the remove button: either an identity can be removed or one can be
    // imported.
    m_importRow->setVisible(!hasIdentity);
    m_penNote->setVisible(m_settings.enterpriseId().isEmpty());

    // Disabled while a test runs, so the button can't start a second one before the first has
    // reported.
    m_testButton->setEnabled(!m_settings.host().isEmpty() && m_status != TestStatus::testing);
    m_spinner->setVisible(m_status == TestStatus::testing);
    // Any other status leaves the icon and the text hidden; while testing, the spinner shows in
    // their place.
    const bool done = m_status == TestStatus::success || m_status == TestStatus::failure;
    m_statusIcon->setVisible(done);
    m_statusLabel->setVisible(done);
    if (done) {
        const bool ok = m_status == TestStatus::success;
        setSymbol(m_statusIcon, ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill"),
                  ok ? successGreen : failureRed);
        // Changes a copy of the label's palette and puts it back, so the other color roles stay as
        // they were.
        QPalette palette = m_statusLabel->palette();
        palette.setColor(QPalette::WindowText, ok ? successGreen : failureRed);
        m_statusLabel->setPalette(palette);
        m_statusLabel->setText(m_statusText);
        // A failure may take three lines, a success two.
        SettingsForm::limitLines(m_statusLabel, ok ? 2 : 3);
    }
}

// Both members are stored before refresh() reads them, and the signal goes out last, so listeners
// find the widgets already up to date. Import failures use the same status line as the connection
// test, so the latest report replaces the one before.
void SIEMSettingsSection::setStatus(TestStatus status, const QString &text)
{
    m_status = status;
    m_statusText = text;
    refresh();
    emit testStatusChanged();
}

void SIEMSettingsSection::importCustomCA(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The bytes are parsed before anything is installed, so a file without a readable certificate
    // leaves the present CA and its flag untouched.
    if (SIEMSettings::parseCertificates(bytes).isEmpty()) {
        setStatus(TestStatus::failure, QStringLiteral("Selected file is not a valid certificate."));
        return;
    }
    (void)SIEMSettings::installCustomCA(bytes);
    // The flag is taken from what is actually installed, not from the result of the install call.
    // If installing fails, the caption still tells what is there.
    m_settings.setHasCustomCA(SIEMSettings::customCAInstalled());
    m_exporter.resetTransport();
}

// Stores the bundle first and then reads the identity back as proof that it can be used. Only when
// both steps succeed are the flag set and the transport reset.
void SIEMSettingsSection::importClientIdentity(const QString &path, const QString &passphrase)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (const auto saved = m_keychain.save(bytes, passphrase); !saved) {
        setStatus(TestStatus::failure,
                  QStringLiteral("Could not store client identity: ") + saved.error().description());
        return;
    }
    if (m_keychain.identity()) {
        m_settings.setHasClientIdentity(true);
        // The passphrase leaves the field only after a successful import. After a failure it
        // stays, so a typing mistake can be corrected in place.
        m_passphrase->clear();
        m_exporter.resetTransport();
        return;
    }
    // The bundle was stored but yields no identity, so it is taken out again. Otherwise an
    // unusable entry would remain while the flag says that none is installed.
    m_keychain.remove();
    setStatus(TestStatus::failure, QStringLiteral("PKCS#12 import failed — check the passphrase."));
}

void SIEMSettingsSection::testConnection()
{
    // Switches to testing first, which disables the button and shows the spinner before the work
    // begins.
    setStatus(TestStatus::testing);
    // The settings as stored at the press; later edits don't change this test.
    auto *watcher = new QFutureWatcher<SyslogExporter::TestResult>(this);
    // Connected before setFuture(), so that even a future that has already finished is reported.
    // The watcher is a child of the section: if the section is destroyed first, the watcher goes
    // with it and this handler doesn't run.
    connect(watcher, &QFutureWatcher<SyslogExporter::TestResult>::finished, this, [this, watcher] {
        // The watcher is emitting this very signal, so it can't be deleted directly. Deletion
        // waits for the event loop, which keeps result() on the next line valid.
        watcher->deleteLater();
        const SyslogExporter::TestResult result = watcher->result();
        // The result holds either the text to show for a success or an error whose description
        // becomes the failure text.
        if (result)
            setStatus(TestStatus::success, *result);
        else
            setStatus(TestStatus::failure, result.error().description());
    });
    watcher->setFuture(m_exporter.testConnection(SIEMSettings::loadConfig()));
}

} // namespace obre

#include "moc_SIEMSettingsSection.cpp"
