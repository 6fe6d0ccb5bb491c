#include "VaultSettingsSection.h"

#include "platform/ui/SettingsFormParts.h"
#include "platform/ui/Symbols.h"
#include "security/VaultClient.h"
#include "security/VaultSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace obre {

namespace {
const QColor okGreen(0x4A, 0xDE, 0x80);
const QColor failRed(0xF8, 0x71, 0x71);

QString blanksTrimmed(const QString &text)
{
    return trimmedOf(text, u" \t");
}

void setGlyph(QLabel *label, const QString &name, const QColor &tint)
{
    label->setPixmap(Symbols::icon(name, tint).pixmap(QSize(12, 12), label->devicePixelRatioF()));
}

} // namespace

VaultSettingsSection::VaultSettingsSection(VaultSettings &settings, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_network(network)
{
    setObjectName(QStringLiteral("VaultSettingsSection"));
    build();
    connect(&settings, &VaultSettings::isEnabledChanged, this, &VaultSettingsSection::refresh);
    connect(&settings, &VaultSettings::serverURLStringChanged, this, &VaultSettingsSection::refresh);
    connect(&settings, &VaultSettings::kvMountChanged, this, &VaultSettingsSection::refresh);
    // The keychain is asked when the section opens and after each save or clear, not per keystroke.
    connect(&settings, &VaultSettings::tokenChanged, this, [this] {
        m_tokenStored = m_settings.hasStoredToken();
        refresh();
    });
    m_tokenStored = settings.hasStoredToken();
    refresh();
}

void VaultSettingsSection::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_enabled = SettingsForm::switchBox(QStringLiteral("Enable HashiCorp Vault"), this);
    m_enabled->setObjectName(QStringLiteral("VaultEnabledSwitch"));
    m_enabled->setToolTip(QStringLiteral("Resolve session passwords from Vault at connect time"));
    m_enabled->setChecked(m_settings.isEnabled());
    connect(m_enabled, &QCheckBox::toggled, &m_settings, &VaultSettings::setEnabled);
    column->addWidget(m_enabled);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_server = new QLineEdit(m_settings.serverURLString(), this);
    m_server->setObjectName(QStringLiteral("VaultServerField"));
    m_server->setPlaceholderText(QStringLiteral("https://vault.example.com:8200"));
    connect(m_server, &QLineEdit::textEdited, &m_settings, &VaultSettings::setServerURLString);
    form->addRow(QStringLiteral("Server URL"), m_server);
    m_mount = new QLineEdit(m_settings.kvMount(), this);
    m_mount->setObjectName(QStringLiteral("VaultMountField"));
    m_mount->setPlaceholderText(QStringLiteral("secret"));
    connect(m_mount, &QLineEdit::textEdited, &m_settings, &VaultSettings::setKvMount);
    form->addRow(QStringLiteral("KV v2 mount"), m_mount);
    column->addLayout(form);
    m_addressWarning = SettingsForm::caption(VaultError::insecureAddress().description(), this, failRed);
    m_addressWarning->setObjectName(QStringLiteral("VaultAddressWarning"));
    column->addWidget(m_addressWarning);

    auto *tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(8);
    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("VaultTokenField"));
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setAccessibleName(QStringLiteral("Vault token"));
    connect(m_token, &QLineEdit::textChanged, this, &VaultSettingsSection::refresh);
    connect(m_token, &QLineEdit::returnPressed, this, [this] {
        if (m_save->isEnabled())
            m_save->click();
    });
    tokenRow->addWidget(m_token, 1);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("VaultSaveTokenButton"));
    connect(m_save, &QPushButton::clicked, this, [this] {
        saveToken(m_token->text());
        m_token->clear();
    });
    tokenRow->addWidget(m_save);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_clear->setObjectName(QStringLiteral("VaultClearTokenButton"));
    connect(m_clear, &QPushButton::clicked, this, [this] { saveToken(QString()); });
    tokenRow->addWidget(m_clear);
    column->addLayout(tokenRow);

    auto *status =
        SettingsForm::symbolCaption(QStringLiteral("seal"), SettingsForm::secondaryColor(), &m_tokenCaption, this);
    m_tokenIcon = status->findChild<QLabel *>(QStringLiteral("SymbolCaptionIcon"));
    // The section's rows centre their items: the seal sits level with its caption.
    status->layout()->setAlignment(m_tokenIcon, Qt::AlignVCenter);
    m_tokenCaption->setObjectName(QStringLiteral("VaultTokenStatus"));
    column->addWidget(status);
    column->addWidget(SettingsForm::divider(this));

    auto *testRow = new QHBoxLayout;
    testRow->setSpacing(8);
    m_testPath = new QLineEdit(this);
    m_testPath->setObjectName(QStringLiteral("VaultTestPathField"));
    m_testPath->setPlaceholderText(QStringLiteral("prod/win-admin"));
    m_testPath->setAccessibleName(QStringLiteral("Test path"));
    connect(m_testPath, &QLineEdit::textChanged, this, &VaultSettingsSection::refresh);
    testRow->addWidget(m_testPath, 1);
    m_test = new QPushButton(QStringLiteral("Test"), this);
    m_test->setObjectName(QStringLiteral("VaultTestButton"));
    connect(m_test, &QPushButton::clicked, this, &VaultSettingsSection::runTest);
    testRow->addWidget(m_test);
    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    testRow->addWidget(m_spinner);
    column->addLayout(testRow);

    m_result = SettingsForm::symbolCaption(QStringLiteral("checkmark.circle.fill"), okGreen, &m_resultLabel, this);
    m_resultIcon = m_result->findChild<QLabel *>(QStringLiteral("SymbolCaptionIcon"));
    m_result->layout()->setAlignment(m_resultIcon, Qt::AlignVCenter);
    m_resultLabel->setObjectName(QStringLiteral("VaultTestResult"));
    column->addWidget(m_result);

    column->addWidget(SettingsForm::caption(
        QStringLiteral("A session can reference a secret as `path#field` (e.g. `prod/win-admin#password`). The "
                       "password is fetched from Vault at connect time and never stored on this device."),
        this));
}

