/*
 * Defines the values that describe detected problems and health checks, with tables that tie their
 * enumerators to texts. An `AppIssue` says what was found, and may carry a fix and a navigation
 * target that says where to go. A `HealthCheckReport` collects check items for one target, each
 * with its own status and perhaps a suggested fix. The types hold plain data and copy freely;
 * apart from the target's title and the issue's equality and hash, they have no logic.
 */
#pragma once

#include "core/EnumTable.h"
#include "model/WorkspacePlaces.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace obre {

// The most severe comes first: critical is 0 and info is 2, so an ascending sort by value puts
// critical issues on top.
enum class IssueSeverity { critical, warning, info };
inline constexpr EnumTable issueSeverities{std::array{
    EnumEntry{IssueSeverity::critical, "critical", "Critical"},
    EnumEntry{IssueSeverity::warning, "warning", "Warning"},
    EnumEntry{IssueSeverity::info, "info", "Info"},
}};

enum class IssueCategory { tunnel, host, metrics, auth, sftp, web, system, kubernetes, rdp };
inline constexpr EnumTable issueCategories{std::array{
    EnumEntry{IssueCategory::tunnel, "tunnel", "Tunnel"},
    EnumEntry{IssueCategory::host, "host", "Host"},
    EnumEntry{IssueCategory::metrics, "metrics", "Metrics"},
    EnumEntry{IssueCategory::auth, "auth", "Auth"},
    EnumEntry{IssueCategory::sftp, "sftp", "SFTP"},
    EnumEntry{IssueCategory::web, "web", "Web"},
    EnumEntry{IssueCategory::system, "system", "System"},
    EnumEntry{IssueCategory::kubernetes, "kubernetes", "Kubernetes"},
    EnumEntry{IssueCategory::rdp, "rdp", "RDP"},
}};

enum class HealthTargetType { host, tunnel, rdp };
inline constexpr EnumTable healthTargetTypes{std::array{
    EnumEntry{HealthTargetType::host, "host"},
    EnumEntry{HealthTargetType::tunnel, "tunnel"},
    EnumEntry{HealthTargetType::rdp, "rdp"},
}};

enum class IssueFix { cleanBrokenTunnelLink, stopZombieTunnel, authenticateProd, openSource, startTunnel, openMetrics };
inline constexpr EnumTable issueFixes{std::array{
    EnumEntry{IssueFix::cleanBrokenTunnelLink, "cleanBrokenTunnelLink"},
    EnumEntry{IssueFix::stopZombieTunnel, "stopZombieTunnel"},
    EnumEntry{IssueFix::authenticateProd, "authenticateProd"},
    EnumEntry{IssueFix::openSource, "openSource"},
    EnumEntry{IssueFix::startTunnel, "startTunnel"},
    EnumEntry{IssueFix::openMetrics, "openMetrics"},
}};

// The values are not a scale of badness throughout: unknown is 3, above critical at 2. Taking the
// largest value as the worst would let an unknown check hide a critical one.
enum class HealthStatus { healthy, warning, critical, unknown };
inline constexpr EnumTable healthStatuses{std::array{
    EnumEntry{HealthStatus::healthy, "healthy", "Healthy"},
    EnumEntry{HealthStatus::warning, "warning", "Warning"},
    EnumEntry{HealthStatus::critical, "critical", "Critical"},
    EnumEntry{HealthStatus::unknown, "unknown", "Unknown"},
}};

// Shares five names with `IssueFix`, but the numbers differ: `startTunnel` is 2 here and 4 there.
// Convert between the two by name or by a switch, not by a cast.
enum class HealthSuggestedFix {
    reconnectSSH,
    openSFTP,
    startTunnel,
    stopZombieTunnel,
    cleanBrokenTunnelLink,
    openMetrics,
    authenticateProd
};
inline constexpr EnumTable healthSuggestedFixes{std::array{
    EnumEntry{HealthSuggestedFix::reconnectSSH, "reconnectSSH", "Reconnect SSH"},
    EnumEntry{HealthSuggestedFix::openSFTP, "openSFTP", "Open SFTP"},
    EnumEntry{HealthSuggestedFix::startTunnel, "startTunnel", "Start Tunnel"},
    EnumEntry{HealthSuggestedFix::stopZombieTunnel, "stopZombieTunnel", "Stop Process"},
    EnumEntry{HealthSuggestedFix::cleanBrokenTunnelLink, "cleanBrokenTunnelLink", "Clean Broken Link"},
    EnumEntry{HealthSuggestedFix::openMetrics, "openMetrics", "Open Metrics"},
    EnumEntry{HealthSuggestedFix::authenticateProd, "authenticateProd", "Authenticate PROD"},
}};

