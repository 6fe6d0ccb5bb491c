#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct ServiceAccount {
    static constexpr auto kind = "ServiceAccount";

    std::optional<ObjectMeta> metadata;
    std::optional<QList<ObjectReference>> secrets;
    std::optional<QList<ObjectReference>> imagePullSecrets;
    std::optional<bool> automountServiceAccountToken;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = ServiceAccount;
        return std::tuple{field("metadata", &T::metadata), field("secrets", &T::secrets),
                          field("imagePullSecrets", &T::imagePullSecrets),
                          field("automountServiceAccountToken", &T::automountServiceAccountToken)};
    }
};

} // namespace obre::kube
