/*
 * Remembers which certificate fingerprint was accepted for a host and port, and tells a caller
 * whether a presented one matches. The constructor loads a JSON file into m_entries; check and
 * entry only read that map, while trust changes it and rewrites the whole file through save.
 * Values that do not decode travel from load to save in m_undecodable, and a file that fails as a
 * whole sets m_preserveBeforeSave, which save acts on before it writes.
 */
#include "RDPTrustStore.h"

#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "rdp/RDPAuditEvents.h"

#include <QFile>
#include <QJsonDocument>

namespace obre {

namespace {

// Falls back to the form without milliseconds, which is what toJson writes. When both fail the
// result is an invalid date, and fromJson rejects the entry.
QDateTime parseIsoDate(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    return date;
}

} // namespace

std::optional<RDPTrustStore::Entry> RDPTrustStore::Entry::fromJson(const QJsonValue &value)
{
    // A value that is no object turns into an empty one here, so it fails the string checks below
    // like an entry with missing fields.
    const QJsonObject object = value.toObject();
    const QJsonValue fingerprint = object.value(QStringLiteral("fingerprint")),
                     commonName = object.value(QStringLiteral("commonName")),
                     issuer = object.value(QStringLiteral("issuer")),
                     trustedAt = object.value(QStringLiteral("trustedAt"));
    if (!fingerprint.isString() || !commonName.isString() || !issuer.isString() || !trustedAt.isString())
        return std::nullopt;
    const QDateTime date = parseIsoDate(trustedAt.toString());
    if (!date.isValid())
        return std::nullopt;
    return Entry{fingerprint.toString(), commonName.toString(), issuer.toString(), date};
}

QJsonObject RDPTrustStore::Entry::toJson() const
{
    return {{QStringLiteral("fingerprint"), fingerprint},
            {QStringLiteral("commonName"), commonName},
            {QStringLiteral("issuer"), issuer},
            {QStringLiteral("trustedAt"), trustedAt.toUTC().toString(Qt::ISODate)}};
}

RDPTrustStore::RDPTrustStore(std::optional<QString> fileURL)
    : m_fileURL(std::move(fileURL))
{
    load();
}

std::optional<QString> RDPTrustStore::defaultFileURL()
{
    return AppPaths::dataFile(QStringLiteral("rdp_trusted_certs.json"));
}

// "AB:CD 0F" becomes "abcd0f". Both check and trust pass their input through here, so the way a
// fingerprint is written does not affect the comparison.
QString RDPTrustStore::normalizeFingerprint(const QString &fingerprint)
{
    QString normalized;
    for (const QChar c : fingerprint.toLower())
        if (!c.isSpace() && c != QLatin1Char(':'))
            normalized += c;
    return normalized;
}

// Host names differing only in case share one pin: "Server" with 3389 gives "server:3389". The
// same text is the member name in the file.
QString RDPTrustStore::key(const QString &host, int port)
{
    return host.toLower() + QLatin1String(":") + QString::number(port);
}

void RDPTrustStore::load()
{
    if (!m_fileURL)
        return;
    QFile file(*m_fileURL);
    // A missing file is a normal first start: the store stays empty and nothing is logged.
    if (!file.exists())
        return;
    QJsonParseError error;
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The error is checked after readAll as well, so a read that broke off halfway is not taken
    // for the full file.
    const bool readFailed = !file.isOpen() || file.error() != QFileDevice::NoError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (readFailed || !document.isObject()) {
        m_preserveBeforeSave = true;
        AppLogger::shared().log(
            QLatin1String("RDP trust store: '") + *m_fileURL
                + QLatin1String("' could not be read; it will be kept aside before the next pin is saved."),
            LogCategory::warning, LogSource::security);
        return;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto entry = Entry::fromJson(it.value())) {
            m_entries.insert(it.key(), *entry);
        } else {
            // The raw value is kept so that save can write it back; check meanwhile reports this
            // host as unknown.
            m_undecodable.insert(it.key(), it.value());
            AppLogger::shared().log(QLatin1String("RDP trust store: skipped an unreadable pin for '") + it.key()
                                        + QLatin1String("'."),
                                    LogCategory::warning, LogSource::security);
        }
    }
}

std::optional<QString> RDPTrustStore::entry(const QString &host, int port) const
{
    const auto it = m_entries.find(key(host, port));
    if (it == m_entries.end())
        return std::nullopt;
    return it->fingerprint;
}

RDPTrustStore::Verdict RDPTrustStore::check(const QString &host, int port, const QString &fingerprint) const
{
    const QString normalized = normalizeFingerprint(fingerprint);
    // Tested before the lookup, so an empty fingerprint gives noFingerprint even for a host that
    // has a pin.
    if (normalized.isEmpty())
        return Verdict::noFingerprint;
    const auto it = m_entries.find(key(host, port));
    if (it == m_entries.end())
        return Verdict::unknown;
    return it->fingerprint == normalized ? Verdict::trusted : Verdict::changed;
}

// Returns true once the pin is in memory, even if save could only log a failure. An empty
// fingerprint changes nothing and returns false.
bool RDPTrustStore::trust(const QString &host, int port, const QString &fingerprint, const QString &commonName,
                          const QString &issuer)
{
    const QString normalized = normalizeFingerprint(fingerprint);
    if (normalized.isEmpty())
        return false;
    const QString pinKey = key(host, port);
    // Read before the insert below overwrites it; the choice of audit event depends on the old
    // fingerprint.
    const std::optional<QString> previous =
        m_entries.contains(pinKey) ? std::optional(m_entries.value(pinKey).fingerprint) : std::nullopt;
    // Cut to whole seconds because toJson stores no fraction, so an entry equals itself after a
    // reload.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    m_entries.insert(pinKey, Entry{normalized, commonName, issuer, now});
    m_undecodable.remove(pinKey);
    save();
    // Trusting the same fingerprint again renews the entry and its date but raises no audit event.
    if (!previous)
        RDPAuditEvents::certificateTrusted(host, port, normalized, commonName, issuer);
    else if (*previous != normalized)
        RDPAuditEvents::certificateChanged(host, port, normalized, commonName, issuer);
    return true;
}

void RDPTrustStore::save()
{
    if (!m_fileURL)
        return;
    if (m_preserveBeforeSave) {
        // Never replace a file we couldn't read with what little we know: move it aside first.
        const QString aside = *m_fileURL + QLatin1String(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // A failed rename matters only while the file is still there; if it has vanished there is
        // nothing to lose. On the return below the flag stays set, so the next save tries again.
        if (!QFile::rename(*m_fileURL, aside) && QFile::exists(*m_fileURL)) {
            AppLogger::shared().log(QLatin1String("RDP trust store: could not keep '") + *m_fileURL
                                        + QLatin1String("' aside; the pin stays in memory for this run."),
                                    LogCategory::error, LogSource::security);
            return;
        }
        m_preserveBeforeSave = false;
    }
    // Undecoded values go in first, so a decoded entry with the same key would win.
    QJsonObject object = m_undecodable;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        object.insert(it.key(), it->toJson());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);

    if (auto written = AtomicFile::replace(*m_fileURL, bytes); !written)
        AppLogger::shared().log(QLatin1String("RDP trust store: could not save the pins: ") + written.error(),
                                LogCategory::error, LogSource::security);
}

} // namespace obre