// Where an issue leads; compared by value.
struct IssueNavigationTarget {
    struct HostDashboard {
        QUuid hostId;
        DashboardSection section = DashboardSection::overview;
        bool operator==(const HostDashboard &) const = default;
    };
    struct Tunnel {
        QUuid tunnelId;
        bool operator==(const Tunnel &) const = default;
    };
    struct KubernetesPortForward {
        QUuid portForwardId;
        bool operator==(const KubernetesPortForward &) const = default;
    };
    // A pod is found by cluster, namespace and name together, as its name is unique only within
    // its namespace.
    struct KubernetesPod {
        QUuid clusterId;
        QString namespaceName;
        QString name;
        bool operator==(const KubernetesPod &) const = default;
    };
    struct KubernetesCluster {
        QUuid clusterId;
        bool operator==(const KubernetesCluster &) const = default;
    };
    struct RdpSession {
        QUuid sessionId;
        bool operator==(const RdpSession &) const = default;
    };

    // Equality compares the alternative first, so a tunnel and a port forward with the same UUID
    // are different targets. A default target holds the first alternative, a host dashboard with a
    // null host id, so the order of this list matters.
    std::variant<HostDashboard, Tunnel, KubernetesPortForward, KubernetesPod, KubernetesCluster, RdpSession> value;

    bool operator==(const IssueNavigationTarget &) const = default;
    QString actionTitle() const;
};

// One detected problem; its identity is its id alone.
struct AppIssue {
    // Must be set by whoever makes the issue: two issues left with an empty id count as the same
    // one.
    QString id;
    QDateTime detectedAt;
    IssueSeverity severity = IssueSeverity::info;
    QString title;
    QString message;
    IssueCategory category = IssueCategory::system;
    QString source;
    // The three target fields are independent optionals, so having a type does not imply an id or
    // a name; check each before use.
    std::optional<HealthTargetType> targetType;
    std::optional<QUuid> targetId;
    std::optional<QString> targetName;
    QMap<QString, QString> details;
    std::optional<IssueFix> fix;
    std::optional<IssueNavigationTarget> navigationTarget;

    // Two issues with one id are equal even when severity or message differ, so `==` cannot tell
    // whether an issue's content has changed.
    bool operator==(const AppIssue &other) const { return id == other.id; }
};

struct HealthCheckItem {
    // Each newly made item draws a fresh random UUID, while a copy keeps the one it was copied
    // from. Two checks with the same content therefore have different ids unless one is a copy.
    QUuid id = QUuid::createUuid();
    QString title;
    HealthStatus status = HealthStatus::unknown;
    QString message;
    QString source;
    QMap<QString, QString> details;
    std::optional<QString> issueCode;
    std::optional<HealthSuggestedFix> suggestedFix;
};

struct HealthCheckReport {
    QUuid id = QUuid::createUuid();
    // Invalid until set; unlike the id, it gets no value when the report is made.
    QDateTime createdAt;
    HealthTargetType targetType = HealthTargetType::host;
    std::optional<QUuid> targetId;
    QString targetName;
    // Stored beside the checks, not computed from them: adding a check leaves it as it was, so the
    // code that fills the report must set it and the summary.
    HealthStatus overallStatus = HealthStatus::unknown;
    QString summary;
    QList<HealthCheckItem> checks;
};

// Hashes the id alone to agree with `==`: equal issues must hash alike, or a QSet or QHash could
// hold the same issue twice. Adding another field here without adding it to `==` would break that.
inline size_t qHash(const AppIssue &issue, size_t seed = 0) noexcept
{
    return ::qHash(issue.id, seed);
}

} // namespace obre
