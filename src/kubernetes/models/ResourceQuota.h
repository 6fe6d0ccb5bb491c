#pragma once

#include "kubernetes/models/ObjectMeta.h"
#include "kubernetes/models/Quantity.h"

namespace obre::kube {

struct ResourceQuotaSpec {
    std::optional<Labels> hard;
    std::optional<QStringList> scopes;
    static constexpr auto fields()
    {
        return std::tuple{field("hard", &ResourceQuotaSpec::hard), field("scopes", &ResourceQuotaSpec::scopes)};
    }
};

struct ResourceQuotaStatus {
    std::optional<Labels> hard;
    std::optional<Labels> used;
    static constexpr auto fields()
    {
        return std::tuple{field("hard", &ResourceQuotaStatus::hard), field("used", &ResourceQuotaStatus::used)};
    }
};

// One quota dimension as shown: the texts as the quota holds them and used / hard as a
// fraction (1.0 is the limit reached).
struct QuotaUsage {
    QString used = QStringLiteral("—");
    QString hard = QStringLiteral("—");
    double percent = 0;
    bool isPresent = false;
};

struct ResourceQuota {
    static constexpr auto kind = "ResourceQuota";

    std::optional<ObjectMeta> metadata;
    std::optional<ResourceQuotaSpec> spec;
    std::optional<ResourceQuotaStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The limits the cluster enforces (from .status, else from .spec) and the use so far.
    Labels hardMap() const;
    Labels usedMap() const;

    // Keys ending in "cpu" compare in millicores, all others as plain quantities.
    QuotaUsage usage(const QString &key) const;
    QuotaUsage usage(std::initializer_list<const char *> firstOf) const;
    // "requests.storage" and every "<class>.storageclass.storage.k8s.io/requests.storage", summed.
    QuotaUsage storageUsage() const;
    // The other dimensions: "configmaps=1/10 secrets=3/20 services=0/5 +2".
    QString objectsText() const;
    // Some CPU, memory, pod or storage dimension at 95 % or more; beyond 100 %.
    bool hasHighUsage() const;
    bool hasExhaustedUsage() const;
    // The highest use of a limited CPU, memory, pod or storage dimension, as a fraction (1.0 is
    // the limit reached); none when the quota limits none of them.
    std::optional<double> pressureFraction() const;

    static constexpr auto fields()
    {
        using T = ResourceQuota;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }

private:
    QList<QuotaUsage> pressureUsages() const;
};

} // namespace obre::kube
