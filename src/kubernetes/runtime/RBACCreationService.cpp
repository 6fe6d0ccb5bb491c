/*
 * Pipes a manifest into "kubectl apply" and writes one audit entry for each way the attempt can
 * end. apply passes its gates in order: local authentication for PROD, a kubectl to run, a path
 * for the kubeconfig. A gate that fails is logged and ends the attempt with an error. After them
 * runKubectlApply blocks on a pool thread while the coroutine waits, and its result is logged once
 * the coroutine resumes.
 */
#include "kubernetes/runtime/RBACCreationService.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "logging/AuditLogStore.h"
#include "platform/LocalAuthenticator.h"
#include "platform/ProcessRunner.h"
#include "security/SecurityPolicy.h"

#include <QCoroFuture>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace {

// The cluster's snapshot file; none when the user has no data folder to hold it.
QString defaultKubeconfigPath(const QUuid &clusterId)
{
    // The empty path is what apply reports as a missing kubeconfig.
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return {};
    return KubeconfigSnapshot::filePath(clusterId);
}

} // namespace

// Every return sets exactly one of text and error; apply relies on this when it reads the text of
// a result without an error.
RBACApplyResult RBACCreationService::runKubectlApply(const QString &kubectl, const QStringList &arguments,
                                                     const QByteArray &yaml)
{
    ProcessSpec spec;
    spec.program = kubectl;
    spec.arguments = arguments;
    spec.input = yaml;
    spec.timeout = std::chrono::minutes(2);
    spec.killGrace = std::chrono::milliseconds(0);
    const ProcessResult process = ProcessRunner::runBlocking(spec);
    if (process.exit == ProcessExit::failedToStart)
        return {std::nullopt, process.errorText};
    if (process.exit == ProcessExit::timedOut)
        return {std::nullopt, QStringLiteral("kubectl did not finish within two minutes")};
    // Output that is not UTF-8 says nothing readable: it counts as none.
    const auto decoded = [](const QByteArray &bytes) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        return utf8.hasError() ? QString() : text;
    };
    const QString out = decoded(process.standardOutput);
    const QString err = decoded(process.standardError).trimmed();
    if (process.succeeded()) {
        // Only the first line that is not empty is kept: "role/a created\nrolebinding/b created\n"
        // gives "role/a created". The output is not trimmed, so a line of blanks counts as a line.
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (!line.isEmpty())
                return {line, std::nullopt};
        }
        // A run that succeeded without readable output still needs a text, since the caller
        // dereferences it.
        return {QStringLiteral("applied"), std::nullopt};
    }
    // kubectl's own words are preferred; the exit code speaks only when standard error was empty
    // or unreadable, as in "kubectl exited 1".
    if (!err.isEmpty())
        return {std::nullopt, err};
    return {std::nullopt, QStringLiteral("kubectl exited %1").arg(process.exitCode)};
}

QCoro::Task<RBACApplyResult> RBACCreationService::apply(QString yaml, KubernetesClusterRecord record, Services services)
{
    AuditLogStore &audit = services.audit ? *services.audit : AuditLogStore::shared();
    // Captures by reference: the record and the audit log are used again after each co_await,
    // which works because both captures live in the coroutine's frame. Anything but success is
    // logged as a warning.
    auto record_ = [&](AuditResult result, const QString &message, std::optional<QString> error) {
        audit.log(AuditCategory::kubernetes, QStringLiteral("kubernetes.rbac.applied"),
                  result == AuditResult::success ? AuditSeverity::info : AuditSeverity::warning, std::nullopt,
                  record.id, record.contextName, toRaw(record.environmentId), std::nullopt, std::nullopt, message, {},
                  result, std::move(error));
    };
    // Without a policy object the compiled-in default decides, so leaving the service out does not
    // by itself switch the question off.
    const bool asks = services.policy ? services.policy->requireLocalAuthForProtected()
                                      : SecurityPolicy::requireLocalAuthForProtectedByDefault;
    if (record.environmentId == EnvironmentID::prod && asks) {
        LocalAuthenticator &authenticator =
            services.authenticator ? *services.authenticator : LocalAuthenticator::shared();
        const LocalAuthResult allowed = co_await authenticator.authenticate(
            QStringLiteral("apply RBAC objects to the PROD cluster \"%1\"").arg(record.contextName));
        // Every answer but Allowed stops here, before kubectl is even looked for, and is audited
        // as denied rather than as a failure.
        if (allowed != LocalAuthResult::Allowed) {
            const QString error = QStringLiteral("PROD authentication required");
            record_(AuditResult::denied, QStringLiteral("RBAC apply to '%1' refused").arg(record.contextName), error);
            co_return RBACApplyResult{std::nullopt, error};
        }
    }
    const std::optional<QString> kubectl = services.kubectlPath ? services.kubectlPath() : K8sDebugLog::kubectlPath();
    if (!kubectl) {
        const QString error = QStringLiteral("kubectl not found in PATH");
        record_(AuditResult::failure, QStringLiteral("RBAC apply to '%1' failed").arg(record.contextName), error);
        co_return RBACApplyResult{std::nullopt, error};
    }
    const QString kubeconfig =
        services.kubeconfigPath ? services.kubeconfigPath(record.id) : defaultKubeconfigPath(record.id);
    // No place for the snapshot at all. A snapshot that is not there is kubectl's to report: an
    // explicit --kubeconfig that does not exist is an error to it, never a fall-back.
    if (kubeconfig.isEmpty()) {
        const QString error = QStringLiteral("kubeconfig missing for this cluster");
        record_(AuditResult::failure, QStringLiteral("RBAC apply to '%1' failed").arg(record.contextName), error);
        co_return RBACApplyResult{std::nullopt, error};
    }
    // "-f -" makes kubectl read the manifest from standard input. The context is named outright,
    // so the file's current context does not decide where the objects go.
    const QStringList arguments{QStringLiteral("apply"), QStringLiteral("-f"), QStringLiteral("-"),
                                QStringLiteral("--kubeconfig=%1").arg(kubeconfig),
                                QStringLiteral("--context=%1").arg(record.contextName)};
    // The run can block for up to two minutes, so it leaves this thread. The lambda owns copies of
    // the path, the arguments and the manifest's bytes and touches nothing of the coroutine's.
    QFuture<RBACApplyResult> running =
        QtConcurrent::run(backgroundPool(), [kubectl = *kubectl, arguments, bytes = yaml.toUtf8()] {
            return runKubectlApply(kubectl, arguments, bytes);
        });
    RBACApplyResult result = co_await running;
    // An error may still mean that some objects were applied, as kubectl handles a manifest's
    // objects one after another.
    if (result.error)
        record_(AuditResult::failure, QStringLiteral("RBAC apply to '%1' failed").arg(record.contextName),
                result.error);
    else
        record_(AuditResult::success,
                QStringLiteral("Applied RBAC objects to '%1': %2").arg(record.contextName, *result.text), std::nullopt);
    co_return result;
}

} // namespace obre
