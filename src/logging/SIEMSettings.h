#pragma once

#include "SIEMConfig.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <expected>

namespace obre {

class SyslogExporter;
class UserDefaults;

// The editable SIEM settings the settings page binds to. Every assignment is written to
// the user defaults at once; those that change where or how the exporter connects also
// make it drop its connection. Lives on the UI thread.
class SIEMSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(qint64 port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool tlsVerify READ tlsVerify WRITE setTlsVerify NOTIFY tlsVerifyChanged)
    Q_PROPERTY(qint64 facility READ facility WRITE setFacility NOTIFY facilityChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    Q_PROPERTY(QString enterpriseId READ enterpriseId WRITE setEnterpriseId NOTIFY enterpriseIdChanged)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization NOTIFY organizationChanged)
    Q_PROPERTY(bool hasCustomCA READ hasCustomCA WRITE setHasCustomCA NOTIFY hasCustomCAChanged)
    Q_PROPERTY(bool hasClientIdentity READ hasClientIdentity WRITE setHasClientIdentity NOTIFY hasClientIdentityChanged)
    Q_PROPERTY(qint64 droppedEvents READ droppedEvents NOTIFY droppedEventsChanged)

public:
    SIEMSettings(UserDefaults &defaults, SyslogExporter &exporter, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    QString host() const { return m_host; }
    qint64 port() const { return m_port; }
    SIEMTransportKind transport() const { return m_transport; }
    bool tlsVerify() const { return m_tlsVerify; }
    qint64 facility() const { return m_facility; }
    AuditSeverity minSeverity() const { return m_minSeverity; }
    QString appName() const { return m_appName; }
    QString enterpriseId() const { return m_enterpriseId; }
    QString organization() const { return m_organization; }
    bool hasCustomCA() const { return m_hasCustomCA; }
    bool hasClientIdentity() const { return m_hasClientIdentity; }
    // Events the exporter dropped unsent (its queue was full, or export stopped) since the program started.
    qint64 droppedEvents() const { return m_droppedEvents; }

    void setEnabled(bool value);
    void setHost(const QString &value);
    void setPort(qint64 value);
    void setTransport(SIEMTransportKind value);
    void setTlsVerify(bool value);
    void setFacility(qint64 value);
    void setMinSeverity(AuditSeverity value);
    void setAppName(const QString &value);
    void setEnterpriseId(const QString &value);
    void setOrganization(const QString &value);
    void setHasCustomCA(bool value);
    void setHasClientIdentity(bool value);

    // --- The stored configuration, read without an instance (any thread). ---
    static SIEMConfig loadConfig();
    static SIEMConfig loadConfig(UserDefaults &defaults);
    static bool isExportEnabled();
    static QString customCAURL();
    static bool customCAInstalled();
    // Writes the picked file's bytes unchanged, atomically, mode 0600. The error is the file system's text.
    static std::expected<void, QString> installCustomCA(const QByteArray &bytes);
    static void removeCustomCA();
    static QList<QSslCertificate> parseCertificates(const QByteArray &bytes);
    // The custom CA file's certificates as DER, in file order.
    static QList<QByteArray> customCACertificateData();

signals:
    void enabledChanged();
    void hostChanged();
    void portChanged();
    void transportChanged();
    void tlsVerifyChanged();
    void facilityChanged();
    void minSeverityChanged();
    void appNameChanged();
    void enterpriseIdChanged();
    void organizationChanged();
    void hasCustomCAChanged();
    void hasClientIdentityChanged();
    void droppedEventsChanged();

private:
    void store(const QString &key, const QVariant &value, bool resetsTransport);

    UserDefaults &m_defaults;
    SyslogExporter &m_exporter;
    bool m_enabled = false;
    QString m_host;
    qint64 m_port = 6514;
    SIEMTransportKind m_transport = SIEMTransportKind::tls;
    bool m_tlsVerify = true;
    qint64 m_facility = 16;
    AuditSeverity m_minSeverity = AuditSeverity::info;
    QString m_appName;
    QString m_enterpriseId;
    QString m_organization;
    bool m_hasCustomCA = false;
    bool m_hasClientIdentity = false;
    qint64 m_droppedEvents = 0;
};

} // namespace obre
