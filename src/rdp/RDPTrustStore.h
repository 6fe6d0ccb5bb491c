#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace obre {

// Pins of RDP server certificates by host and port, kept in "rdp_trusted_certs.json".
// UI thread only.
class RDPTrustStore {
public:
    struct Entry {
        QString fingerprint; // normalised
        QString commonName;
        QString issuer;
        QDateTime trustedAt;

        static std::optional<Entry> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
        bool operator==(const Entry &) const = default;
    };

    enum class Verdict { trusted, unknown, changed, noFingerprint };

    // A store over a file (nothing: memory only), loaded at once. The program's is over
    // defaultFileURL(), owned by whoever runs remote desktops and handed to their views.
    explicit RDPTrustStore(std::optional<QString> fileURL);

    std::optional<QString> entry(const QString &host, int port) const;
    Verdict check(const QString &host, int port, const QString &fingerprint) const;
    bool trust(const QString &host, int port, const QString &fingerprint, const QString &commonName,
               const QString &issuer);

    static QString normalizeFingerprint(const QString &fingerprint);
    // "OBRE/rdp_trusted_certs.json" in the application-support folder (the folder is made).
    static std::optional<QString> defaultFileURL();
    void save();

    const QMap<QString, Entry> &entries() const { return m_entries; }
    std::optional<QString> fileURL() const { return m_fileURL; }

private:
    static QString key(const QString &host, int port);
    void load();

    std::optional<QString> m_fileURL;
    QMap<QString, Entry> m_entries;
    // Pins of the file that didn't decode: written back untouched so no save loses them.
    QJsonObject m_undecodable;
    // The file existed but couldn't be read as a whole: it is moved aside before the first save.
    bool m_preserveBeforeSave = false;
};

} // namespace obre
