#pragma once

#include "runbooks/drivers/RunbookDriver.h"
#include "security/CheckedArguments.h"

#include <QStringList>

#include <chrono>
#include <expected>

namespace obre {

// Runs a bash step on a saved SSH host over an ssh process of its own ("bash -s", the step
// on standard input). The input starts with a short fixed wrapper: it sets the step's
// variables, runs the script in a process group of its own and ends that group when this
// side's ssh goes away, so a cancelled or timed-out step does not run on.
class BashSSHDriver final : public RunbookRuntimeDriver {
public:
    struct Options {
        QString program = QStringLiteral("/usr/bin/ssh");
        // One ssh login per host shared by the steps that follow (ssh's ControlMaster).
        bool enableControlMaster = false;
        QString knownHostsPath; // empty: the application's own known-hosts file
        // ssh options placed first (ssh keeps the first value of an option).
        QStringList leadingOptions;
        std::chrono::milliseconds killGrace{3000}; // between SIGTERM and SIGKILL
        QString controlDirectory; // the shared logins' private folder; empty: defaultControlDirectory()
        // "-p" also for port 22, so that no Port line of the user's ssh config can move the login.
        bool alwaysGivePort = false;
        // Connecting may take the whole time limit up to 15 seconds, with no lower bound, and
        // ssh is stopped only `overtime` after the time limit (first-generation commands).
        bool connectTimeoutWithoutFloor = false;
        std::chrono::seconds overtime{0};
        // Log lines labelled "rb[" host "]" alone (first-generation commands, one at a time).
        bool labelsByHostOnly = false;
    };

    BashSSHDriver();
    explicit BashSSHDriver(Options options);

    std::optional<RunbookDriverError> validate(const RunbookDriverRequest &request) const override;
    QString driverName() const override { return QStringLiteral("ssh bash -s (one login per run)"); }
    std::shared_ptr<RunbookDriverRun> run(const RunbookDriverRequest &request, RunbookDriverSink sink) override;
    // One ssh for the target's steps that follow; nothing when a login password is asked for
    // (it is given per step) or the host, user or port is refused.
    std::shared_ptr<RunbookDriverSession> openSession(const RunbookDriverRequest &first) override;

    // "obre-ssh" in the user's runtime folder; empty when the system has none.
    static QString defaultControlDirectory();
    // Made when missing; true when it is a real folder of this user that only they can enter.
    static bool ensurePrivateFolder(const QString &folder);
    // The step's time limit for connecting: 5…15 seconds.
    static int connectTimeoutSeconds(qint64 timeoutSeconds);
    // The connect time limit these options give for a step's time limit.
    int connectTimeoutFor(qint64 timeoutSeconds) const;
    // When ssh is stopped: the step's time limit (at least 1 second), or the time limit and the
    // options' overtime.
    std::chrono::seconds stopAfter(qint64 timeoutSeconds) const;
    // Where a step's ssh logs in: the session's host, user (required) and port; refused when
    // one of them fails its parse.
    static std::expected<SshTarget, ArgumentProblem> target(const Session &session);
    // ssh's arguments; "-p" only for a port other than 22 unless the options always give it.
    QStringList arguments(const SshTarget &target, int connectTimeout, bool passwordLogin = false) const;
    // What the run's output shows: variable names with "=***", never values.
    static QString commandText(const RunbookDriverRequest &request);
    // What ssh's standard input carries: the wrapper, the variables' assignments, the script.
    // Refuses a variable name that is not a shell name.
    static std::expected<QByteArray, QString> remoteInput(const RunbookDriverRequest &request);
    // The "export NAME=value" lines of the step's variables, values quoted as shell words.
    // Refuses a variable name that is not a shell name.
    static std::expected<QByteArray, QString> exports(const RunbookDriverRequest &request);
    // "rb[" host "|" first 8 of the correlation id "]".
    static QString logLabel(const RunbookDriverRequest &request);

private:
    // The label these options give a request's log lines.
    QString labelFor(const RunbookDriverRequest &request) const;

    Options m_options;
};

} // namespace obre
