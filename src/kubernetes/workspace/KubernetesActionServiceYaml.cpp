#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "kubernetes/workspace/YAMLChangeSummary.h"
#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "kubernetes/models/K8sSecretMask.h"
#include "platform/ProcessRunner.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

constexpr int auditedPaths = 3;

QString nonEmptyLineCount(const QString &text)
{
    qsizetype count = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        count += line.isEmpty() ? 0 : 1;
    return QString::number(count);
}

// Reading a long manifest takes a while: off the UI thread.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> offThread(Work work)
{
    QFuture<std::invoke_result_t<Work>> running = QtConcurrent::run(backgroundPool(), std::move(work));
    co_await running;
    co_return running.takeResult();
}

// An error may quote what was sent (kubectl's and the API server's answers do): the Secret
// values of either text are masked in it.
QCoro::Task<QString> withoutSecrets(QString text, QString oldText, QString newText)
{
    QCoro::Task<QString> masking = offThread([text, oldText, newText] {
        std::optional<K8sSecretMask> mask = K8sSecretMask::read(newText);
        const std::optional<K8sSecretMask> old = K8sSecretMask::read(oldText);
        if (mask && old)
            mask->alsoHide(*old);
        else if (!mask)
            mask = old;
        return mask ? mask->redact(text) : text;
    });
    const QString masked = co_await masking;
    co_return masked;
}

QString firstLine(const QByteArray &output)
{
    for (const QString &line : QString::fromUtf8(output).split(u'\n'))
        if (!line.isEmpty())
            return line;
    return u"applied"_s;
}

} // namespace

QCoro::Task<std::expected<QString, QString>> KubernetesActionService::runKubectlApply(QUuid clusterId, QString text)
{
    using Outcome = std::expected<QString, QString>;
    const auto found = kubectlTarget(clusterId);
    if (!found)
        co_return Outcome(std::unexpect, found.error());
    const auto &[kubectl, target] = *found;
    ProcessSpec spec;
    spec.program = kubectl;
    spec.arguments = {u"apply"_s, u"-f"_s, u"-"_s, u"--kubeconfig="_s + target.kubeconfigPath,
                      u"--context="_s + target.context};
    spec.input = text.toUtf8();
    spec.timeout = std::chrono::minutes(2);
    QCoro::Task<ProcessResult> running = ProcessRunner::run(std::move(spec));
    const ProcessResult process = co_await running;
    if (process.exit == ProcessExit::failedToStart)
        co_return Outcome(std::unexpect, process.errorText);
    if (process.exit == ProcessExit::timedOut)
        co_return Outcome(std::unexpect, u"kubectl did not finish within two minutes"_s);
    if (process.succeeded())
        co_return Outcome(firstLine(process.standardOutput));
    const QString error = QString::fromUtf8(process.standardError).trimmed();
    co_return Outcome(std::unexpect, error.isEmpty() ? u"kubectl exit %1"_s.arg(process.exitCode) : error);
}

