#include "model/SubgroupColorKey.h"

#include <QStringList>

namespace obre {

namespace {

QString escaped(QString name)
{
    name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    name.replace(QLatin1Char('/'), QStringLiteral("\\/"));
    return name;
}

QString legacyKey(const QString &group, const QString &subgroup)
{
    return group + QLatin1Char('/') + subgroup;
}

} // namespace

QString subgroupColorKey(const QString &group, const QString &subgroup)
{
    return escaped(group) + QLatin1Char('/') + escaped(subgroup);
}

std::optional<QString> storedSubgroupColor(const QMap<QString, QString> &colors, const QString &group,
                                           const QString &subgroup)
{
    if (const auto it = colors.constFind(subgroupColorKey(group, subgroup)); it != colors.constEnd())
        return *it;
    if (const auto it = colors.constFind(legacyKey(group, subgroup)); it != colors.constEnd())
        return *it;
    return std::nullopt;
}

void removeSubgroupColor(QMap<QString, QString> &colors, const QString &group, const QString &subgroup)
{
    colors.remove(subgroupColorKey(group, subgroup));
    colors.remove(legacyKey(group, subgroup));
}

void removeLabelSubgroupColors(QMap<QString, QString> &colors, const QString &group, const QStringList &subgroups)
{
    const QString prefix = escaped(group) + QLatin1Char('/');
    colors.removeIf([&](const QMap<QString, QString>::iterator &it) { return it.key().startsWith(prefix); });
    for (const QString &subgroup : subgroups)
        colors.remove(legacyKey(group, subgroup));
}

} // namespace obre
