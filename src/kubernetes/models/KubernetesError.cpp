#include "kubernetes/models/KubernetesError.h"

namespace obre {

QString KubernetesError::description() const
{
    switch (kind) {
    case Kind::httpError:
        return QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + text;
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
    // A request that never got an answer reads as an HTTP error without a status; a token
    // that could not be had as a failed sign-in.
    case Kind::transport:
        return QStringLiteral("HTTP 0: ") + text;
    case Kind::tokenSource:
        return QStringLiteral("Auth failed: ") + text;
    case Kind::encodingFailed:
        return text;
    }
    return text;
}

QString KubernetesError::debugText() const
{
    static constexpr const char *names[] = {"httpError", "authFailed", "decodingFailed", "execFailed", "notFound",
                                            "forbidden", "tlsError", "noConnection", "transport", "tokenSource",
                                            "encodingFailed"};
    const QString name = QString::fromLatin1(names[int(kind)]);
    if (kind == Kind::noConnection)
        return name;
    QString quoted = text;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    quoted = u'"' + quoted + u'"';
    if (kind == Kind::httpError)
        return name + u'(' + QString::number(status) + QStringLiteral(", ") + quoted + u')';
    return name + u'(' + quoted + u')';
}

} // namespace obre
