#include "kubernetes/models/KubernetesError.h"

namespace obre {

QString KubernetesError::description() const
{
    switch (kind) {
    case Kind::httpError:
        return QStringLiteral("HTTP ") + QString::number(statusCode) + QStringLiteral(": ") + text;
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
        break;
    }
    return QStringLiteral("No connection to cluster");
}

} // namespace obre
