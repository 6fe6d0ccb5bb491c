#pragma once

#include "kubernetes/models/ObjectMeta.h"

// Usage samples of metrics-server and the filesystem figures of the kubelet's summary.
// They carry metadata but no identity.
namespace obre::kube {

struct NodeMetrics {
    std::optional<ObjectMeta> metadata;
    std::optional<QString> timestamp;
    std::optional<QString> window;
    std::optional<Labels> usage; // quantity texts by resource name ("cpu", "memory")

    static constexpr auto fields()
    {
        using T = NodeMetrics;
        return std::tuple{field("metadata", &T::metadata), field("timestamp", &T::timestamp),
                          field("window", &T::window), field("usage", &T::usage)};
    }
};

struct ContainerMetrics {
    std::optional<QString> name;
    std::optional<Labels> usage;
    static constexpr auto fields()
    {
        return std::tuple{field("name", &ContainerMetrics::name), field("usage", &ContainerMetrics::usage)};
    }
};

struct PodMetrics {
    std::optional<ObjectMeta> metadata;
    std::optional<QString> timestamp;
    std::optional<QString> window;
    std::optional<QList<ContainerMetrics>> containers;

    static constexpr auto fields()
    {
        using T = PodMetrics;
        return std::tuple{field("metadata", &T::metadata), field("timestamp", &T::timestamp),
                          field("window", &T::window), field("containers", &T::containers)};
    }
};

// The three figures are independent; nothing is derived or checked.
struct NodeStatsSummary {
    struct FsStats {
        std::optional<qint64> capacityBytes;
        std::optional<qint64> availableBytes;
        std::optional<qint64> usedBytes;
        static constexpr auto fields()
        {
            return std::tuple{field("capacityBytes", &FsStats::capacityBytes),
                              field("availableBytes", &FsStats::availableBytes),
                              field("usedBytes", &FsStats::usedBytes)};
        }
    };
    struct RuntimeSummary {
        std::optional<FsStats> imageFs;
        static constexpr auto fields() { return std::tuple{field("imageFs", &RuntimeSummary::imageFs)}; }
    };
    struct NodeSummary {
        std::optional<FsStats> fs;
        std::optional<RuntimeSummary> runtime;
        static constexpr auto fields()
        {
            return std::tuple{field("fs", &NodeSummary::fs), field("runtime", &NodeSummary::runtime)};
        }
    };

    std::optional<NodeSummary> node;
    static constexpr auto fields() { return std::tuple{field("node", &NodeStatsSummary::node)}; }
};

} // namespace obre::kube
