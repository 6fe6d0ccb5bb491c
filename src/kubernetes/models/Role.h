/*
 * Holds a role's metadata and policy rules under their key names, and takes its summary methods
 * from a base that is given the role type itself.
 */
#pragma once

#include "kubernetes/models/PolicyRule.h"

namespace obre::kube {

// Role is still incomplete when the base is instantiated, so the base can use its members only
// inside method bodies.
struct Role : RuleSummaries<Role> {
    static constexpr auto kind = "Role";

    std::optional<ObjectMeta> metadata;
    std::optional<QList<PolicyRule>> rules;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = Role;
        return std::tuple{field("metadata", &T::metadata), field("rules", &T::rules)};
    }
};

} // namespace obre::kube