QCoro::Task<K8sYamlApplyResult> KubernetesActionService::applyYAML(K8sYamlApply apply)
{
    Request request;
    request.target = {apply.clusterId, apply.object.kind, apply.object.namespaceName, apply.object.name};
    request.verb = u"Apply"_s;
    request.title = u"Apply YAML to %1 %2"_s.arg(apply.object.kind, apply.object.name);
    request.auditAction = u"yaml_applied"_s;
    request.destructive = context(apply.clusterId).environment == EnvironmentID::prod;
    request.needsClient = false; // a disconnected update is reported below, with its own message

    const QString failedMessage =
        apply.create ? u"YAML apply failed"_s : u"YAML apply failed for "_s + apply.object.name;
    QMap<QString, QString> details{{u"mode"_s, apply.create ? u"create"_s : u"update"_s}};
    if (!apply.create)
        details.insert(u"path"_s, apply.object.path);
    const QUuid operation = operations().begin(request.title, request.target.kind, request.target.name);
    // A create's object is named by its text, not by the placeholder of its template: the
    // audit names none.
    Request audited = request;
    if (apply.create)
        audited.target.name.clear();
    AppLogger &logger = m_environment.logger ? *m_environment.logger : AppLogger::shared();
    const QString logLine = u"K8s %1 '%2' — %3"_s.arg(request.target.kind, request.target.name, request.title);
    auto fail = [&](K8sActionError error) {
        operations().finish(operation, error.description());
        logger.warning(logLine + u" failed: "_s + error.description(), LogSource::kubernetes);
        audit(audited, AuditResult::failure, failedMessage, error.description(), details);
        return K8sYamlApplyResult(std::unexpect, std::move(error));
    };
    auto succeed = [&](const QString &message, QMap<QString, QString> more, QString result) {
        operations().finish(operation, {});
        logger.activity(logLine, LogSource::kubernetes);
        audit(audited, AuditResult::success, message, std::nullopt, std::move(more));
        return K8sYamlApplyResult(std::move(result));
    };
    const bool connected = client(apply.clusterId) != nullptr;
    if (!apply.create && !connected)
        co_return fail({K8sActionError::Kind::notConnected, {}});

    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    if (const std::optional<K8sActionError> refused = co_await admitting) {
        operations().finish(operation, refused->description());
        co_return K8sYamlApplyResult(std::unexpect, *refused);
    }

    if (apply.create) {
        QCoro::Task<std::expected<QString, QString>> running = runKubectlApply(apply.clusterId, apply.text);
        const std::expected<QString, QString> outcome = co_await running;
        if (!outcome) {
            QCoro::Task<QString> masking = withoutSecrets(outcome.error(), {}, apply.text);
            const QString error = co_await masking;
            co_return fail({K8sActionError::Kind::request, error});
        }
        QCoro::Task<QString> masking = withoutSecrets(*outcome, {}, apply.text);
        const QString result = co_await masking;
        QCoro::Task<QString> diffing = offThread([text = apply.text] { return yamlCreateDiff(text); });
        const QString diff = co_await diffing;
        details.insert(u"summary"_s, result);
        details.insert(u"lines_added"_s, nonEmptyLineCount(apply.text));
        if (!diff.isEmpty())
            details.insert(u"diff"_s, diff);
        co_return succeed(u"Created YAML resource: "_s + result, details, result);
    }

    // The confirmation may have taken a while: the connection may be gone since.
    KubernetesAPIClient *client = this->client(apply.clusterId);
    if (!client)
        co_return fail({K8sActionError::Kind::notConnected, {}});
    QCoro::Task<K8sResult<K8sBody>> sending = client->putYAML(apply.object, apply.text.toUtf8());
    const K8sResult<K8sBody> answer = co_await sending;
    if (!answer) {
        QCoro::Task<QString> masking = withoutSecrets(answer.error().description(), apply.oldText, apply.text);
        const QString error = co_await masking;
        co_return fail({K8sActionError::Kind::request, error});
    }

    QCoro::Task<YAMLChangeSummary> summarizing =
        offThread([old = apply.oldText, text = apply.text] { return yamlChangeSummary(old, text); });
    const YAMLChangeSummary summary = co_await summarizing;
    QString named = u"no field-path change detected"_s;
    if (!summary.changedPaths.isEmpty()) {
        named = summary.changedPaths.mid(0, auditedPaths).join(u", "_s);
        if (summary.changedPaths.size() > auditedPaths)
            named += u" …"_s;
        details.insert(u"changed_fields"_s, summary.changedPaths.join(u", "_s));
    }
    details.insert(u"lines_added"_s, QString::number(summary.linesAdded));
    details.insert(u"lines_removed"_s, QString::number(summary.linesRemoved));
    if (!summary.diff.isEmpty())
        details.insert(u"diff"_s, summary.diff);
    // Built in one piece: a name or a path may itself hold "%1".
    const QString message = u"Edited "_s + apply.object.name + u" — "_s + named + u"  (+"_s
        + QString::number(summary.linesAdded) + u"/-"_s + QString::number(summary.linesRemoved) + u" lines)"_s;
    co_return succeed(message, details, u"Applied successfully"_s);
}

} // namespace obre
