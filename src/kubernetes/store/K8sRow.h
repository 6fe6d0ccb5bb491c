#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace obre {

// One row of a resource table: the object's identity, what the filters read, the shown texts
// and the keys the columns sort by (numbers sort as numbers, "" and null last).
struct K8sRow {
    QString uid;
    QString name;
    QString namespaceName; // "default" for an object without one
    QString searchAlias;   // a second text the search may match (endpoint slices' service)
    QStringList texts;
    QList<QVariant> sortKeys;
    // A state colour for the first column's dot ("" for none), in "#RRGGBB".
    QString statusColor;

    bool operator==(const K8sRow &) const = default;
};

} // namespace obre
