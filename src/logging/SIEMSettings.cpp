/*
 * Holds the editable SIEM settings in memory and writes each assignment through to the user
 * defaults. The constructor fills the members from a stored snapshot; after that the setters
 * compare, assign, store, reset the exporter's connection where needed, and signal last. The
 * dropped-event count flows the other way, from the exporter's signal into a member.
 */
#include "SIEMSettings.h"

#include "SIEMKeychain.h"
#include "SyslogExporter.h"
#include "platform/UserDefaults.h"

namespace obre {

SIEMSettings::SIEMSettings(UserDefaults &defaults, SyslogExporter &exporter, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_exporter(exporter)
{
    // Members are assigned directly, not through the setters, so construction writes nothing back,
    // resets no connection and emits no change signals.
    const SIEMConfig config = loadConfig(defaults);
    m_enabled = config.enabled;
    m_host = config.host;
    m_port = config.port;
    m_transport = config.transport;
    m_tlsVerify = config.tlsVerify;
    m_facility = config.facility;
    m_minSeverity = config.minSeverity;
    m_appName = config.appName;
    m_enterpriseId = config.enterpriseId;
    m_organization = config.organization;
    m_hasCustomCA = config.caCertPath.has_value();
    m_hasClientIdentity = config.hasClientIdentity;

    m_droppedEvents = exporter.droppedEvents();
    // With this object as the context, the connection ends when the settings object is destroyed.
    // A total equal to the known one is swallowed, so listeners hear real changes alone.
    connect(&exporter, &SyslogExporter::droppedEventsChanged, this, [this](qint64 total) {
        if (total == m_droppedEvents)
            return;
        m_droppedEvents = total;
        emit droppedEventsChanged();
    });
}

void SIEMSettings::store(const QString &key, const QVariant &value, bool resetsTransport)
{
    // The value is stored before the reset, so a configuration loaded after the reset already sees
    // it.
    m_defaults.setValue(key, value);
    if (resetsTransport)
        m_exporter.resetTransport();
}

// Every assignment is written through, an equal value included, as the page's bindings expect.
#define OBRE_SIEM_SETTER(Setter, Type, member, signal, key, stored, resets)                                            \
    void SIEMSettings::Setter(Type value)                                                                              \
    {                                                                                                                  \
        const bool changed = !(member == value);                                                                       \
        member = value;                                                                                                \
        store(QStringLiteral(key), stored, resets);                                                                    \
        if (changed)                                                                                                   \
            emit signal();                                                                                             \
    }

// The last argument is true for settings that decide whether, where or how to connect, and false
// for those that affect the messages. Setting port 6514 when it is already 6514 still stores it
// and resets the connection, but emits no portChanged. Enum values are stored as their raw text,
// the form loadConfig() parses.
OBRE_SIEM_SETTER(setEnabled, bool, m_enabled, enabledChanged, "siem.enabled", value, true)
OBRE_SIEM_SETTER(setHost, const QString &, m_host, hostChanged, "siem.host", value, true)
OBRE_SIEM_SETTER(setPort, qint64, m_port, portChanged, "siem.port", value, true)
OBRE_SIEM_SETTER(setTransport, SIEMTransportKind, m_transport, transportChanged, "siem.transport", toRaw(value), true)
OBRE_SIEM_SETTER(setTlsVerify, bool, m_tlsVerify, tlsVerifyChanged, "siem.tlsVerify", value, true)
OBRE_SIEM_SETTER(setFacility, qint64, m_facility, facilityChanged, "siem.facility", value, false)
OBRE_SIEM_SETTER(setMinSeverity, AuditSeverity, m_minSeverity, minSeverityChanged, "siem.minSeverity", toRaw(value),
                 false)
OBRE_SIEM_SETTER(setAppName, const QString &, m_appName, appNameChanged, "siem.appName", value, false)
OBRE_SIEM_SETTER(setEnterpriseId, const QString &, m_enterpriseId, enterpriseIdChanged, "siem.enterpriseId", value,
                 false)
OBRE_SIEM_SETTER(setOrganization, const QString &, m_organization, organizationChanged, "siem.organization", value,
                 false)

#undef OBRE_SIEM_SETTER

void SIEMSettings::setHasCustomCA(bool value)
{
    // This flag mirrors whether the CA file exists and is not stored; the next start derives it
    // from the file again. Setting it neither installs nor removes the file.
    if (m_hasCustomCA == value)
        return;
    m_hasCustomCA = value;
    emit hasCustomCAChanged();
}

void SIEMSettings::setHasClientIdentity(bool value)
{
    // Like the CA flag, this lives in memory alone: the keychain item is not touched, and the
    // constructor works the value out anew.
    if (m_hasClientIdentity == value)
        return;
    m_hasClientIdentity = value;
    emit hasClientIdentityChanged();
}

} // namespace obre

#include "moc_SIEMSettings.cpp"
