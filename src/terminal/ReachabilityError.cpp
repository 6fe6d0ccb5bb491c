#include "terminal/ReachabilityError.h"

namespace obre {

QString ReachabilityError::reasonText() const
{
    switch (kind) {
    case Kind::dnsFailure:
        return QStringLiteral("DNS lookup failed (%1)").arg(host);
    case Kind::posix:
        return description;
    case Kind::timeout:
        return QStringLiteral("Connection timed out");
    case Kind::connectionRefused:
        return QStringLiteral("Connection refused");
    case Kind::hostUnreachable:
        return QStringLiteral("Host unreachable");
    case Kind::cancelled:
        return QStringLiteral("Probe cancelled");
    }
    return {};
}

} // namespace obre
