/*
 * Answers lookups about runtimes and run statuses: shown names, colours, symbols, file extensions
 * and kinds of target. Shown names come from the enumeration tables, the rest from switches or an
 * array indexed by the enumerator. The capability functions build on one another: the runnable set
 * starts from the compatible one, and the set for several runtimes joins their compatible sets.
 */
#include "runbooks/model/RunbookVocabulary.h"

namespace obre {

// Keeps table position and enumerator value in step, so a misplaced entry stops the build.
static_assert(runbookRuntimes.inDeclarationOrder() && runbookRuntimeCapabilities.inDeclarationOrder());

QString displayName(RunbookRuntime runtime)
{
    return runbookRuntimes.displayName(runtime);
}

QString colorHex(RunbookRuntime runtime)
{
    // Indexed by enumerator: bash is 0 and local is 7, both "#4ADE80". A missing last colour would
    // still compile and leave a null pointer, so add one with each runtime.
    static constexpr std::array<const char *, runbookRuntimes.size()> colors{
        "#4ADE80", "#3B82F6", "#0EA5E9", "#A78BFA", "#EF4444", "#22D3EE", "#38BDF8", "#4ADE80", "#00ADD8",
    };
    return QLatin1StringView(colors[std::size_t(runtime)]);
}

RunbookCapabilities compatibleCapabilities(RunbookRuntime runtime)
{
    using C = RunbookRuntimeCapability;
    switch (runtime) {
    case RunbookRuntime::bash:
        return {C::linuxHost, C::macOSHost, C::windowsHost, C::operatorLocal};
    case RunbookRuntime::python:
        return {C::linuxHost, C::macOSHost, C::operatorLocal};
    case RunbookRuntime::powershell:
        return {C::windowsHost, C::operatorLocal};
    case RunbookRuntime::terraform:
    case RunbookRuntime::ansible:
        return {C::operatorLocal};
    case RunbookRuntime::kubectl:
    case RunbookRuntime::helm:
        return {C::kubernetesCluster};
    case RunbookRuntime::local:
        return {C::operatorLocal, C::macOSHost};
    case RunbookRuntime::go:
        return {C::operatorLocal, C::linuxHost, C::macOSHost};
    }
    return {};
}

RunbookCapabilities runnableCapabilities(RunbookRuntime runtime)
{
    // For bash this ends as linuxHost, macOSHost and operatorLocal; the other runtimes keep their
    // compatible set unchanged.
    RunbookCapabilities capabilities = compatibleCapabilities(runtime);
    // A Windows host is reached over RDP only, where no driver runs a shell script.
    if (runtime == RunbookRuntime::bash)
        capabilities.remove(RunbookRuntimeCapability::windowsHost);
    return capabilities;
}

RunbookCapabilities capabilitiesForRuntimes(RunbookRuntimes runtimes)
{
    RunbookCapabilities all;
    // Joins the compatible sets, not the runnable ones, so {bash, python} still includes
    // windowsHost.
    for (RunbookRuntime runtime : runtimes.values(runbookRuntimes))
        all |= compatibleCapabilities(runtime);
    return all;
}

QString displayName(RunbookRunStatus status)
{
    return runbookRunStatuses.displayName(status);
}

QString runtimeSymbolName(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
        return QStringLiteral("terminal");
    case RunbookRuntime::python:
    // These three share the generic code symbol, so the symbol alone does not identify a runtime.
    case RunbookRuntime::powershell:
    case RunbookRuntime::go:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case RunbookRuntime::terraform:
        return QStringLiteral("cube.transparent");
    case RunbookRuntime::ansible:
        return QStringLiteral("gearshape.2");
    case RunbookRuntime::kubectl:
        return QStringLiteral("puzzlepiece.extension");
    case RunbookRuntime::helm:
        return QStringLiteral("helm");
    }
    return {};
}

QString scriptExtension(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
        return QStringLiteral("sh");
    case RunbookRuntime::python:
        return QStringLiteral("py");
    case RunbookRuntime::powershell:
        return QStringLiteral("ps1");
    case RunbookRuntime::terraform:
        return QStringLiteral("tf");
    case RunbookRuntime::ansible:
        return QStringLiteral("yml");
    // The extension does not lead back to the runtime: runtimeForFileExtension takes "yaml" for
    // ansible.
    case RunbookRuntime::kubectl:
    case RunbookRuntime::helm:
        return QStringLiteral("yaml");
    case RunbookRuntime::go:
        return QStringLiteral("go");
    }
    return {};
}

} // namespace obre
