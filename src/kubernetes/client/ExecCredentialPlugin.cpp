#include "kubernetes/client/ExecCredentialPlugin.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "core/JsonDocument.h"
#include "kubernetes/models/ExecCredential.h"
#include "platform/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace obre {

namespace {

constexpr qsizetype kErrorExcerpt = 400;

void trace(const QString &text)
{
    k8sTrace(QStringLiteral("[K8sExecAuth-DIAG] ") + text);
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString decodeOrMark(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QStringLiteral("<non-utf8>") : text;
}

ProcessSpec childSpec(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds timeout)
{
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = arguments;
    spec.environment = environment;
    spec.timeout = timeout;
    spec.killGrace = std::chrono::milliseconds(0);
    return spec;
}

QString firstFolderWith(const QString &name, const std::optional<QString> &searchPath)
{
    if (searchPath)
        for (const QString &folder : searchPath->split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (isExecutableFile(folder + QLatin1Char('/') + name))
                return folder;
    return {};
}

// The Google Cloud SDK's own folder, asked of the gcloud on the login shell's PATH: plug-ins
// such as gke-gcloud-auth-plugin live in its bin folder.
QCoro::Task<std::optional<QString>> pluginInCloudSdk(QString command, std::optional<QString> loginShellPath,
                                                     QProcessEnvironment environment)
{
    const QString folder = firstFolderWith(QStringLiteral("gcloud"), loginShellPath);
    if (folder.isEmpty())
        co_return std::nullopt;
    environment.insert(QStringLiteral("PATH"), *loginShellPath);
    const QStringList arguments{QStringLiteral("info"), QStringLiteral("--format=value(installation.sdk_root)")};
    const ProcessSpec spec =
        childSpec(folder + QStringLiteral("/gcloud"), arguments, environment, std::chrono::seconds(20));
    const ProcessResult query = co_await ProcessRunner::run(spec);
    const QString root = QString::fromUtf8(query.standardOutput).trimmed();
    if (query.exit == ProcessExit::failedToStart || query.exit == ProcessExit::timedOut || root.isEmpty())
        co_return std::nullopt;
    const QString candidate = root + QStringLiteral("/bin/") + command;
    if (isExecutableFile(candidate)) {
        trace(QStringLiteral("✓ '%1' found via gcloud info SDK root: %2").arg(command, candidate));
        co_return candidate;
    }
    trace(QStringLiteral("gcloud SDK root='%1' — '%2' still absent. Run: gcloud components install %2")
              .arg(root, command));
    co_return std::nullopt;
}

} // namespace

// Linux folders in place of the Mac ones: /opt/homebrew/bin and Homebrew's Caskroom exist only on
// macOS; here plug-ins land in ~/.local/bin (pip, manual installs), /snap/bin, and Debian's
// google-cloud-cli package in /usr/lib/google-cloud-sdk/bin.
QStringList execPluginFolders(const QString &home, const std::optional<QString> &loginShellPath)
{
    QStringList folders{QStringLiteral("/usr/local/bin"),
                        QStringLiteral("/usr/bin"),
                        home + QStringLiteral("/.local/bin"),
                        QStringLiteral("/snap/bin"),
                        home + QStringLiteral("/google-cloud-sdk/bin"),
                        home + QStringLiteral("/.local/share/google-cloud-sdk/bin"),
                        QStringLiteral("/usr/local/google-cloud-sdk/bin"),
                        QStringLiteral("/usr/lib/google-cloud-sdk/bin")};
    // The login shell's folder that holds gcloud, where the SDK's plug-ins live beside it.
    if (const QString folder = firstFolderWith(QStringLiteral("gcloud"), loginShellPath); !folder.isEmpty())
        folders << folder;
    return folders;
}

QStringList execPathSurvey(const QString &path, const QString &home)
{
    const QString localBin = home + QStringLiteral("/.local/bin");
    bool hasLocalBin = false;
    for (QString entry : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        while (entry.size() > 1 && entry.endsWith(QLatin1Char('/')))
            entry.chop(1);
        hasLocalBin = hasLocalBin || entry == localBin;
    }
    const bool hasGcloud = path.contains(QStringLiteral("google-cloud-sdk"));
    const auto yes = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    QStringList lines{
        QStringLiteral("PATH has ~/.local/bin                        : ") + yes(hasLocalBin),
        QStringLiteral("PATH has google-cloud-sdk                    : ") + yes(hasGcloud),
    };
    if (!hasLocalBin)
        lines << QStringLiteral("⚠️  ~/.local/bin ABSENT — kubelogin/gke-gcloud-auth-plugin via /usr/bin/env will fail if "
                                "installed into ~/.local/bin");
    if (!hasGcloud)
        lines << QStringLiteral("⚠️  google-cloud-sdk ABSENT — gke-gcloud-auth-plugin via /usr/bin/env will fail if "
                                "installed via gcloud SDK");
    return lines;
}

QByteArray redactExecCredentialOutput(const QByteArray &output)
{
    static const QRegularExpression secretValue(
        QStringLiteral(R"re(("(?:token|clientKeyData)"\s*:\s*)"(?:[^"\\]|\\.)*")re"));
    QString text = QString::fromUtf8(output);
    text.replace(secretValue, QStringLiteral(R"(\1"[redacted]")"));
    return text.toUtf8();
}

QString execOutputExcerpt(const QByteArray &output)
{
    // Bytes that are not UTF-8 are never passed through the redaction as replacement
    // characters: the excerpt would then pass for text.
    const auto isUtf8 = [](const QByteArray &bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; };
    const QString binary = QStringLiteral("<binary %1B>").arg(output.size());
    if (!isUtf8(output))
        return binary;
    const QByteArray head = redactExecCredentialOutput(output).left(200);
    return isUtf8(head) ? QString::fromUtf8(head) : binary;
}

QCoro::Task<K8sResult<ExecAuthResult>> runExecAuth(KubernetesAuth::Exec exec, ExecPluginEnvironment environment)
{
    const QString &command = exec.command;
    const QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
    const QString path0 = inherited.value(QStringLiteral("PATH"), QStringLiteral("<nil>"));
    trace(QStringLiteral("─────────────────────────────────────────────"));
    trace(QStringLiteral("command : '%1'  args: %2 given  thread: %3")
              .arg(command, QString::number(exec.args.size()), k8sThreadWord()));
    trace(QStringLiteral("PATH         : ") + path0);
    for (const QString &line : execPathSurvey(path0, environment.home))
        trace(line);
    const auto report = [&environment, &command](const QString &event, const QString &error) {
        if (environment.failed)
            environment.failed({event, command, error, environment.loginShellPath});
    };

    // Resolve a bare name through the standard folders; a path is used as it is.
    std::optional<QString> resolved;
    if (command.contains(QLatin1Char('/'))) {
        const bool exists = isExecutableFile(command);
        trace(QStringLiteral("absolute-path '%1' exists+executable: %2")
                  .arg(command, exists ? QStringLiteral("true") : QStringLiteral("false")));
        if (!exists)
            trace(QStringLiteral("⚠️  absolute-path command does not exist — launch will fail"));
    } else {
        QStringList searched;
        for (const QString &folder : execPluginFolders(environment.home, environment.loginShellPath)) {
            const QString candidate = folder + QLatin1Char('/') + command;
            searched << candidate;
            if (!resolved && isExecutableFile(candidate))
                resolved = candidate;
        }
        if (!resolved)
            resolved = co_await pluginInCloudSdk(command, environment.loginShellPath, inherited);
        if (resolved) {
            trace(QStringLiteral("✓ '%1' resolved to absolute path: %2").arg(command, *resolved));
        } else {
            trace(QStringLiteral("✗ '%1' NOT found in any candidate path").arg(command));
            trace(QStringLiteral("  searched: ") + searched.join(QStringLiteral(", ")));
        }
    }

    QString program;
    QStringList arguments = exec.args;
    if (resolved) {
        program = *resolved;
        trace(QStringLiteral("launching directly: '%1' with %2 argument(s)")
                  .arg(program, QString::number(arguments.size())));
    } else if (command.contains(QLatin1Char('/'))) {
        program = command;
    } else {
        // The child's PATH (below) finds it, when anything does.
        program = QStringLiteral("/usr/bin/env");
        arguments.prepend(command);
    }

    QProcessEnvironment childEnvironment = inherited;
    if (environment.loginShellPath) {
        childEnvironment.insert(QStringLiteral("PATH"), *environment.loginShellPath);
        trace(QStringLiteral("PATH overridden with login-shell PATH: ") + environment.loginShellPath->left(200));
    } else {
        trace(QStringLiteral("login-shell PATH unavailable — using inherited PATH: ") + path0.left(200));
    }
    // What client-go tells every plug-in: there is no terminal to ask the user on.
    const QString apiVersion =
        exec.apiVersion.isEmpty() ? QStringLiteral("client.authentication.k8s.io/v1") : exec.apiVersion;
    childEnvironment.insert(
        QStringLiteral("KUBERNETES_EXEC_INFO"),
        QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("apiVersion"), apiVersion},
                                      {QStringLiteral("kind"), QStringLiteral("ExecCredential")},
                                      {QStringLiteral("spec"), QJsonObject{{QStringLiteral("interactive"), false}}}})
                .toJson(QJsonDocument::Compact)));
    for (auto it = exec.env.begin(); it != exec.env.end(); ++it)
        childEnvironment.insert(it.key(), it.value());

    trace(QStringLiteral("launching exe='%1' with %2 argument(s)").arg(program, QString::number(arguments.size())));
    const ProcessSpec spec = childSpec(program, arguments, childEnvironment, environment.timeout);
    const ProcessResult child = co_await ProcessRunner::run(spec);
    // A start or decoding failure: what failed, then which command and where it was found.
    const auto traceProcessError = [&command, &resolved](const QString &error) {
        trace(QStringLiteral("FAIL — process error: ") + error);
        trace(QStringLiteral("  command='%1' resolvedAbs='%2'  (POSIX 2 = ENOENT = file not found)")
                  .arg(command, resolved.value_or(QStringLiteral("<none>"))));
    };
    if (child.exit == ProcessExit::failedToStart) {
        traceProcessError(child.errorText);
        K8sDebugLog::shared().log(
            QStringLiteral("[ExecAuth] could not launch auth plugin '%1' — %2").arg(command, child.errorText),
            K8sDebugLog::Level::error);
        report(QFileInfo::exists(program)
                   ? QStringLiteral("Auth plugin '%1' error: %2").arg(command, child.errorText)
                   : QStringLiteral("Could not launch auth plugin '%1' — executable not found.").arg(command),
               child.errorText);
        co_return std::unexpected(KubernetesError::authFailed(child.errorText));
    }
    if (child.exit == ProcessExit::timedOut) {
        const QString message =
            QStringLiteral("exec '%1' did not finish within %2 s")
                .arg(command,
                     QString::number(std::chrono::duration_cast<std::chrono::seconds>(environment.timeout).count()));
        trace(QStringLiteral("FAIL — time-out: ") + message);
        K8sDebugLog::shared().log(QStringLiteral("[ExecAuth] ") + message, K8sDebugLog::Level::error);
        report(QStringLiteral("Auth plugin '%1' error: %2").arg(command, message), message);
        co_return std::unexpected(KubernetesError::authFailed(message));
    }

    const QByteArray &output = child.standardOutput;
    const QString errorText = decodeOrMark(child.standardError);
    const bool crashed = child.exit == ProcessExit::crashed;
    const int status = child.exitCode;
    trace(QStringLiteral("terminationStatus : %1").arg(crashed ? QStringLiteral("crashed") : QString::number(status)));
    trace(QStringLiteral("stdout            : %1 bytes").arg(output.size()));
    trace(QStringLiteral("stderr            : '%1'").arg(errorText.left(800)));

    if (crashed || status != 0) {
        const QString message = QStringLiteral("exec '%1' exited %2: %3")
                                    .arg(command, crashed ? QStringLiteral("by a signal") : QString::number(status),
                                         errorText.left(kErrorExcerpt));
        trace(QStringLiteral("FAIL — non-zero exit: ") + message);
        QString event = QStringLiteral("Auth plugin '%1' failed (exit %2)")
                            .arg(command, crashed ? QStringLiteral("by a signal") : QString::number(status));
        if (const QString said = errorText.trimmed(); !said.isEmpty())
            event += QStringLiteral(":\n") + said.left(kErrorExcerpt);
        report(event, message);
        co_return std::unexpected(KubernetesError::authFailed(message));
    }

    trace(QStringLiteral("stdout(200B) : ") + execOutputExcerpt(output));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString message = parseError.error != QJsonParseError::NoError
            ? QStringLiteral("ExecCredential output is not JSON: ") + parseError.errorString()
            : QStringLiteral("ExecCredential output is not a JSON object");
        traceProcessError(message);
        report(QStringLiteral("Auth plugin '%1' error: %2").arg(command, message), message);
        co_return std::unexpected(KubernetesError::authFailed(message));
    }
    // A known key with a value of the wrong kind makes the whole document unreadable.
    const auto credential = json::decode<kube::ExecCredential>(json::Document::fromQt(document.object()).root());
    if (!credential) {
        const QString message =
            QStringLiteral("ExecCredential output does not read: ") + credential.error().description();
        traceProcessError(message);
        report(QStringLiteral("Auth plugin '%1' error: %2").arg(command, message), message);
        co_return std::unexpected(KubernetesError::authFailed(message));
    }
    const std::optional<QString> token = credential->status ? credential->status->token : std::nullopt;
    const std::optional<QString> expirationTimestamp =
        credential->status ? credential->status->expirationTimestamp : std::nullopt;
    trace(QStringLiteral("ExecCredential: hasToken=%1 expirationTimestamp=%2")
              .arg(token ? QStringLiteral("true") : QStringLiteral("false"),
                   expirationTimestamp.value_or(QStringLiteral("<nil>"))));
    // An empty token would only be sent as "Bearer " and refused: it counts as none.
    if (!token || token->isEmpty()) {
        const QString message =
            errorText.isEmpty() ? QStringLiteral("no token in ExecCredential response") : errorText.left(kErrorExcerpt);
        trace(
            QStringLiteral("FAIL — no token field in ExecCredential  stderr='%1'").arg(errorText.left(kErrorExcerpt)));
        co_return std::unexpected(KubernetesError::authFailed(message));
    }
    trace(QStringLiteral("✓ token obtained  expiry=") + expirationTimestamp.value_or(QStringLiteral("<none>")));
    co_return ExecAuthResult{*token, expirationTimestamp};
}

} // namespace obre
