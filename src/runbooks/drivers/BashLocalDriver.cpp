/*
 * Runs a step's script with bash on this machine, in a temporary folder of its own. run() creates
 * the folder, prepares the run and returns it before the process starts; the login shell's PATH is
 * read on the background pool, and then the environment is built and the process launched.
 * prepare() comes before that wait because it registers the folder's removal for whenever the run
 * finishes. The end of the process arrives in ended(), which reports a death by signal separately
 * from other results.
 */
#include "runbooks/drivers/BashLocalDriver.h"

#include "core/BackgroundPool.h"
#include "runbooks/drivers/ProcessDriverRun.h"
#include "security/LoginShellPath.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>

namespace obre {

namespace {

// The PATH when the login shell's could not be learnt. Without /opt/homebrew/bin: that folder
// is Homebrew's on macOS only; on Linux the rest of the list is where tools are installed.
const QString fallbackPath = QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");

// Creates the folder (with missing parents) as 0700; the system's description of the failure otherwise.
std::optional<QString> makePrivateFolder(const QString &folder)
{
    namespace fs = std::filesystem;
    const fs::path path(folder.toStdString());
    std::error_code error;
    // New folders get a mode that depends on the process's umask, so the permissions are set in a
    // second step. That step applies to the last folder, not to parents created on the way.
    fs::create_directories(path, error);
    if (!error)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!error)
        return std::nullopt;
    return QString::fromStdString(error.message());
}

// The child gets a selected environment instead of a copy of the application's. insert()
// overwrites, so later sources win: system variables, PATH, the step's variables, secrets
// delivered as variables, then script variables. A step variable named PATH thus replaces the
// login shell's.
QProcessEnvironment stepEnvironment(const RunbookDriverRequest &request, const std::optional<QString> &loginPath)
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char *name : {"HOME", "USER", "LOGNAME", "TMPDIR", "LANG", "LC_ALL", "TERM", "SSH_AUTH_SOCK"}) {
        const QString key = QLatin1StringView(name);
        // A variable that is unset here stays unset for the script instead of becoming empty.
        if (own.contains(key))
            environment.insert(key, own.value(key));
    }
    environment.insert(QStringLiteral("PATH"), loginPath.value_or(fallbackPath));
    for (auto it = request.interpolatedEnvVars.cbegin(); it != request.interpolatedEnvVars.cend(); ++it)
        environment.insert(it.key(), it.value());
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::envVar)
            environment.insert(credential.key, credential.value);
    }
    for (auto it = request.scriptVariables.cbegin(); it != request.scriptVariables.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

class BashLocalRun final : public ProcessDriverRun {
public:
    explicit BashLocalRun(RunbookDriverSink sink)
        : ProcessDriverRun(std::move(sink))
    {
    }

    void prepare(const QString &folder, const QString &command)
    {
        m_emitter.setOnFinish([folder] { QDir(folder).removeRecursively(); });
        m_emitter.emitEvent(RunbookDriverEvent::command(command));
    }

    // The login shell's PATH is learnt off the UI thread (it may take seconds the first time).
    void startWhenPathKnown(ProcessSpec spec, RunbookDriverRequest request)
    {
        auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
        // A weak pointer keeps the wait from holding the run alive. If the run was dropped or has
        // finished by the time the PATH is known, no process is started.
        std::weak_ptr<BashLocalRun> weak = std::static_pointer_cast<BashLocalRun>(shared_from_this());
        QObject::connect(watcher, &QFutureWatcherBase::finished, this,
                         [weak, watcher, spec = std::move(spec), request = std::move(request)]() mutable {
                             watcher->deleteLater();
                             auto self = weak.lock();
                             if (!self || self->m_emitter.isFinished())
                                 return;
                             spec.environment = stepEnvironment(request, watcher->result());
                             self->startProcess(std::move(spec));
                         });
        // Set after the connection, so that a result that is ready at once can't be missed.
        watcher->setFuture(QtConcurrent::run(backgroundPool(), [] { return LoginShellPath::value(); }));
    }

private:
    void ended(const ProcessResult &result) override
    {
        // A script that a signal ended reports the system's termination status for it, the
        // signal's number, and no failure: judging it is the executor's work.
        if (result.exit == ProcessExit::crashed) {
            m_emitter.finish(result.signal, std::nullopt);
            return;
        }
        finishAsProcessEnded(result, QStringLiteral("failed to launch /bin/bash"));
    }
};

} // namespace

BashLocalDriver::BashLocalDriver()
    : BashLocalDriver(Options{})
{
}

BashLocalDriver::BashLocalDriver(Options options)
    : m_options(std::move(options))
{
}

std::optional<RunbookDriverError> BashLocalDriver::validate(const RunbookDriverRequest &request) const
{
    if (request.target.kind != RunbookResolvedTarget::Kind::operatorLocal)
        return RunbookDriverError::unsupportedTarget(runbookRuntimes.toRaw(RunbookRuntime::bash),
                                                     runbookTargetKind(request.target.kind));
    // Nothing else is checked: a bash that is not there shows as the run's launch failure.
    return std::nullopt;
}

// Text for display, not what is executed: names are listed with their values masked. One variable
// TOKEN and /bin/bash give "TOKEN=*** /bin/bash --noprofile --norc -s". Script variables and
// secrets delivered in other ways are not listed.
QString BashLocalDriver::commandText(const RunbookDriverRequest &request, const QString &bash)
{
    QStringList parts;
    for (const QString &name : request.interpolatedEnvVars.keys())
        parts << name + QStringLiteral("=***");
    for (const ResolvedCredential &credential : request.resolvedSecrets) {
        if (credential.delivery == Credential::DeliveryMode::envVar)
            parts << credential.key + QStringLiteral("=***");
    }
    parts << bash + QStringLiteral(" --noprofile --norc -s");
    return parts.join(u' ');
}

QString BashLocalDriver::folderName(const QUuid &stepId)
{
    // Twelve characters of the id include its first hyphen, so 1a2b3c4d-5e6f-… gives
    // obre-rb-1A2B3C4D-5E6- and then eight random digits, which keep repeated runs of one step
    // apart.
    return QStringLiteral("obre-rb-") + stepId.toString(QUuid::WithoutBraces).toUpper().left(12) + u'-'
           + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

std::shared_ptr<RunbookDriverRun> BashLocalDriver::run(const RunbookDriverRequest &request, RunbookDriverSink sink)
{
    auto run = std::make_shared<BashLocalRun>(std::move(sink));
    const QString parent = m_options.temporaryFolder.isEmpty() ? QDir::tempPath() : m_options.temporaryFolder;
    const QString folder = parent + u'/' + folderName(request.step.id);
    if (const std::optional<QString> failure = makePrivateFolder(folder)) {
        // The folder may exist although setting its permissions failed. The removal on finish is
        // not registered yet, so it is done here.
        QDir(folder).removeRecursively();
        run->refuse(*failure);
        return run;
    }
    run->prepare(folder, commandText(request, m_options.bash));
    ProcessSpec spec;
    spec.program = m_options.bash;
    // "-s" makes bash read the script from standard input, which is spec.input below. The other
    // two keep its startup files from being read.
    spec.arguments = {QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-s")};
    spec.workingDirectory = folder;
    spec.input = request.scriptBody.toUtf8();
    // A timeout of zero or less becomes one second.
    spec.timeout = std::chrono::seconds(std::max<qint64>(1, request.step.timeoutSeconds));
    spec.killGrace = m_options.killGrace;
    spec.keepOutput = false;
    run->startWhenPathKnown(std::move(spec), request);
    return run;
}

} // namespace obre
