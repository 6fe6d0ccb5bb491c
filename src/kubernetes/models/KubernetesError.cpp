#include "kubernetes/models/KubernetesError.h"

namespace obre {

QString KubernetesError::description() const
{
    switch (kind) {
    case Kind::httpError:
        return QStringLiteral("HTTP %1: %2").arg(status).arg(text);
    case Kind::authFailed:
        return QStringLiteral("Auth failed: ") + text;
    case Kind::decodingFailed:
        return QStringLiteral("Decode error: ") + text;
    case Kind::execFailed:
        return QStringLiteral("Exec failed: ") + text;
    case Kind::notFound:
        return QStringLiteral("Not found: ") + text;
    case Kind::forbidden:
        return QStringLiteral("Forbidden: ") + text;
    case Kind::tlsError:
        return QStringLiteral("TLS error: ") + text;
    case Kind::noConnection:
        return QStringLiteral("No connection to cluster");
    case Kind::transport:
    case Kind::tokenSource:
        return text;
    }
    return text;
}

} // namespace obre
