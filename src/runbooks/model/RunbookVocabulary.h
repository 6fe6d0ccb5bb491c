#pragma once

#include "core/EnumTable.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <initializer_list>

namespace obre {

// A set of values of a small enumeration, kept as bits: compared as a set, copied cheaply and
// listed in declaration order.
template<typename E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(std::initializer_list<E> values)
    {
        for (E value : values)
            insert(value);
    }

    constexpr void insert(E value) { m_bits |= bit(value); }
    constexpr void remove(E value) { m_bits &= ~bit(value); }
    constexpr bool contains(E value) const { return (m_bits & bit(value)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr int size() const { return __builtin_popcount(m_bits); }
    constexpr std::uint32_t bits() const { return m_bits; }

    constexpr EnumSet operator|(EnumSet other) const { return fromBits(m_bits | other.m_bits); }
    constexpr EnumSet operator&(EnumSet other) const { return fromBits(m_bits & other.m_bits); }
    constexpr EnumSet &operator|=(EnumSet other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    constexpr bool operator==(const EnumSet &) const = default;

    // The members in the order of the enumeration's table.
    template<std::size_t N>
    QList<E> values(const EnumTable<E, N> &table) const
    {
        QList<E> list;
        for (E value : table.values())
            if (contains(value))
                list.append(value);
        return list;
    }

private:
    static constexpr std::uint32_t bit(E value) { return std::uint32_t(1) << unsigned(value); }
    static constexpr EnumSet fromBits(std::uint32_t bits)
    {
        EnumSet set;
        set.m_bits = bits;
        return set;
    }

    std::uint32_t m_bits = 0;
};

template<typename E>
size_t qHash(const EnumSet<E> &set, size_t seed = 0) noexcept
{
    return ::qHash(set.bits(), seed);
}

// The words both generations of runbooks, their metadata, drivers and views share. Each is
// stored as its case name, matched exactly.

enum class RunbookRuntime { bash, python, powershell, terraform, ansible, kubectl, helm, local, go };

inline constexpr EnumTable runbookRuntimes{std::array{
    EnumEntry{RunbookRuntime::bash, "bash", "Bash / Shell"},
    EnumEntry{RunbookRuntime::python, "python", "Python"},
    EnumEntry{RunbookRuntime::powershell, "powershell", "PowerShell"},
    EnumEntry{RunbookRuntime::terraform, "terraform", "Terraform"},
    EnumEntry{RunbookRuntime::ansible, "ansible", "Ansible"},
    EnumEntry{RunbookRuntime::kubectl, "kubectl", "kubectl"},
    EnumEntry{RunbookRuntime::helm, "helm", "Helm"},
    EnumEntry{RunbookRuntime::local, "local", "Local (this computer)"},
    EnumEntry{RunbookRuntime::go, "go", "Go"},
}};
inline constexpr auto allRunbookRuntimes = runbookRuntimes.values();

enum class RunbookRuntimeCapability { linuxHost, macOSHost, windowsHost, kubernetesCluster, operatorLocal, tunnelEndpoint };

inline constexpr EnumTable runbookRuntimeCapabilities{std::array{
    EnumEntry{RunbookRuntimeCapability::linuxHost, "linuxHost"},
    EnumEntry{RunbookRuntimeCapability::macOSHost, "macOSHost"},
    EnumEntry{RunbookRuntimeCapability::windowsHost, "windowsHost"},
    EnumEntry{RunbookRuntimeCapability::kubernetesCluster, "kubernetesCluster"},
    EnumEntry{RunbookRuntimeCapability::operatorLocal, "operatorLocal"},
    EnumEntry{RunbookRuntimeCapability::tunnelEndpoint, "tunnelEndpoint"},
}};
inline constexpr auto allRunbookRuntimeCapabilities = runbookRuntimeCapabilities.values();

// Ordered from the least to the most a runbook or step may do.
enum class RunbookRiskLevel { readOnly, safe, disruptive, destructive };

inline constexpr EnumTable runbookRiskLevels{std::array{
    EnumEntry{RunbookRiskLevel::readOnly, "readOnly"},
    EnumEntry{RunbookRiskLevel::safe, "safe"},
    EnumEntry{RunbookRiskLevel::disruptive, "disruptive"},
    EnumEntry{RunbookRiskLevel::destructive, "destructive"},
}};
inline constexpr auto allRunbookRiskLevels = runbookRiskLevels.values();

enum class RunbookEnvironmentPolicy { allowedEverywhere, blockProd, requireProdAuth, requireConfirmation };

inline constexpr EnumTable runbookEnvironmentPolicies{std::array{
    EnumEntry{RunbookEnvironmentPolicy::allowedEverywhere, "allowedEverywhere"},
    EnumEntry{RunbookEnvironmentPolicy::blockProd, "blockProd"},
    EnumEntry{RunbookEnvironmentPolicy::requireProdAuth, "requireProdAuth"},
    EnumEntry{RunbookEnvironmentPolicy::requireConfirmation, "requireConfirmation"},
}};
inline constexpr auto allRunbookEnvironmentPolicies = runbookEnvironmentPolicies.values();

enum class RunbookCategory { diagnostics, recovery, monitoring, security, tunnel, disk, gpu, files, custom };

inline constexpr EnumTable runbookCategories{std::array{
    EnumEntry{RunbookCategory::diagnostics, "diagnostics"},
    EnumEntry{RunbookCategory::recovery, "recovery"},
    EnumEntry{RunbookCategory::monitoring, "monitoring"},
    EnumEntry{RunbookCategory::security, "security"},
    EnumEntry{RunbookCategory::tunnel, "tunnel"},
    EnumEntry{RunbookCategory::disk, "disk"},
    EnumEntry{RunbookCategory::gpu, "gpu"},
    EnumEntry{RunbookCategory::files, "files"},
    EnumEntry{RunbookCategory::custom, "custom"},
}};
inline constexpr auto allRunbookCategories = runbookCategories.values();

// Shipped with the program, made by the user, or brought in from outside (the migration of
// first-generation runbooks and imports mark their projects `imported`).
enum class RunbookSource { builtIn, custom, imported };

inline constexpr EnumTable runbookSources{std::array{
    EnumEntry{RunbookSource::builtIn, "builtIn"},
    EnumEntry{RunbookSource::custom, "custom"},
    EnumEntry{RunbookSource::imported, "imported"},
}};

enum class RunbookLifecycleStage { draft, validated, ready, production, deprecated, archived };

inline constexpr EnumTable runbookLifecycleStages{std::array{
    EnumEntry{RunbookLifecycleStage::draft, "draft"},
    EnumEntry{RunbookLifecycleStage::validated, "validated"},
    EnumEntry{RunbookLifecycleStage::ready, "ready"},
    EnumEntry{RunbookLifecycleStage::production, "production"},
    EnumEntry{RunbookLifecycleStage::deprecated, "deprecated"},
    EnumEntry{RunbookLifecycleStage::archived, "archived"},
}};
inline constexpr auto allRunbookLifecycleStages = runbookLifecycleStages.values();

enum class RunbookRunStatus { running, completed, warning, failed, cancelled, waitingForUser };

inline constexpr EnumTable runbookRunStatuses{std::array{
    EnumEntry{RunbookRunStatus::running, "running", "Running"},
    EnumEntry{RunbookRunStatus::completed, "completed", "Completed"},
    EnumEntry{RunbookRunStatus::warning, "warning", "Warning"},
    EnumEntry{RunbookRunStatus::failed, "failed", "Failed"},
    EnumEntry{RunbookRunStatus::cancelled, "cancelled", "Cancelled"},
    EnumEntry{RunbookRunStatus::waitingForUser, "waitingForUser", "Waiting for input"},
}};

enum class RunbookStepStatus { pending, running, success, warning, failed, skipped, cancelled, waitingForUser };

inline constexpr EnumTable runbookStepStatuses{std::array{
    EnumEntry{RunbookStepStatus::pending, "pending"},
    EnumEntry{RunbookStepStatus::running, "running"},
    EnumEntry{RunbookStepStatus::success, "success"},
    EnumEntry{RunbookStepStatus::warning, "warning"},
    EnumEntry{RunbookStepStatus::failed, "failed"},
    EnumEntry{RunbookStepStatus::skipped, "skipped"},
    EnumEntry{RunbookStepStatus::cancelled, "cancelled"},
    EnumEntry{RunbookStepStatus::waitingForUser, "waitingForUser"},
}};

enum class RunbookTrigger { manual, schedule, issueSuggestion, healthCheckSuggestion };

inline constexpr EnumTable runbookTriggers{std::array{
    EnumEntry{RunbookTrigger::manual, "manual"},
    EnumEntry{RunbookTrigger::schedule, "schedule"},
    EnumEntry{RunbookTrigger::issueSuggestion, "issueSuggestion"},
    EnumEntry{RunbookTrigger::healthCheckSuggestion, "healthCheckSuggestion"},
}};

using RunbookRuntimes = EnumSet<RunbookRuntime>;
using RunbookCapabilities = EnumSet<RunbookRuntimeCapability>;

// "Bash / Shell", "Python", … as the pickers and the pipeline diagram show them.
QString displayName(RunbookRuntime runtime);
// The runtime's accent colour, "#4ADE80"; bash and local share it.
QString colorHex(RunbookRuntime runtime);
// The symbol and the file extension of the runtime's scripts: "terminal", "sh".
QString runtimeSymbolName(RunbookRuntime runtime);
QString scriptExtension(RunbookRuntime runtime);
// The kinds of target the runtime is meant for, as a project's metadata records them.
RunbookCapabilities compatibleCapabilities(RunbookRuntime runtime);
// The kinds of target a step of this runtime can be run on here, which the target pickers offer.
RunbookCapabilities runnableCapabilities(RunbookRuntime runtime);
// The union over the runtimes; empty for none.
RunbookCapabilities capabilitiesForRuntimes(RunbookRuntimes runtimes);
// "Running", …, "Waiting for input".
QString displayName(RunbookRunStatus status);

} // namespace obre
