#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct LeaseSpec {
    std::optional<QString> holderIdentity;
    std::optional<qint64> leaseDurationSeconds;
    std::optional<QString> acquireTime;
    std::optional<QString> renewTime;
    std::optional<qint64> leaseTransitions;
    static constexpr auto fields()
    {
        using T = LeaseSpec;
        return std::tuple{field("holderIdentity", &T::holderIdentity),
                          field("leaseDurationSeconds", &T::leaseDurationSeconds),
                          field("acquireTime", &T::acquireTime), field("renewTime", &T::renewTime),
                          field("leaseTransitions", &T::leaseTransitions)};
    }
};

struct Lease {
    static constexpr auto kind = "Lease";

    std::optional<ObjectMeta> metadata;
    std::optional<LeaseSpec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // "15s"; "—" unless the duration is above zero.
    QString durationText() const
    {
        if (spec && spec->leaseDurationSeconds && *spec->leaseDurationSeconds > 0)
            return QString::number(*spec->leaseDurationSeconds) + u's';
        return QStringLiteral("—");
    }
    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Lease::metadata), field("spec", &Lease::spec)};
    }
};

} // namespace obre::kube
