/*
 * Runs one probe script through an ssh child process and turns its end into a single outcome.
 * start() checks the login, builds the arguments and environment and launches the child;
 * childFinished sorts the ways it can end. Good output is parsed on a background pool, while
 * errors go through fail(), and both meet in report(), which calls the callback. Destroying the
 * run drops whatever is still pending, so the callback is then not called.
 */
#include "monitoring/HostProbeRun.h"

#include "core/BackgroundPool.h"
#include "core/Diagnostics.h"
#include "model/KnownHosts.h"
#include "monitoring/ProbeScripts.h"
#include "platform/ProcessRunner.h"
#include "security/AskpassSetup.h"

#include <QFutureWatcher>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

Q_LOGGING_CATEGORY(lcHostProbes, "obre.probes", QtInfoMsg)

namespace {

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes); // invalid sequences become replacement characters
}

// This limits connecting only; the time-out given to the run covers the script as well. A
// drill-down leaves the switch and gets 15.
int connectTimeoutSeconds(HostProbeKind kind)
{
    switch (kind) {
    case HostProbeKind::inventory:
        return 3;
    case HostProbeKind::metrics:
        return 10;
    case HostProbeKind::drilldown:
        break;
    }
    return 15;
}

} // namespace

namespace HostProbeArguments {

QString label(HostProbeKind kind, const QString &host)
{
    const char *prefix = kind == HostProbeKind::inventory ? "inv[" : kind == HostProbeKind::metrics ? "met[" : "dd[";
    return QLatin1StringView(prefix) + host + QLatin1Char(']');
}

QStringList forRun(HostProbeKind kind, const Session &session, const TerminalLaunch::SSHLogin &login,
                   const QString &remoteCommand, const QString &knownHostsPath)
{
    const auto option = [](const QString &value) { return QStringList{QStringLiteral("-o"), value}; };
    QStringList args;
    // With strict checking, ssh refuses a host whose key is not in the known-hosts file instead of
    // asking or adding it.
    args << option(QStringLiteral("StrictHostKeyChecking=yes")) << option(QStringLiteral("UserKnownHostsFile=") + knownHostsPath);
    // The inventory run can share a connection already open at the session's control socket, but
    // does not become a master itself. With no such connection ssh makes its own.
    if (kind == HostProbeKind::inventory)
        args << option(QStringLiteral("ControlMaster=no"))
             << option(QStringLiteral("ControlPath=") + TerminalLaunch::controlSocketPath(session));
    // BatchMode makes ssh fail where it would otherwise wait for a password or passphrase that
    // nobody can type.
    args << option(QStringLiteral("ConnectTimeout=%1").arg(connectTimeoutSeconds(kind)))
         << option(QStringLiteral("ForwardAgent=no")) << option(QStringLiteral("ForwardX11=no"))
         << option(QStringLiteral("BatchMode=yes"));
    // ssh's debug lines are the only place that tells a key the server accepted but ssh could
    // not unlock without asking; the failure is read with them and shown without them. A
    // drill-down shows its error output as it is, so it goes without.
    if (kind != HostProbeKind::drilldown)
        args << QStringLiteral("-v");
    // The double dash ends ssh's options, so nothing in the destination can be read as one. The
    // remote command goes in as a single argument.
    args << QStringLiteral("-p") << login.port.text() << QStringLiteral("--") << login.destination() << remoteCommand;
    return args;
}

HostProbeFailure failure(HostProbeKind kind, const Session &session, const QString &standardError, int exitStatus)
{
    // A drill-down shows ssh's own words, or for instance "SSH exited 255" when there are none. It
    // returns here, so below only inventory and metrics remain.
    if (kind == HostProbeKind::drilldown) {
        const QString trimmed = standardError.trimmed();
        return {trimmed.isEmpty() ? QStringLiteral("SSH exited %1").arg(exitStatus) : trimmed, exitStatus, std::nullopt};
    }
    const ConnectivityFailureClassification classified =
        classifyConnectivityFailure(standardError, exitStatus, session.host);
    QString message = classified.message;
    // A PROD session whose key only lacks its passphrase has a key login, not a password one.
    const bool authCause = isAuthenticationCause(classified.cause)
        && classified.cause != ConnectivityFailureCause::keyNeedsPassphrase;
    // Only the text is replaced; the classified cause is returned unchanged, so callers can still
    // act on it.
    if (session.environment == EnvironmentID::prod && authCause)
        message = kind == HostProbeKind::inventory
            ? QStringLiteral("PROD inventory probes are key-only — not available for password-only sessions.")
            : QStringLiteral("PROD metrics probes are key-only — not available for password-only sessions.");
    return {message, exitStatus, classified.cause};
}

} // namespace HostProbeArguments

