#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct NetworkPolicyIPBlock {
    std::optional<QString> cidr;
    std::optional<QStringList> except;
    static constexpr auto fields()
    {
        return std::tuple{field("cidr", &NetworkPolicyIPBlock::cidr), field("except", &NetworkPolicyIPBlock::except)};
    }
};

struct NetworkPolicyPeer {
    std::optional<LabelSelector> podSelector;
    std::optional<LabelSelector> namespaceSelector;
    std::optional<NetworkPolicyIPBlock> ipBlock;
    static constexpr auto fields()
    {
        using T = NetworkPolicyPeer;
        return std::tuple{field("podSelector", &T::podSelector), field("namespaceSelector", &T::namespaceSelector),
                          field("ipBlock", &T::ipBlock)};
    }
};

struct NetworkPolicyPort {
    std::optional<AnyCodable> port; // a number or a named port
    std::optional<QString> protocol;
    std::optional<qint64> endPort;
    static constexpr auto fields()
    {
        using T = NetworkPolicyPort;
        return std::tuple{field("port", &T::port), field("protocol", &T::protocol), field("endPort", &T::endPort)};
    }
};

struct NetworkPolicyIngressRule {
    std::optional<QList<NetworkPolicyPeer>> from;
    std::optional<QList<NetworkPolicyPort>> ports;
    static constexpr auto fields()
    {
        return std::tuple{field("from", &NetworkPolicyIngressRule::from),
                          field("ports", &NetworkPolicyIngressRule::ports)};
    }
};

struct NetworkPolicyEgressRule {
    std::optional<QList<NetworkPolicyPeer>> to;
    std::optional<QList<NetworkPolicyPort>> ports;
    static constexpr auto fields()
    {
        return std::tuple{field("to", &NetworkPolicyEgressRule::to), field("ports", &NetworkPolicyEgressRule::ports)};
    }
};

struct NetworkPolicySpec {
    std::optional<LabelSelector> podSelector;
    std::optional<QStringList> policyTypes;
    std::optional<QList<NetworkPolicyIngressRule>> ingress;
    std::optional<QList<NetworkPolicyEgressRule>> egress;
    static constexpr auto fields()
    {
        using T = NetworkPolicySpec;
        return std::tuple{field("podSelector", &T::podSelector), field("policyTypes", &T::policyTypes),
                          field("ingress", &T::ingress), field("egress", &T::egress)};
    }
};

struct NetworkPolicy {
    static constexpr auto kind = "NetworkPolicy";

    std::optional<ObjectMeta> metadata;
    std::optional<NetworkPolicySpec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The match labels, or "<all pods>" without any.
    QString podSelectorText() const
    {
        if (!spec || !spec->podSelector || !spec->podSelector->matchLabels || spec->podSelector->matchLabels->isEmpty())
            return QStringLiteral("<all pods>");
        return labelPairsText(spec->podSelector->matchLabels);
    }
    // The kinds of traffic the policy governs as it lists them; a policy that lists none is read
    // as an ingress policy.
    QStringList effectivePolicyTypes() const
    {
        if (spec && spec->policyTypes && !spec->policyTypes->isEmpty())
            return *spec->policyTypes;
        return {QStringLiteral("Ingress")};
    }
    // Every pod selected and no rule at all: the deny-all verdict. The policy types are not read,
    // so the table's marker and the inspector's warning agree whatever the policy lists.
    bool isEmptyRuleSet() const
    {
        if (!spec)
            return true;
        const bool emptySelector = !spec->podSelector
            || ((!spec->podSelector->matchLabels || spec->podSelector->matchLabels->isEmpty())
                && (!spec->podSelector->matchExpressions || spec->podSelector->matchExpressions->isEmpty()));
        if (!emptySelector)
            return false;
        return (!spec->ingress || spec->ingress->isEmpty()) && (!spec->egress || spec->egress->isEmpty());
    }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &NetworkPolicy::metadata), field("spec", &NetworkPolicy::spec)};
    }
};

} // namespace obre::kube
