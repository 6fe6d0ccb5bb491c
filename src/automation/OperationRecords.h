#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

enum class EnvironmentRiskTier { development, staging, production };
inline constexpr EnumTable environmentRiskTiers{std::array{
    EnumEntry{EnvironmentRiskTier::development, "development"},
    EnumEntry{EnvironmentRiskTier::staging, "staging"},
    EnumEntry{EnvironmentRiskTier::production, "production"},
}};

struct WorkspaceEnvironment {
    QUuid id;
    QString name;
    EnvironmentRiskTier riskTier = EnvironmentRiskTier::development;
    bool operator==(const WorkspaceEnvironment &) const = default;
};

enum class OperationKind { kubernetes, terraform, ops, incident };
inline constexpr EnumTable operationKinds{std::array{
    EnumEntry{OperationKind::kubernetes, "kubernetes"},
    EnumEntry{OperationKind::terraform, "terraform"},
    EnumEntry{OperationKind::ops, "ops"},
    EnumEntry{OperationKind::incident, "incident"},
}};

enum class OperationDomain { infrastructure, kubernetes, operationsIncident, routine };
inline constexpr EnumTable operationDomains{std::array{
    EnumEntry{OperationDomain::infrastructure, "infrastructure"},
    EnumEntry{OperationDomain::kubernetes, "kubernetes"},
    EnumEntry{OperationDomain::operationsIncident, "operationsIncident"},
    EnumEntry{OperationDomain::routine, "routine"},
}};

enum class OperationVerb {
    inspect, restart, upgrade, drain, plan, snapshot, detect, investigate, capture, verify, sweep, timeline
};
inline constexpr EnumTable operationVerbs{std::array{
    EnumEntry{OperationVerb::inspect, "inspect"},         EnumEntry{OperationVerb::restart, "restart"},
    EnumEntry{OperationVerb::upgrade, "upgrade"},         EnumEntry{OperationVerb::drain, "drain"},
    EnumEntry{OperationVerb::plan, "plan"},               EnumEntry{OperationVerb::snapshot, "snapshot"},
    EnumEntry{OperationVerb::detect, "detect"},           EnumEntry{OperationVerb::investigate, "investigate"},
    EnumEntry{OperationVerb::capture, "capture"},         EnumEntry{OperationVerb::verify, "verify"},
    EnumEntry{OperationVerb::sweep, "sweep"},             EnumEntry{OperationVerb::timeline, "timeline"},
}};
QString verbTitle(OperationVerb verb);
QString verbProgressiveTitle(OperationVerb verb);
QString verbPastTenseTitle(OperationVerb verb);
// Verbs that only read what is there. The others change something: they are planned and
// handed to the change review, never performed by a run.
bool isReadOnlyVerb(OperationVerb verb);

struct OperationTarget {
    enum class Kind { cluster, namespace_, workload, host, tunnel, workspace };
    Kind kind = Kind::workspace;
    QUuid id;            // cluster, host, tunnel; the cluster of a namespace or workload
    QString name;        // cluster, host, tunnel name; the workload's name
    QString clusterName; // namespace, workload
    QString namespace_;  // namespace, workload
    QString objectKind;  // workload ("Deployment")

    static OperationTarget cluster(QUuid id, QString name) { return {Kind::cluster, id, std::move(name), {}, {}, {}}; }
    static OperationTarget host(QUuid id, QString name) { return {Kind::host, id, std::move(name), {}, {}, {}}; }
    static OperationTarget tunnel(QUuid id, QString name) { return {Kind::tunnel, id, std::move(name), {}, {}, {}}; }
    static OperationTarget namespaceOf(QUuid clusterId, QString clusterName, QString ns)
    {
        return {Kind::namespace_, clusterId, {}, std::move(clusterName), std::move(ns), {}};
    }
    static OperationTarget workload(QUuid clusterId, QString clusterName, QString ns, QString name, QString kind)
    {
        return {Kind::workload, clusterId, std::move(name), std::move(clusterName), std::move(ns), std::move(kind)};
    }
    static OperationTarget workspace() { return {}; }

    QString label() const;
    bool operator==(const OperationTarget &) const = default;
};

struct Operation {
    QUuid id;
    QString title;
    QString summary;
    OperationKind kind = OperationKind::kubernetes;
    OperationVerb verb = OperationVerb::inspect;
    OperationDomain domain = OperationDomain::kubernetes;
    QString iconName;
    OperationTarget target;
    bool requiresElevatedAuth = false;
    WorkspaceEnvironment environment;
    bool isPreview = false;
    bool operator==(const Operation &) const = default;
};