QString VaultSettingsSection::resultText() const
{
    switch (m_testState) {
    case TestState::ok:
        return m_fields.isEmpty() ? QStringLiteral("Read OK (no fields)")
                                  : QStringLiteral("Read OK — fields: ") + m_fields.join(QStringLiteral(", "));
    case TestState::failed:
        return m_failure;
    case TestState::idle:
    case TestState::running:
        break;
    }
    return {};
}

void VaultSettingsSection::refresh()
{
    const bool enabled = m_settings.isEnabled();
    const bool stored = m_tokenStored;
    m_enabled->setChecked(enabled);
    if (m_server->text() != m_settings.serverURLString())
        m_server->setText(m_settings.serverURLString());
    m_server->setEnabled(enabled);
    if (m_mount->text() != m_settings.kvMount())
        m_mount->setText(m_settings.kvMount());
    m_mount->setEnabled(enabled);
    const QUrl address(blanksTrimmed(m_settings.serverURLString()));
    m_addressWarning->setVisible(!address.scheme().isEmpty() && VaultSettings::addressProblem(address).has_value());

    m_token->setEnabled(enabled);
    m_token->setPlaceholderText(stored ? QStringLiteral("•••••••• (stored)") : QStringLiteral("hvs.…"));
    m_save->setEnabled(enabled && !blanksTrimmed(m_token->text()).isEmpty());
    m_clear->setVisible(stored);
    m_clear->setEnabled(enabled);
    setGlyph(m_tokenIcon, stored ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("seal"),
             stored ? okGreen : SettingsForm::secondaryColor());
    m_tokenCaption->setText(!m_tokenProblem.isEmpty() ? m_tokenProblem
                                : stored              ? QStringLiteral("Token stored in the keyring")
                                                      : QStringLiteral("No token set"));

    const bool running = m_testState == TestState::running;
    m_testPath->setEnabled(enabled);
    m_test->setEnabled(enabled && !blanksTrimmed(m_testPath->text()).isEmpty() && !running);
    m_test->setVisible(!running);
    m_spinner->setVisible(running);
    const bool shown = m_testState == TestState::ok || m_testState == TestState::failed;
    m_result->setVisible(shown);
    if (shown) {
        const bool ok = m_testState == TestState::ok;
        setGlyph(m_resultIcon, ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill"),
                 ok ? okGreen : failRed);
        m_resultLabel->setText(resultText());
        m_resultLabel->setMaximumHeight(ok ? m_resultLabel->fontMetrics().lineSpacing() * 2 + 2 : QWIDGETSIZE_MAX);
    }
}

void VaultSettingsSection::saveToken(const QString &token)
{
    const auto saved = m_settings.setToken(token);
    m_tokenProblem = saved ? QString() : saved.error().description();
    refresh();
}

void VaultSettingsSection::runTest()
{
    m_testState = TestState::running;
    refresh();
    emit testStateChanged();
    QCoro::connect(m_settings.testRead(m_testPath->text(), m_network), this,
                   [this](const std::expected<VaultFieldNames, VaultError> &result) {
                       if (result) {
                           m_testState = TestState::ok;
                           m_fields = result->names;
                       } else {
                           m_testState = TestState::failed;
                           m_failure = result.error().description();
                       }
                       refresh();
                       emit testStateChanged();
                   });
}

} // namespace obre

#include "moc_VaultSettingsSection.cpp"
