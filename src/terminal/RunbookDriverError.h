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
    enum class Case { unsupportedTarget, sessionUnavailable };

    Case kind = Case::unsupportedTarget;
    QString runtime;                                       // unsupportedTarget: "bash", …
    RunbookTargetKind target = RunbookTargetKind::session; // unsupportedTarget
    QString reason;                                        // sessionUnavailable

    static RunbookDriverError unsupportedTarget(QString runtime, RunbookTargetKind target)
    {
        return {Case::unsupportedTarget, std::move(runtime), target, {}};
    }
    static RunbookDriverError sessionUnavailable(QString reason)
    {
        return {Case::sessionUnavailable, {}, RunbookTargetKind::session, std::move(reason)};
    }

    // "bash steps cannot target kubernetesCluster", "Session unavailable: …".
    QString description() const;
    bool operator==(const RunbookDriverError &) const = default;
};

} // namespace obre
