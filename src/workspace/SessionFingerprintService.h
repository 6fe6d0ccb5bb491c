#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

namespace obre {

// The guessed operating system and device kind of a saved session.
struct SessionFingerprint {
    QString operatingSystem;
    QString deviceKind;

    bool operator==(const SessionFingerprint &) const = default;
};

// Caches one fingerprint per session; a removed entry is guessed again when next asked for.
// UI thread only.
class SessionFingerprintService : public QObject {
    Q_OBJECT
public:
    static SessionFingerprintService &shared();

    explicit SessionFingerprintService(QObject *parent = nullptr);

    const QHash<QUuid, SessionFingerprint> &fingerprints() const { return m_fingerprints; }
    void setFingerprint(const QUuid &sessionId, const SessionFingerprint &fingerprint);
    // Nothing happens for a session without an entry.
    void removeFingerprint(const QUuid &sessionId);

signals:
    void fingerprintsChanged();

private:
    QHash<QUuid, SessionFingerprint> m_fingerprints;
};

} // namespace obre
