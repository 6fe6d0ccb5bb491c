#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace obre {

class SIEMKeychain;
class SIEMSettings;
class SyslogExporter;

// The SIEM export block of the security settings page. Every control writes straight to the
// settings (which persist and reconnect the exporter themselves); the block keeps only the
// pass phrase being typed and the status of the last test or import.
class SIEMSettingsSection : public QWidget {
    Q_OBJECT
public:
    enum class TestStatus { success, failure, idle, testing };

    SIEMSettingsSection(SIEMSettings &settings, SyslogExporter &exporter, SIEMKeychain &keychain,
                        QWidget *parent = nullptr);
    ~SIEMSettingsSection() override;

    TestStatus testStatus() const { return m_status; }
    QString statusText() const { return m_statusText; }

    // What the file panels do with the chosen file (public so the flows can be driven directly).
    void importCustomCA(const QString &path);
    void importClientIdentity(const QString &path, const QString &passphrase);
    void testConnection();

signals:
    void testStatusChanged();

private:
    void build();
    void refresh();
    void setStatus(TestStatus status, const QString &text = {});

    SIEMSettings &m_settings;
    SyslogExporter &m_exporter;
    SIEMKeychain &m_keychain;
    TestStatus m_status = TestStatus::idle;
    QString m_statusText;

    QCheckBox *m_enabled = nullptr;
    QWidget *m_details = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QComboBox *m_transport = nullptr;
    QWidget *m_tlsGroup = nullptr;
    QCheckBox *m_verify = nullptr;
    QLabel *m_verifyWarning = nullptr;
    QLabel *m_caLabel = nullptr;
    QLabel *m_caIcon = nullptr;
    QPushButton *m_removeCA = nullptr;
    QLabel *m_identityLabel = nullptr;
    QLabel *m_identityIcon = nullptr;
    QPushButton *m_removeIdentity = nullptr;
    QWidget *m_importRow = nullptr;
    QLineEdit *m_passphrase = nullptr;
    QComboBox *m_severity = nullptr;
    QComboBox *m_facility = nullptr;
    QLineEdit *m_appName = nullptr;
    QLineEdit *m_enterpriseId = nullptr;
    QLabel *m_penNote = nullptr;
    QLineEdit *m_organization = nullptr;
    QPushButton *m_testButton = nullptr;
    QProgressBar *m_spinner = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusLabel = nullptr;
};

} // namespace obre