struct OperationFinding {
    enum class Severity { healthy, warning, critical };
    QUuid id;
    Severity severity = Severity::healthy;
    QString target;
    std::optional<QString> namespace_;
    QString message;
    QDateTime discoveredAt;
    // The check that found it and what it saw (the rule's own figures).
    QString check;
    QMap<QString, QString> evidence;
    bool operator==(const OperationFinding &) const = default;
};
inline constexpr EnumTable findingSeverities{std::array{
    EnumEntry{OperationFinding::Severity::healthy, "healthy"},
    EnumEntry{OperationFinding::Severity::warning, "warning"},
    EnumEntry{OperationFinding::Severity::critical, "critical"},
}};

// One check a run meant to make, and what became of it.
struct OperationCheck {
    enum class State { passed, found, notRun };
    QString name;
    State state = State::notRun;
    QString detail; // why it did not run, or what it found
    bool operator==(const OperationCheck &) const = default;
    QJsonObject toJson() const;
    static std::optional<OperationCheck> fromJson(const QJsonObject &object);
};
inline constexpr EnumTable operationCheckStates{std::array{
    EnumEntry{OperationCheck::State::passed, "passed"},
    EnumEntry{OperationCheck::State::found, "found"},
    EnumEntry{OperationCheck::State::notRun, "notRun"},
}};

struct OperationRun {
    // `notChecked`: the target has no checks; nothing was looked at.
    enum class Result { succeeded, failed, cancelled, partial, notChecked };
    QUuid id;
    QUuid operationID;
    QDateTime startedAt;
    std::optional<QDateTime> finishedAt;
    Result result = Result::succeeded;
    QString actor;
    int findingsCount = 0;
    int criticalFindings = 0;
    int warningFindings = 0;
    int healthyFindings = 0;
    QList<OperationCheck> checks;
    std::optional<QString> error; // why a failed run failed

    std::optional<double> duration() const;
    int checksRun() const;
    int checksNotRun() const;
    bool operator==(const OperationRun &) const = default;
    QJsonObject toJson() const;
    static std::optional<OperationRun> fromJson(const QJsonObject &object);
};
inline constexpr EnumTable operationRunResults{std::array{
    EnumEntry{OperationRun::Result::succeeded, "succeeded"},
    EnumEntry{OperationRun::Result::failed, "failed"},
    EnumEntry{OperationRun::Result::cancelled, "cancelled"},
    EnumEntry{OperationRun::Result::partial, "partial"},
    EnumEntry{OperationRun::Result::notChecked, "notChecked"},
}};

struct OperationRunStatus {
    enum class Kind { idle, running, settled };
    Kind kind = Kind::idle;
    QUuid operationID;
    QDateTime startedAt;           // running
    std::optional<OperationRun> run; // settled

    static OperationRunStatus idle() { return {}; }
    static OperationRunStatus running(QUuid id, QDateTime at) { return {Kind::running, id, std::move(at), {}}; }
    static OperationRunStatus settled(QUuid id, OperationRun run) { return {Kind::settled, id, {}, std::move(run)}; }
    bool operator==(const OperationRunStatus &) const = default;
};

struct OperationSummary {
    int totalRuns = 0;
    int succeededRuns = 0;
    std::optional<OperationRun> lastRun;
    QString successLabel() const;
    // The newest run's duration, none while it has not finished: the figure the pages show
    // after "median ", though it is no median over several runs.
    std::optional<QString> lastRunDurationLabel() const;
    bool operator==(const OperationSummary &) const = default;
};

// Why the landing page recommends an operation: its newest run's critical findings, or else its
// warnings ("1 critical finding from last run", "2 warnings from last run").
QString recommendationReason(const OperationRun &newest);

// Equal records hash alike; every field goes into the hash.
size_t qHash(const WorkspaceEnvironment &environment, size_t seed = 0) noexcept;
size_t qHash(const OperationTarget &target, size_t seed = 0) noexcept;
size_t qHash(const Operation &operation, size_t seed = 0) noexcept;
size_t qHash(const OperationFinding &finding, size_t seed = 0) noexcept;
size_t qHash(const OperationCheck &check, size_t seed = 0) noexcept;
size_t qHash(const OperationRun &run, size_t seed = 0) noexcept;
size_t qHash(const OperationRunStatus &status, size_t seed = 0) noexcept;
size_t qHash(const OperationSummary &summary, size_t seed = 0) noexcept;

QString relativeTimeString(const QDateTime &date, const QDateTime &now);
QString formatStopwatch(double seconds);
QString formatDuration(double seconds);

} // namespace obre
