#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QHash>
#include <QString>
#include <QUuid>

namespace obre {

// Where the table of each page of each cluster was scrolled to, kept beside the window: a
// cluster's workspace is made anew each time its tab is shown again, and opens its tables
// where they were left.
struct K8sTablePositions {
    QHash<QString, int> offsets;

    static QString key(const QUuid &clusterId, K8sResource resource)
    {
        return clusterId.toString(QUuid::WithoutBraces) + QLatin1Char('/') + QString::number(int(resource));
    }
    int offset(const QUuid &clusterId, K8sResource resource) const { return offsets.value(key(clusterId, resource)); }
    void setOffset(const QUuid &clusterId, K8sResource resource, int offset)
    {
        offsets.insert(key(clusterId, resource), offset);
    }
};

} // namespace obre
