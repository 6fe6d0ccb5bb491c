#pragma once

#include "kubernetes/client/KubernetesConnectionParams.h"
#include "kubernetes/client/KubernetesError.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// What an exec credential plug-in printed: the token and its own expiry, as written.
struct ExecAuthResult {
    QString token;
    std::optional<QString> expirationTimestamp;
};

// A plug-in run that gave no token.
struct ExecPluginFailure {
    QString event; // in the connection log's words: "Auth plugin '…' failed (exit N)", …
    QString command;
    QString error; // what the request that needed the token is told
    std::optional<QString> loginShellPath;
};

struct ExecPluginEnvironment {
    std::optional<QString> loginShellPath; // the PATH of the user's login shell, when known
    QString home;
    std::chrono::milliseconds timeout{60'000};
    // Told when the plug-in could not be started, failed, ran out of time or printed no
    // ExecCredential.
    std::function<void(const ExecPluginFailure &failure)> failed;
};

// The folders searched for a plug-in given by bare name, in order.
QStringList execPluginFolders(const QString &home, const std::optional<QString> &loginShellPath);
// What the trace says of the program's own PATH (`path`, "<nil>" when unset): whether it holds
// ~/.local/bin and a google-cloud-sdk folder, where plug-ins are often installed but which a
// desktop session's PATH may lack, with a warning for each it does not hold.
QStringList execPathSurvey(const QString &path, const QString &home);
// The plug-in's output with the values of "token" and "clientKeyData" replaced by "[redacted]".
QByteArray redactExecCredentialOutput(const QByteArray &output);
// What the trace shows of the output: its first 200 bytes once redacted, or "<binary NB>" when
// the output, or those 200 bytes, are not UTF-8.
QString execOutputExcerpt(const QByteArray &output);

// Runs the plug-in as a child process (stdin from /dev/null, the login-shell PATH, the
// kubeconfig's env) and reads the ExecCredential it prints. A plug-in still running after the
// time-out is killed with its process group. Failures are authFailed. Its arguments never
// reach a log line: they may carry secrets.
QCoro::Task<K8sResult<ExecAuthResult>> runExecAuth(KubernetesAuth::Exec exec, ExecPluginEnvironment environment);

} // namespace obre
