#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

namespace obre {

class VaultSettings;

// The Vault block of the security settings page: the switch, address and mount (written
// through at once), the token saved to or cleared from the keychain, and a test read.
class VaultSettingsSection : public QWidget {
    Q_OBJECT
public:
    enum class TestState { ok, failed, idle, running };

    VaultSettingsSection(VaultSettings &settings, QNetworkAccessManager *network, QWidget *parent = nullptr);

    TestState testState() const { return m_testState; }
    QString resultText() const;

signals:
    void testStateChanged();

private:
    void build();
    void refresh();
    void saveToken(const QString &token);
    void runTest();

    VaultSettings &m_settings;
    QNetworkAccessManager *m_network;
    TestState m_testState = TestState::idle;
    QStringList m_fields;
    QString m_failure;
    QString m_tokenProblem;
    bool m_tokenStored = false;

    QCheckBox *m_enabled = nullptr;
    QLineEdit *m_server = nullptr;
    QLabel *m_addressWarning = nullptr;
    QLineEdit *m_mount = nullptr;
    QLineEdit *m_token = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_tokenIcon = nullptr;
    QLabel *m_tokenCaption = nullptr;
    QLineEdit *m_testPath = nullptr;
    QPushButton *m_test = nullptr;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_result = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultLabel = nullptr;
};

} // namespace obre
