#include "monitoring/health/LocalPortClaims.h"

#include <QHostAddress>
#include <QMap>

#include <algorithm>

namespace obre {

namespace {

const QString anyV4 = QStringLiteral("0.0.0.0");
const QString loopbackV4 = QStringLiteral("127.0.0.1");
const QString loopbackV6 = QStringLiteral("::1");
const QString localhost = QStringLiteral("localhost");

QString normalisedBind(const QString &bind)
{
    const QString b = bind.trimmed().toLower();
    if (b.isEmpty())
        return loopbackV4;
    if (b == u"*" || b == u"::" || b == u"[::]")
        return anyV4;
    if (b == localhost)
        return localhost;
    QString literal = b;
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.mid(1, literal.size() - 2);
    if (QHostAddress address(literal); !address.isNull()) {
        if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
            return anyV4;
        return address.toString();
    }
    return b;
}

QStringList covered(const QString &bind)
{
    if (bind == localhost)
        return {loopbackV4, loopbackV6};
    return {bind};
}

std::optional<quint16> portNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 10 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 value = t.toLongLong();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

std::optional<LocalPortClaim> LocalPortClaim::ofTunnel(const QUuid &id, const QString &label,
                                                       const QString &localPort, const QString &bindAddress)
{
    const std::optional<quint16> port = portNumber(localPort);
    if (!port)
        return std::nullopt;
    return LocalPortClaim{id, label, QStringLiteral("SSH"), *port, normalisedBind(bindAddress)};
}

std::optional<LocalPortClaim> LocalPortClaim::ofPortForward(const QUuid &id, const QString &label, qint64 localPort)
{
    if (localPort < 1 || localPort > 65535)
        return std::nullopt;
    return LocalPortClaim{id, label, QStringLiteral("K8s"), quint16(localPort), localhost};
}

bool LocalPortClaim::collidesWith(const LocalPortClaim &other) const
{
    if (port != other.port)
        return false;
    if (bindAddress == anyV4 || other.bindAddress == anyV4)
        return true;
    const QStringList mine = covered(bindAddress);
    const QStringList theirs = covered(other.bindAddress);
    return std::any_of(mine.begin(), mine.end(), [&](const QString &a) { return theirs.contains(a); });
}

QList<QList<LocalPortClaim>> collidingPortClaims(const QList<LocalPortClaim> &claims)
{
    QMap<quint16, QList<LocalPortClaim>> byPort;
    for (const LocalPortClaim &claim : claims)
        byPort[claim.port].append(claim);

    QList<QList<LocalPortClaim>> groups;
    for (const QList<LocalPortClaim> &samePort : std::as_const(byPort)) {
        // Claims joined by any collision form one group (a wildcard joins them all).
        QList<int> group(samePort.size(), -1);
        int next = 0;
        for (int i = 0; i < samePort.size(); ++i) {
            if (group[i] < 0)
                group[i] = next++;
            for (int j = i + 1; j < samePort.size(); ++j) {
                if (!samePort[i].collidesWith(samePort[j]))
                    continue;
                if (group[j] < 0) {
                    group[j] = group[i];
                } else if (group[j] != group[i]) {
                    const int from = group[j];
                    for (int &g : group)
                        if (g == from)
                            g = group[i];
                }
            }
        }
        QMap<int, QList<LocalPortClaim>> members;
        QList<int> order;
        for (int i = 0; i < samePort.size(); ++i) {
            if (!members.contains(group[i]))
                order.append(group[i]);
            members[group[i]].append(samePort[i]);
        }
        for (const int g : order)
            if (members[g].size() >= 2)
                groups.append(members[g]);
    }
    return groups;
}

} // namespace obre
