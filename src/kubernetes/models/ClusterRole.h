/*
 * Holds a cluster role as read from the API: its own rules, plus the optional selectors of other
 * roles to merge in. ClusterRole passes itself to the RuleSummaries base, which can thereby reach
 * the rules declared here.
 */
#pragma once

#include "kubernetes/models/PolicyRule.h"

namespace obre::kube {

// The cluster roles whose rules the cluster merges into this one.
struct ClusterRoleAggregationRule {
    std::optional<QList<LabelSelector>> clusterRoleSelectors;
    static constexpr auto fields()
    {
        return std::tuple{field("clusterRoleSelectors", &ClusterRoleAggregationRule::clusterRoleSelectors)};
    }
};

struct ClusterRole : RuleSummaries<ClusterRole> {
    static constexpr auto kind = "ClusterRole";

    std::optional<ObjectMeta> metadata;
    std::optional<QList<PolicyRule>> rules;
    // When present, the control plane writes the merged result into rules, so edits made there by
    // hand get overwritten.
    std::optional<ClusterRoleAggregationRule> aggregationRule;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = ClusterRole;
        return std::tuple{field("metadata", &T::metadata), field("rules", &T::rules),
                          field("aggregationRule", &T::aggregationRule)};
    }
};

} // namespace obre::kube
