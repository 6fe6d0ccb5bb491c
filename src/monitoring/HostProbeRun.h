#pragma once

#include "model/Session.h"
#include "terminal/ConnectivityFailureCause.h"
#include "terminal/TerminalLaunch.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

template<typename T>
class QFutureWatcher;

namespace obre {

// One debug line per probe run ("[probe] met db1 1a2b3c4d"); off unless debug is enabled
// for "obre.probes".
Q_DECLARE_LOGGING_CATEGORY(lcHostProbes)

class ProcessRunner;
struct ProcessResult;

// The three ssh probe runs: the same program, environment and options, differing in a few.
enum class HostProbeKind { inventory, metrics, drilldown };

// What the probe runs are started with; tests bring their own key, known hosts and limits.
struct HostProbeEnvironment {
    QString program; // empty: /usr/bin/ssh
    // Options placed first; ssh keeps the first value of each option, so these win.
    QStringList leadingOptions;
    QString knownHostsPath; // empty: the application's own known-hosts file
    // Whole-run limits: a remote script that never ends (a dead NFS mount under df) is
    // stopped, its process group ended, and the probe fails.
    std::chrono::milliseconds inventoryTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds metricsTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds drilldownTimeout{std::chrono::seconds(60)};
    std::chrono::milliseconds diskUsageTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds killGrace{std::chrono::seconds(1)};
};

// Why a probe run failed: the text the probe state shows, and for ssh failures the exit
// status and the classified cause (none for drill-downs, launch failures and time-outs).
struct HostProbeFailure {
    QString message;
    std::optional<int> exitStatus;
    std::optional<ConnectivityFailureCause> cause;

    bool operator==(const HostProbeFailure &) const = default;
};

// One probe run: the script's output parsed off the UI thread, or the failure.
struct HostProbeOutcome {
    std::any parsed;
    std::optional<HostProbeFailure> failure;
};

namespace HostProbeArguments {

// The label of a run in the askpass log lines: "inv[db1]", "met[db1]", "dd[db1]".
QString label(HostProbeKind kind, const QString &host);
// The ssh argument list after the environment's leading options: the run's options, "-p",
// the port, "--", user@host and the remote command.
QStringList forRun(HostProbeKind kind, const Session &session, const TerminalLaunch::SSHLogin &login,
                   const QString &remoteCommand, const QString &knownHostsPath);
// The failure of an ssh run that ended with a non-zero status (255 for a crash).
HostProbeFailure failure(HostProbeKind kind, const Session &session, const QString &standardError, int exitStatus);

} // namespace HostProbeArguments

// Runs one probe script on a host over ssh: validated host, user and port, "--" before the
// destination, the key-only askpass environment, the application's known hosts, the script
// under the C locale and a whole-run time-out. The child belongs to this object: destroying
// it ends the child's process group and nothing is reported any more. The outcome is
// reported once, from the event loop, never from start().
class HostProbeRun : public QObject {
    Q_OBJECT
public:
    using Parse = std::function<std::any(const QString &standardOutput)>;
    using Finished = std::function<void(HostProbeOutcome)>;

    HostProbeRun(HostProbeKind kind, Session session, QString script, std::chrono::milliseconds timeout,
                 const HostProbeEnvironment &environment, Parse parse, Finished finished, QObject *parent = nullptr);
    ~HostProbeRun() override;

    void start();
    // The ssh child's pid (its process group); 0 when none runs.
    qint64 processId() const;

private:
    void childFinished(const ProcessResult &result);
    void report(HostProbeOutcome outcome);
    void fail(HostProbeFailure failure);

    HostProbeKind m_kind;
    Session m_session;
    QString m_script;
    std::chrono::milliseconds m_timeout;
    HostProbeEnvironment m_environment;
    Parse m_parse;
    Finished m_finished;
    QString m_label;
    std::unique_ptr<ProcessRunner> m_child;
    QFutureWatcher<std::any> *m_parsing = nullptr;
};

} // namespace obre
