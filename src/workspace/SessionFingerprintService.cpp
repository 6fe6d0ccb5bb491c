#include "workspace/SessionFingerprintService.h"

namespace obre {

SessionFingerprintService &SessionFingerprintService::shared()
{
    static SessionFingerprintService *instance = new SessionFingerprintService;
    return *instance;
}

SessionFingerprintService::SessionFingerprintService(QObject *parent)
    : QObject(parent)
{
}

void SessionFingerprintService::setFingerprint(const QUuid &sessionId, const SessionFingerprint &fingerprint)
{
    m_fingerprints.insert(sessionId, fingerprint);
    emit fingerprintsChanged();
}

void SessionFingerprintService::removeFingerprint(const QUuid &sessionId)
{
    if (m_fingerprints.remove(sessionId))
        emit fingerprintsChanged();
}

} // namespace obre
