#include "sessionlist/ConnectivityRows.h"

namespace obre {

std::optional<QString> connectivityBadgeText(int running, int total)
{
    if (total <= 1 && !(running == 0 && total == 1))
        return std::nullopt;
    if (running == total)
        return QString::number(total);
    return QString::number(running) + u'/' + QString::number(total);
}

QString sessionConnectivityTooltip(int running, int total)
{
    if (total == 1)
        return QStringLiteral("Open connectivity");
    return QStringLiteral("%1 of %2 endpoints active").arg(running).arg(total);
}

QString clusterConnectivityTooltip(int running, int total)
{
    if (total == 1)
        return QStringLiteral("Open Port Forwards");
    return QStringLiteral("%1 of %2 port forwards active").arg(running).arg(total);
}

} // namespace obre
