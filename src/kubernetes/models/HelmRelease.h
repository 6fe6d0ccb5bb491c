#pragma once

#include "kubernetes/models/Secret.h"

#include <QUuid>

namespace obre::kube {

// One Helm release as the workspace shows it, built from one of Helm's release Secrets
// (one per stored revision; they are not merged).
struct HelmRelease {

    QUuid id; // new for every value built
    QString name;
    QString namespaceName;
    QString chart;
    QString chartVersion; // always empty
    QString appVersion;
    QString status;
    qint64 revision = 0;
    std::optional<QDateTime> updatedAt; // always absent
    // The release Secret's uid and resource version: differs whenever the Secret changed; empty
    // when it carries neither.
    QString contentVersion;

    // A Secret whose type begins with "helm.sh/release" (no type counts as "Opaque").
    static bool isReleaseSecret(const Secret &secret);
    // Nothing when the release name comes out empty.
    static std::optional<HelmRelease> fromReleaseSecret(const Secret &secret);
    // The releases of the release Secrets among `secrets`, in their order.
    static QList<HelmRelease> fromSecrets(const QList<Secret> &secrets);
};

} // namespace obre::kube