// The label reads m_session because the parameter has been moved from by then. This works since
// m_session is declared before m_label.
HostProbeRun::HostProbeRun(HostProbeKind kind, Session session, QString script, std::chrono::milliseconds timeout,
                           const HostProbeEnvironment &environment, Parse parse, Finished finished, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_session(std::move(session))
    , m_script(std::move(script))
    , m_timeout(timeout)
    , m_environment(environment)
    , m_parse(std::move(parse))
    , m_finished(std::move(finished))
    , m_label(HostProbeArguments::label(kind, m_session.host))
{
}

// Defined here because the header only declares ProcessRunner, and unique_ptr needs the complete
// type to delete it.
HostProbeRun::~HostProbeRun() = default;

qint64 HostProbeRun::processId() const
{
    return m_child ? m_child->processId() : 0;
}

void HostProbeRun::start()
{
    // A session with an invalid login fails before any process is created.
    const auto login = TerminalLaunch::validatedLogin(m_session);
    if (!login) {
        fail({login.error().description(), std::nullopt, std::nullopt});
        return;
    }
    diagnostic(lcHostProbes(), QtDebugMsg, u"probe",
               QStringLiteral("%1 %2").arg(m_label, m_session.id.toString(QUuid::WithoutBraces).left(8)));
    ProcessSpec spec;
    spec.program = m_environment.program.isEmpty() ? TerminalLaunch::sshProgram : m_environment.program;
    const QString knownHosts = m_environment.knownHostsPath.isEmpty() ? appKnownHostsPath() : m_environment.knownHostsPath;
    spec.arguments = m_environment.leadingOptions
        + HostProbeArguments::forRun(m_kind, m_session, *login, ProbeScripts::remoteCommand(m_script), knownHosts);
    // Key-only: no askpass, so a run can never prompt; the setup's lines name the run.
    spec.environment = AskpassSetup::make(QString(), m_label).processEnvironment();
    spec.timeout = m_timeout;
    spec.killGrace = m_environment.killGrace;
    m_child = std::make_unique<ProcessRunner>(std::move(spec));
    // Connected before the start so that an early end is not missed, and queued so that the result
    // is handled from the event loop even if the child fails at once.
    connect(m_child.get(), &ProcessRunner::finished, this, &HostProbeRun::childFinished, Qt::QueuedConnection);
    m_child->start();
}

void HostProbeRun::childFinished(const ProcessResult &result)
{
    switch (result.exit) {
    case ProcessExit::failedToStart:
        fail({result.errorText, std::nullopt, std::nullopt});
        return;
    case ProcessExit::timedOut:
        // Dividing by 1000.0 keeps fractions: 30000 ms reads as 30 s and 1500 ms as 1.5 s.
        fail({QStringLiteral("The probe did not finish within %1 s and was stopped.").arg(m_timeout.count() / 1000.0),
              std::nullopt, std::nullopt});
        return;
    // Nothing is reported after a cancel, so whoever cancels must tidy up its own records.
    case ProcessExit::cancelled:
        return;
    case ProcessExit::crashed:
        // A crash leaves no usable exit code; 255 is the status ssh itself uses for its own
        // errors.
        fail(HostProbeArguments::failure(m_kind, m_session, utf8(result.standardError), 255));
        return;
    case ProcessExit::exited:
        break;
    }
    // ssh passes on the remote command's status, so a script that ends with non-zero counts as
    // failed even if it printed usable output.
    if (result.exitCode != 0) {
        fail(HostProbeArguments::failure(m_kind, m_session, utf8(result.standardError), result.exitCode));
        return;
    }
    m_parsing = new QFutureWatcher<std::any>(this);
    // Connected before setFuture, so a parse that ends quickly is still noticed. The watcher is a
    // child of this object and goes with it.
    connect(m_parsing, &QFutureWatcher<std::any>::finished, this, [this] {
        report({m_parsing->result(), std::nullopt});
    });
    // The job holds copies of the parser and the output, since the run may be destroyed while it
    // is still working.
    m_parsing->setFuture(QtConcurrent::run(
        backgroundPool(), [parse = m_parse, output = result.standardOutput] { return parse(utf8(output)); }));
}

void HostProbeRun::fail(HostProbeFailure failure)
{
    // Queued so that start() returns before the failure is reported. With this object as context,
    // the call is dropped if the run is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, failure = std::move(failure)] { report({std::any(), failure}); }, Qt::QueuedConnection);
}

void HostProbeRun::report(HostProbeOutcome outcome)
{
    // Taking the callback out of the member makes a second report do nothing. It also lets the
    // callback destroy this run: the function lives in a local, and no member is touched
    // afterwards.
    if (const Finished finished = std::exchange(m_finished, nullptr))
        finished(std::move(outcome));
}

} // namespace obre

#include "moc_HostProbeRun.cpp"
