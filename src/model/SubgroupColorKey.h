#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace obre {

// The key a subgroup's colour is stored under: the label's name and the subgroup's name,
// each with "\" written "\\" and "/" written "\/", joined by "/". Names without either
// character give the key older versions wrote (the two names joined by "/"), so their
// entries read unchanged; names with a "/" no longer share a key ("A/B" + "C" against
// "A" + "B/C").
QString subgroupColorKey(const QString &group, const QString &subgroup);

// The subgroup's stored colour: under its key, else under the unescaped key an older
// version may have written for names holding "/" or "\".
std::optional<QString> storedSubgroupColor(const QMap<QString, QString> &colors, const QString &group,
                                           const QString &subgroup);
// Removes the subgroup's entry, including one written the older way.
void removeSubgroupColor(QMap<QString, QString> &colors, const QString &group, const QString &subgroup);
// Removes every subgroup entry of the label, and the older-way entries of the given subgroups.
void removeLabelSubgroupColors(QMap<QString, QString> &colors, const QString &group, const QStringList &subgroups);

} // namespace obre
