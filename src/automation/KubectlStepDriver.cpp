#include "automation/KubectlStepDriver.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "runbooks/drivers/ProcessDriverRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QString notACommand = u"a kubectl step runs one kubectl command line, such as: kubectl get pods"_s;

// Flags that would take the command to another cluster or identity than the target's.
std::optional<QString> connectionFlag(const QStringList &words)
{
    static const QStringList flags{u"--kubeconfig"_s, u"--context"_s, u"--cluster"_s, u"--server"_s, u"-s"_s,
                                   u"--user"_s, u"--token"_s, u"--username"_s, u"--password"_s,
                                   u"--certificate-authority"_s, u"--client-certificate"_s, u"--client-key"_s,
                                   u"--insecure-skip-tls-verify"_s, u"--as"_s, u"--as-group"_s, u"--as-uid"_s};
    for (const QString &word : words) {
        const QString flag = word.section(u'=', 0, 0);
        if (flags.contains(flag))
            return flag;
    }
    return std::nullopt;
}

class KubectlStepRun final : public ProcessDriverRun {
public:
    using ProcessDriverRun::ProcessDriverRun;

    void begin(const QString &command, ProcessSpec spec)
    {
        m_emitter.emitEvent(RunbookDriverEvent::command(command));
        startProcess(std::move(spec));
    }

private:
    void ended(const ProcessResult &result) override { finishAsProcessEnded(result, u"failed to launch kubectl"_s); }
};

QString quoted(const QString &word)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_./:=@%+,-]+$"_s);
    if (plain.match(word).hasMatch())
        return word;
    QString text = word;
    text.replace(u'"', u"\"\"\""_s);
    return u'"' + text + u'"';
}

} // namespace

KubectlStepDriver::KubectlStepDriver()
    : KubectlStepDriver(Options{})
{
}

KubectlStepDriver::KubectlStepDriver(Options options)
    : m_options(std::move(options))
{
}

std::optional<QStringList> KubectlStepDriver::commandWords(const QString &script)
{
    const QString line = script.trimmed();
    if (line.contains(u'\n'))
        return std::nullopt;
    QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty() || words.first() != u"kubectl")
        return std::nullopt;
    words.removeFirst();
    return words;
}

QString KubectlStepDriver::commandScript(const QStringList &words)
{
    QStringList parts{u"kubectl"_s};
    for (const QString &word : words)
        parts << quoted(word);
    return parts.join(u' ');
}

std::optional<RunbookDriverError> KubectlStepDriver::validate(const RunbookDriverRequest &request) const
{
    if (request.target.kind != RunbookResolvedTarget::Kind::kubernetesCluster)
        return RunbookDriverError::unsupportedTarget(runbookRuntimes.toRaw(RunbookRuntime::kubectl),
                                                     runbookTargetKind(request.target.kind));
    if (!(m_options.kubectlPath ? m_options.kubectlPath() : K8sDebugLog::kubectlPath()))
        return RunbookDriverError::missingBinary(u"kubectl"_s);
    const QString kubeconfig = m_options.kubeconfigPath ? m_options.kubeconfigPath(request.target.clusterId)
                                                        : KubeconfigSnapshot::filePath(request.target.clusterId);
    if (!QFileInfo::exists(kubeconfig))
        return RunbookDriverError::kubeContextUnavailable(u"no kubeconfig is saved for "_s + request.target.displayName);
    return std::nullopt;
}

std::shared_ptr<RunbookDriverRun> KubectlStepDriver::run(const RunbookDriverRequest &request, RunbookDriverSink sink)
{
    auto run = std::make_shared<KubectlStepRun>(std::move(sink));
    const RunbookResolvedTarget &target = request.target;
    const std::optional<QString> kubectl = m_options.kubectlPath ? m_options.kubectlPath() : K8sDebugLog::kubectlPath();
    if (!kubectl) {
        run->refuse(u"kubectl is not installed"_s);
        return run;
    }
    const QString kubeconfig = m_options.kubeconfigPath ? m_options.kubeconfigPath(target.clusterId)
                                                        : KubeconfigSnapshot::filePath(target.clusterId);
    if (!QFileInfo::exists(kubeconfig)) {
        run->refuse(u"no kubeconfig is saved for "_s + target.displayName);
        return run;
    }
    const QString ns = target.clusterNamespace.isEmpty() ? u"default"_s : target.clusterNamespace;
    std::optional<QStringList> words = commandWords(request.scriptBody);
    if (!words || words->isEmpty()) {
        run->refuse(notACommand);
        return run;
    }
    // The words with the step's values in them, when the executor filled them: the line is
    // never split again once a value is in it.
    if (request.commandWords) {
        if (request.commandWords->value(0) != u"kubectl") {
            run->refuse(notACommand);
            return run;
        }
        words = request.commandWords->mid(1);
    }
    if (const auto flag = connectionFlag(*words)) {
        run->refuse(u"a kubectl step runs on its target's cluster as the saved user; it may not set "_s + *flag);
        return run;
    }
    const QStringList &action = *words;
    ProcessSpec spec;
    spec.program = *kubectl;
    spec.arguments = QStringList{u"--kubeconfig"_s, kubeconfig, u"--context"_s, target.contextName,
                                 u"--namespace"_s, ns}
                     + action;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = request.interpolatedEnvVars.cbegin(); it != request.interpolatedEnvVars.cend(); ++it)
        environment.insert(it.key(), it.value());
    spec.environment = environment;
    spec.timeout = std::chrono::seconds(std::max<qint64>(1, request.step.timeoutSeconds));
    spec.killGrace = m_options.killGrace;
    spec.keepOutput = false;
    run->begin(commandScript(QStringList{u"--context"_s, target.contextName, u"--namespace"_s, ns} + action),
               std::move(spec));
    return run;
}

} // namespace obre
