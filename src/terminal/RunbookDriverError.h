#pragma once

#include "core/EnumTable.h"
#include "model/Session.h"

#include <QString>

#include <array>

namespace obre {

// What a runbook step is aimed at.
enum class RunbookTargetKind { session, kubernetesCluster, operatorLocal };

inline constexpr EnumTable runbookTargetKinds{std::array{
    EnumEntry{RunbookTargetKind::session, "session"},
    EnumEntry{RunbookTargetKind::kubernetesCluster, "kubernetesCluster"},
    EnumEntry{RunbookTargetKind::operatorLocal, "operatorLocal"},
}};

// A step's resolved target: its kind and, for a session target, the saved session.
struct RunbookStepTarget {
    RunbookTargetKind kind = RunbookTargetKind::session;
    Session session;

    static RunbookStepTarget of(Session session) { return {RunbookTargetKind::session, std::move(session)}; }
};

// Why a driver refuses a step before running it.
struct RunbookDriverError {
    enum class Case { unsupportedTarget, missingBinary, scriptUnavailable, kubeContextUnavailable, sessionUnavailable };

    Case kind = Case::unsupportedTarget;
    QString runtime;                                       // unsupportedTarget: "bash", …
    RunbookTargetKind target = RunbookTargetKind::session; // unsupportedTarget
    QString name;                                          // missingBinary: the tool
    QString path;                                          // scriptUnavailable
    QString reason; // scriptUnavailable, kubeContextUnavailable, sessionUnavailable

    static RunbookDriverError unsupportedTarget(QString runtime, RunbookTargetKind target)
    {
        return {Case::unsupportedTarget, std::move(runtime), target, {}, {}, {}};
    }
    static RunbookDriverError missingBinary(QString name)
    {
        return {Case::missingBinary, {}, RunbookTargetKind::session, std::move(name), {}, {}};
    }
    static RunbookDriverError scriptUnavailable(QString path, QString reason)
    {
        return {Case::scriptUnavailable, {}, RunbookTargetKind::session, {}, std::move(path), std::move(reason)};
    }
    static RunbookDriverError kubeContextUnavailable(QString reason)
    {
        return {Case::kubeContextUnavailable, {}, RunbookTargetKind::kubernetesCluster, {}, {}, std::move(reason)};
    }
    static RunbookDriverError sessionUnavailable(QString reason)
    {
        return {Case::sessionUnavailable, {}, RunbookTargetKind::session, {}, {}, std::move(reason)};
    }

    // "bash steps cannot target kubernetesCluster", "kubectl not found on PATH", "Script '…'
    // unavailable: …", "Kubernetes context unavailable: …", "Session unavailable: …".
    QString description() const;
    bool operator==(const RunbookDriverError &) const = default;
};

} // namespace obre
