#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QJsonObject>

namespace obre::test::helmValues {

// A canned answer of the stub helm.
inline QJsonObject answer(const QString &out, const QString &err = {}, int exit = 0)
{
    return {{QStringLiteral("stdout"), out}, {QStringLiteral("stderr"), err}, {QStringLiteral("exit"), exit}};
}

// A saved cluster of context "shop-ctx" (a new id each time).
inline KubernetesClusterRecord shopCluster()
{
    KubernetesClusterRecord record;
    record.contextName = record.clusterName = QStringLiteral("shop-ctx");
    return record;
}

} // namespace obre::test::helmValues
