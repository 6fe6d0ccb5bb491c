#pragma once

#include "monitoring/SessionFingerprint.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

namespace obre {

struct Session;

// Caches one fingerprint per session; a removed entry is guessed again when next asked for.
// UI thread only.
class SessionFingerprintService : public QObject {
    Q_OBJECT
public:

    explicit SessionFingerprintService(QObject *parent = nullptr);

    const QHash<QUuid, SessionFingerprint> &fingerprints() const { return m_fingerprints; }
    // The stored guess, or a new one that is stored.
    SessionFingerprint fingerprint(const Session &session);
    void setFingerprint(const QUuid &sessionId, const SessionFingerprint &fingerprint);
    // Nothing happens for a session without an entry.
    void removeFingerprint(const QUuid &sessionId);

signals:
    void fingerprintsChanged();

private:
    QHash<QUuid, SessionFingerprint> m_fingerprints;
};

} // namespace obre
