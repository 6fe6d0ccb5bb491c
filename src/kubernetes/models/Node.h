/*
 * Holds a Kubernetes node as read from the API, with the questions the program asks of it. Every
 * data member is optional, so a key that was left out stays distinct from an empty or zero value,
 * and callers must test before reading. Each record's fields() pairs its members with their JSON
 * keys, and the records nest from Node down to single taints, conditions and addresses. The
 * readiness, role and GPU answers are computed from these records at each call, so nothing is
 * cached.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// Keeps pods without a matching toleration off the node; the effect says how strictly, as in
// "NoSchedule".
struct Taint {
    std::optional<QString> key;
    std::optional<QString> value;
    std::optional<QString> effect;
    static constexpr auto fields()
    {
        return std::tuple{field("key", &Taint::key), field("value", &Taint::value), field("effect", &Taint::effect)};
    }
};

struct NodeSpec {
    std::optional<QString> podCIDR;
    std::optional<QList<Taint>> taints;
    // True on a cordoned node: new pods are not scheduled there, while running ones stay.
    std::optional<bool> unschedulable;
    static constexpr auto fields()
    {
        return std::tuple{field("podCIDR", &NodeSpec::podCIDR), field("taints", &NodeSpec::taints),
                          field("unschedulable", &NodeSpec::unschedulable)};
    }
};

struct NodeCondition {
    std::optional<QString> type;
    // A text rather than a flag, since the API has three values: "True", "False" and "Unknown".
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<QString> message;
    std::optional<QString> lastHeartbeatTime;
    std::optional<QString> lastTransitionTime;
    static constexpr auto fields()
    {
        using T = NodeCondition;
        return std::tuple{field("type", &T::type),
                          field("status", &T::status),
                          field("reason", &T::reason),
                          field("message", &T::message),
                          field("lastHeartbeatTime", &T::lastHeartbeatTime),
                          field("lastTransitionTime", &T::lastTransitionTime)};
    }
};

// A node usually lists several addresses, told apart by type, such as "InternalIP" and "Hostname".
struct NodeAddress {
    std::optional<QString> type;
    std::optional<QString> address;
    static constexpr auto fields()
    {
        return std::tuple{field("type", &NodeAddress::type), field("address", &NodeAddress::address)};
    }
};

struct NodeSystemInfo {
    std::optional<QString> machineID;
    std::optional<QString> kernelVersion;
    std::optional<QString> osImage;
    std::optional<QString> operatingSystem;
    std::optional<QString> architecture;
    std::optional<QString> containerRuntimeVersion;
    std::optional<QString> kubeletVersion;
    std::optional<QString> kubeProxyVersion;
    static constexpr auto fields()
    {
        using T = NodeSystemInfo;
        return std::tuple{field("machineID", &T::machineID),
                          field("kernelVersion", &T::kernelVersion),
                          field("osImage", &T::osImage),
                          field("operatingSystem", &T::operatingSystem),
                          field("architecture", &T::architecture),
                          field("containerRuntimeVersion", &T::containerRuntimeVersion),
                          field("kubeletVersion", &T::kubeletVersion),
                          field("kubeProxyVersion", &T::kubeProxyVersion)};
    }
};

struct NodeStatus {
    std::optional<QList<NodeCondition>> conditions;
    std::optional<QList<NodeAddress>> addresses;
    std::optional<Labels> capacity; // quantity texts by resource name
    // The part of the capacity open to pods, after what is reserved for the system; keyed like
    // capacity.
    std::optional<Labels> allocatable;
    std::optional<NodeSystemInfo> nodeInfo;
    static constexpr auto fields()
    {
        using T = NodeStatus;
        return std::tuple{field("conditions", &T::conditions), field("addresses", &T::addresses),
                          field("capacity", &T::capacity), field("allocatable", &T::allocatable),
                          field("nodeInfo", &T::nodeInfo)};
    }
};

struct Node {
    // Goes into the id derived for an object without a uid, so a changed text would change those
    // ids.
    static constexpr auto kind = "Node";

    std::optional<ObjectMeta> metadata;
    std::optional<NodeSpec> spec;
    std::optional<NodeStatus> status;

    QString id() const { return kube::id(*this); }
    // The default time is taken anew at each call; pass one time to give a whole table ages
    // measured from the same moment.
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The first "Ready" condition says "True".
    bool readyState() const;
    // The names after "node-role.kubernetes.io/" in the label keys, sorted.
    QStringList roles() const;
    // The "nvidia.com/gpu" capacity as a plain integer; 0 when missing or not one.
    qint64 gpuCount() const;

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Node::metadata), field("spec", &Node::spec),
                          field("status", &Node::status)};
    }
};

// The nodes' names in order, the empty text for a node without one (any range of nodes: a
// list, or the store's list of a cluster's nodes).
template<typename Nodes>
QStringList nodeNames(const Nodes &nodes)
{
    // One text per node, duplicates and empty ones included, so positions match those of the
    // range.
    QStringList names;
    for (const Node &node : nodes)
        names << nameOrEmpty(node.metadata);
    return names;
}

} // namespace obre::kube
