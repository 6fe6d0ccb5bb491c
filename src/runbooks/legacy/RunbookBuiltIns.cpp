/*
 * Defines the runbooks that ship with the app as plain data; nothing here runs a command. Small
 * helpers fill in commands, steps and parameters with shared defaults, one function per runbook
 * puts them together, and builtInRunbooks() builds the list once and hands it out. Steps and
 * commands are listed in the order they are meant to be read and run. Command texts are shell
 * lines, many with a fallback after "||" for hosts that lack the first tool.
 */
#include "runbooks/legacy/RunbookBuiltIns.h"

namespace obre {

namespace {

// The two bools at the end of a call are `optional`, then `stopOnFailure`, and are easy to swap.
// command("nvidia-smi", …, 15, true, false) is an optional command with 15 seconds that does not
// stop the pipeline when it fails.
RunbookPipelineCommand command(const char *title, const char *text, qint64 timeout, bool optional, bool stopOnFailure)
{
    // fromUtf8 matters here and in the other helpers because some literals hold characters beyond
    // ASCII, such as the dash in the GPU texts and the check marks in the PROD checklist.
    RunbookPipelineCommand c;
    c.title = QString::fromUtf8(title);
    c.command = QString::fromUtf8(text);
    c.timeoutSeconds = timeout;
    c.optional = optional;
    c.stopOnFailure = stopOnFailure;
    return c;
}

// Base of the other step helpers. It gives every built-in step a timeout of 30 seconds and 0 as
// the only expected exit code; a step that needs something else must change the returned value.
// The three bools are `optional`, `stopOnFailure` and `requiresConfirmation`, in that order.
RunbookStep step(const char *title, RunbookStepType type, const char *description, bool optional, bool stopOnFailure,
                 bool requiresConfirmation)
{
    RunbookStep s;
    s.title = QString::fromUtf8(title);
    s.type = type;
    s.description = QString::fromUtf8(description);
    s.optional = optional;
    s.stopOnFailure = stopOnFailure;
    s.requiresConfirmation = requiresConfirmation;
    s.timeoutSeconds = 30;
    s.expectedExitCodes = {0};
    return s;
}

// The step is neither optional nor asks for confirmation, so a pipeline that needs consent has a
// confirmation step listed before it. `stopOnFailure` here belongs to the step and is separate
// from the flag each command carries, and the commands have their own timeouts beside the step's
// 30 seconds.
RunbookStep pipelineStep(const char *title, const char *description, bool stopOnFailure,
                         QList<RunbookPipelineCommand> commands)
{
    RunbookStep s = step(title, RunbookStepType::scriptPipeline, description, false, stopOnFailure, false);
    s.pipeline = std::move(commands);
    return s;
}

// Marked optional, since opening a panel is a convenience at the end of a diagnosis and not part
// of its result.
RunbookStep appActionStep(const char *title, RunbookAppAction action, const char *description)
{
    RunbookStep s = step(title, RunbookStepType::appAction, description, true, true, false);
    s.appAction = action;
    return s;
}

// Takes the step by value and returns the changed copy, so it can wrap a step() call inside an
// initializer list.
RunbookStep withInstructions(RunbookStep s, const char *instructions)
{
    s.instructionText = QString::fromUtf8(instructions);
    return s;
}

// The key is the name used in command texts: "depth" belongs to {{param.depth}}, so renaming one
// means renaming the other. Default values are text even for numbers. `help` may be null, which
// leaves the field unset, and no built-in parameter is required.
RunbookParameter parameter(const char *key, const char *label, RunbookParameterType type, const char *defaultValue,
                           const char *help)
{
    RunbookParameter p;
    p.key = QString::fromUtf8(key);
    p.label = QString::fromUtf8(label);
    p.type = type;
    p.defaultValue = QString::fromUtf8(defaultValue);
    p.required = false;
    if (help)
        p.help = QString::fromUtf8(help);
    return p;
}

Runbook runbook(const char *id, const char *name, const char *description, RunbookCategory category,
                RunbookTargetType targetType, RunbookRiskLevel risk, RunbookEnvironmentPolicy policy,
                QStringList suggestedFor)
{
    Runbook r;
    // The id is a fixed literal, so a runbook keeps the same identity from one start to the next;
    // changing it makes it a different runbook to whatever stored the old one. A malformed literal
    // would parse to the null id, so each new runbook needs a well-formed one of its own.
    r.id = QUuid::fromString(QLatin1StringView(id));
    r.name = QString::fromUtf8(name);
    r.description = QString::fromUtf8(description);
    r.category = category;
    r.targetType = targetType;
    r.source = RunbookSource::builtIn;
    r.riskLevel = risk;
    r.environmentPolicy = policy;
    r.isEnabled = true;
    r.suggestedForIssues = std::move(suggestedFor);
    return r;
}

// Combines the app's own health check with raw command output and ends at the monitoring panel.
// The issue keys in the last argument are the ones this runbook is suggested for.
Runbook hostDiagnostics()
{
    Runbook r = runbook("00000000-0000-0000-0000-000000000001", "Host Diagnostics",
                        "Comprehensive system snapshot: uptime, disk, memory, CPU, processes, and GPU detection.",
                        RunbookCategory::diagnostics, RunbookTargetType::host, RunbookRiskLevel::readOnly,
                        RunbookEnvironmentPolicy::allowedEverywhere,
                        {QStringLiteral("high_cpu"), QStringLiteral("high_ram"), QStringLiteral("disk_full"),
                         QStringLiteral("ssh_unreachable")});
    // The snapshot step does not stop on failure, so the monitoring step is not held back by one
    // failed pipeline. The basic commands are required, while those that depend on the platform
    // are optional: "free -m" fails where there is no such tool, and the shell then runs vm_stat.
    r.steps = {
        step("Health Check", RunbookStepType::healthCheck, "Run built-in host health check", false, true, false),
        pipelineStep(
            "System Snapshot", "Uptime, disk, memory, CPU, and process overview", false,
            {command("Uptime", "uptime", 10, false, true), command("Hostname", "hostname", 5, false, true),
             command("Disk Usage", "df -hT", 15, false, true),
             command("Block Devices", "lsblk -o NAME,SIZE,TYPE,FSTYPE,MOUNTPOINT 2>/dev/null || diskutil list", 15,
                     true, true),
             command("Memory", "free -m 2>/dev/null || vm_stat", 10, true, true),
             command("CPU Info",
                     "lscpu 2>/dev/null || sysctl -n hw.ncpu hw.cpufrequency_max machdep.cpu.brand_string 2>/dev/null",
                     10, true, true),
             command("Top CPU Procs", "ps aux --sort=-%cpu 2>/dev/null | head -15 || ps aux | head -15", 10, true, true),
             command("Top Mem Procs", "ps aux --sort=-%mem 2>/dev/null | head -10 || ps aux | head -10", 10, true, true),
             command("GPU Detection",
                     "lspci 2>/dev/null | grep -i -E 'nvidia|amd|vga|3d|display' || echo 'lspci not available'", 10,
                     true, true),
             command("nvidia-smi", "nvidia-smi 2>/dev/null || echo 'nvidia-smi not available'", 15, true, false)}),
        appActionStep("Open Host Monitoring", RunbookAppAction::openMonitoringOverview,
                      "View live metrics in monitoring panel"),
    };
    return r;
}

// The one built-in runbook with parameters, and it asks for confirmation because the directory
// scan can load the disk even though it changes nothing.
Runbook diskInvestigation()
{
    Runbook r = runbook("00000000-0000-0000-0000-000000000002", "Disk Investigation",
                        "Analyze disk usage, identify large directories, and check block devices.",
                        RunbookCategory::disk, RunbookTargetType::host, RunbookRiskLevel::readOnly,
                        RunbookEnvironmentPolicy::requireConfirmation,
                        {QStringLiteral("disk_full"), QStringLiteral("disk_warning"), QStringLiteral("inode_full")});
    // The defaults keep the scan shallow: depth 1 reports the root path and its direct
    // subdirectories. Raising the depth lengthens the output, but du walks the whole tree below
    // the path either way.
    r.parameters = {
        parameter("path", "Root Path", RunbookParameterType::path, "/",
                  "Starting path for du scan. WARNING: can be slow on large filesystems."),
        parameter("depth", "Scan Depth", RunbookParameterType::number, "1", "Directory depth (1 = top level only, safer)"),
        parameter("timeout", "Timeout (sec)", RunbookParameterType::number, "60", nullptr),
    };
    // The warning stands before the pipeline because du is the costly part. With the defaults its
    // command reads "du -xhd1 / 2>/dev/null | sort -rh | head -20": -x stays on one file system,
    // error messages are dropped, and the 20 largest entries come first. It has 60 seconds, the
    // longest timeout in this pipeline. The Docker command ends in an echo, so a host without
    // Docker gets a line of text in place of an error.
    r.steps = {
        withInstructions(step("\u26A0\uFE0F Disk Scan Warning", RunbookStepType::confirmation,
                              "du can be slow or cause I/O load on large filesystems. Confirm to proceed.", false, true,
                              true),
                         "The disk usage scan (du) can take minutes on large filesystems and may cause disk I/O load. "
                         "Proceed only if the host can handle it."),
        pipelineStep(
            "Disk Analysis Pipeline", "Disk space, block devices, and large directory tree", false,
            {command("Disk Space", "df -hT", 15, false, true),
             command("Block Devices",
                     "lsblk -o NAME,SIZE,TYPE,FSTYPE,MOUNTPOINT,MODEL,ROTA 2>/dev/null || diskutil list", 15, true, true),
             command("Inode Usage", "df -i 2>/dev/null | head -20", 10, true, true),
             command("Large Dirs", "du -xhd{{param.depth}} {{param.path}} 2>/dev/null | sort -rh | head -20", 60, true,
                     true),
             command("Docker FS", "docker system df 2>/dev/null || echo 'Docker not available'", 20, true, false)}),
        appActionStep("Open Disk Monitoring", RunbookAppAction::openMonitoringDisk, ""),
    };
    return r;
}

// Diagnoses only: a restart question with no step acting on the answer would promise what
// the runbook does not do.
Runbook tunnelRecovery()
{
    Runbook r = runbook("00000000-0000-0000-0000-000000000004", "Tunnel Recovery",
                        "Diagnose a failing or stopped tunnel.", RunbookCategory::recovery,
                        RunbookTargetType::tunnel, RunbookRiskLevel::safe, RunbookEnvironmentPolicy::allowedEverywhere,
                        {QStringLiteral("tunnel_not_running"), QStringLiteral("tunnel_zombie"),
                         QStringLiteral("tunnel_broken_owner")});
    // Holds no shell command: the health check looks at the tunnel itself, the issue scan at
    // active issues tied to it, and the last step leads to the tunnel panel. The first two stop on
    // failure.
    r.steps = {
        step("Tunnel Health Check", RunbookStepType::healthCheck, "Built-in health check for this tunnel", false, true,
             false),
        step("Scan for Related Issues", RunbookStepType::issueScan, "Look for active issues linked to this tunnel", false,
             true, false),
        appActionStep("Open Tunnel Monitoring", RunbookAppAction::openMonitoringTunnel, ""),
    };
    return r;
}

// Works from the general to the specific, from the PCI bus through nvidia-smi to the driver, so
// the output shows whether hardware, tool or driver is absent.
Runbook gpuDiagnostics()
{
    Runbook r = runbook("00000000-0000-0000-0000-000000000005", "GPU Diagnostics",
                        "Detect GPU hardware, check nvidia-smi, and view utilization metrics.", RunbookCategory::gpu,
                        RunbookTargetType::host, RunbookRiskLevel::readOnly, RunbookEnvironmentPolicy::allowedEverywhere,
                        {QStringLiteral("gpu_detected_no_smi"), QStringLiteral("gpu_memory_high"),
                         QStringLiteral("gpu_utilization_high")});
    // The fallbacks end in echo, which exits with 0, so a missing tool shows as a readable line.
    // For the driver version the shell tries the /proc file, then modinfo; grep fails when it
    // finds no version line, and only then does the echo run. The metrics query prints no header,
    // so its columns can only be told by the order of the names after --query-gpu.
    r.steps = {
        pipelineStep(
            "GPU Detection Pipeline", "PCI scan, nvidia-smi, and detailed GPU metrics", false,
            {command("PCI GPU Scan",
                     "lspci 2>/dev/null | grep -i -E 'nvidia|amd|vga|3d|display' || echo 'No GPU detected via lspci'", 10,
                     true, true),
             command("nvidia-smi",
                     "nvidia-smi 2>/dev/null || echo 'nvidia-smi not available \u2014 NVIDIA driver may not be installed'",
                     15, true, false),
             command("GPU Metrics CSV",
                     "nvidia-smi --query-gpu=name,driver_version,memory.total,memory.used,utilization.gpu,temperature.gpu "
                     "--format=csv,noheader 2>/dev/null || echo 'nvidia-smi query not available'",
                     15, true, false),
             command("GPU Processes", "nvidia-smi pmon -c 1 2>/dev/null || echo 'Process monitor not available'", 10,
                     true, false),
             command("Driver Version",
                     "cat /proc/driver/nvidia/version 2>/dev/null || modinfo nvidia 2>/dev/null | grep ^version || echo "
                     "'Driver version not found'",
                     5, true, false)}),
        appActionStep("Open GPU Monitoring", RunbookAppAction::openMonitoringGPU, ""),
    };
    return r;
}

// Changes nothing on the host: the commands print identity and system facts for a person to
// compare. It has the strictest setting used here, requireProdAuth, and an empty issue list, so no
// issue suggests it.
Runbook prodSafetyChecklist()
{
    Runbook r = runbook("00000000-0000-0000-0000-000000000006", "PROD Safety Checklist",
                        "Verify you are connected to the correct PROD host before making any changes.",
                        RunbookCategory::security, RunbookTargetType::host, RunbookRiskLevel::safe,
                        RunbookEnvironmentPolicy::requireProdAuth, {});
    // The order carries the purpose: consent first, then the facts, then a manual comparison with
    // what was expected. Unlike the other pipelines here, this one stops the runbook on failure,
    // because the final confirmation would be worthless without the output it refers to. Only the
    // OS release command is optional, and it falls back to uname where /etc/os-release is absent.
    r.steps = {
        withInstructions(step("Confirm PROD Access", RunbookStepType::confirmation,
                              "You are about to run commands on a PRODUCTION host. This is a read-only checklist.",
                              false, true, true),
                         "You are about to verify your connection to a PRODUCTION host.\n\nThis runbook is READ-ONLY "
                         "and will not modify anything.\n\nConfirm that you have authorization to access this host."),
        pipelineStep("Identity Verification", "Confirm who you are, where you are, and what environment this is", true,
                     {command("Who Am I", "whoami", 5, false, true), command("Hostname", "hostname", 5, false, true),
                      command("Working Dir", "pwd", 5, false, true),
                      command("OS Release", "cat /etc/os-release 2>/dev/null || uname -a", 5, true, true),
                      command("Uptime", "uptime", 5, false, true)}),
        withInstructions(step("Final Confirmation", RunbookStepType::manual,
                              "Confirm the identity information above matches what you expected", false, true, true),
                         "Review the output above.\n\n\u2713 Hostname matches the expected PROD host\n\u2713 Username is "
                         "your own\n\u2713 Environment looks correct\n\nIf anything looks wrong, stop here and "
                         "investigate before proceeding."),
    };
    return r;
}

} // namespace

const QList<Runbook> &builtInRunbooks()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and kept until the
    // program ends, so callers may hold the reference. The list is const: a caller that wants to
    // alter a runbook has to copy it. A new runbook function takes effect only once it is added
    // here.
    static const QList<Runbook> all{hostDiagnostics(), diskInvestigation(), tunnelRecovery(), gpuDiagnostics(),
                                    prodSafetyChecklist()};
    return all;
}

} // namespace obre
