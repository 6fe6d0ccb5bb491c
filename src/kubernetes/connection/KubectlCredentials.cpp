/*
 * Asks kubectl for the resolved view of one kubeconfig context and turns the first user in its
 * JSON into a KubernetesAuth. resolveAuthViaKubectl() checks the context name, runs the process,
 * sorts out the ways it can fail and hands its standard output to authFromKubectlJson(), which can
 * also be used alone. The sha256Hex() pair gives short digests for log lines.
 */
#include "kubernetes/connection/KubectlCredentials.h"

#include "core/Diagnostics.h"
#include "kubernetes/connection/KubeYAMLParser.h"
#include "platform/ProcessRunner.h"
#include "security/ArgumentValidator.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace obre {

namespace {

void kubectlLine(const QString &text)
{
    diagnostic(u"KubectlCfg", text);
}

// A missing member, one of another type and an empty string all come back as an empty QString, so
// callers need a single isEmpty() test.
QString nonEmptyString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Six bytes of the digest are kept, which makes the 12 hexadecimal digits. Nothing and an empty
// value share the dash, so a log line cannot tell them apart.
QString sha256Hex(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->isEmpty())
        return QStringLiteral("—");
    return QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).left(6).toHex());
}

// Hashes the UTF-8 form, so a token held as text and the same token held as bytes give the same
// digits.
QString sha256Hex(const std::optional<QString> &text)
{
    return sha256Hex(text ? std::optional(text->toUtf8()) : std::nullopt);
}

// The first complete credential wins, in the order token, client certificate, exec plug-in,
// username with password. A user with both a token and a certificate therefore signs in with the
// token.
KubernetesAuth authFromKubectlJson(const QByteArray &output)
{
    const QJsonDocument document = QJsonDocument::fromJson(output);
    const QJsonValue users = document.isObject() ? document.object().value(u"users") : QJsonValue();
    const QJsonArray list = users.toArray();
    // One element that is not an object rejects the whole list, although only the first user is
    // read. `usable` also guards first(), which must not be called on an empty array.
    bool usable = users.isArray() && !list.isEmpty();
    for (const QJsonValue &element : list)
        usable = usable && element.isObject();
    const QJsonValue userValue = usable ? list.first().toObject().value(u"user") : QJsonValue();
    if (!userValue.isObject()) {
        kubectlLine(QStringLiteral("could not parse JSON or find users"));
        return {};
    }
    const QJsonObject user = userValue.toObject();

    if (const QString token = nonEmptyString(user, "token"); !token.isEmpty()) {
        kubectlLine(QStringLiteral("resolved: bearerToken"));
        return {KubernetesAuth::BearerToken{token}};
    }
    const QString certText = nonEmptyString(user, "client-certificate-data");
    const QString keyText = nonEmptyString(user, "client-key-data");
    if (!certText.isEmpty() && !keyText.isEmpty()) {
        const auto cert = KubeYAMLParser::decodeBase64(certText);
        const auto key = KubeYAMLParser::decodeBase64(keyText);
        // If either half does not decode, the search goes on with the plug-in and the password
        // instead of ending here.
        if (cert && key) {
            kubectlLine(QStringLiteral("resolved: clientCert (%1B cert, %2B key)").arg(cert->size()).arg(key->size()));
            return {KubernetesAuth::ClientCert{*cert, *key}};
        }
    }
    // A missing "exec" becomes an empty object, whose empty command skips the block.
    const QJsonObject exec = user.value(u"exec").toObject();
    if (const QString command = nonEmptyString(exec, "command"); !command.isEmpty()) {
        KubernetesAuth::Exec plugin;
        plugin.command = command;
        for (const QJsonValue &arg : exec.value(u"args").toArray())
            if (arg.isString())
                plugin.args << arg.toString();
        // A variable counts only when its name and value are both strings; others are passed over
        // without failing the plug-in.
        for (const QJsonValue &variable : exec.value(u"env").toArray()) {
            const QJsonObject pair = variable.toObject();
            if (pair.value(u"name").isString() && pair.value(u"value").isString())
                plugin.env.insert(pair.value(u"name").toString(), pair.value(u"value").toString());
        }
        plugin.apiVersion = nonEmptyString(exec, "apiVersion");
        kubectlLine(QStringLiteral("resolved: exec(%1)").arg(command));
        return {plugin};
    }
    // The password must be present as a string but may be empty, unlike the username.
    const QString username = nonEmptyString(user, "username");
    if (!username.isEmpty() && user.value(u"password").isString()) {
        kubectlLine(QStringLiteral("resolved: basic"));
        return {KubernetesAuth::Basic{username, user.value(u"password").toString()}};
    }
    kubectlLine(QStringLiteral("no credentials found in kubectl output"));
    return {};
}

KubernetesAuth resolveAuthViaKubectl(const QString &kubeconfigPath, const QString &context, const QString &kubectlPath,
                                     std::chrono::milliseconds timeout)
{
    const auto checkedContext = ArgumentValidator::attachedValue(context, QStringLiteral("context"));
    if (!checkedContext) {
        kubectlLine(QStringLiteral("run error: ") + checkedContext.error().description());
        return {};
    }
    ProcessSpec spec;
    spec.program = kubectlPath;
    // Context and path are joined to their flags with "=", so a value that starts with a dash
    // cannot be taken for a flag of its own.
    spec.arguments = {QStringLiteral("config"), QStringLiteral("view"), QStringLiteral("--minify"),
                      QStringLiteral("--flatten"), QStringLiteral("--output=json"),
                      QStringLiteral("--context=") + *checkedContext, QStringLiteral("--kubeconfig=") + kubeconfigPath};
    // Standard input is the null device, not this program's own: a kubectl that stopped to ask
    // something on the terminal would otherwise hold the caller's wait until the time-out.
    spec.timeout = timeout;
    spec.killGrace = std::chrono::milliseconds(0);
    const ProcessResult process = ProcessRunner::runBlocking(spec);
    if (process.exit == ProcessExit::failedToStart) {
        kubectlLine(QStringLiteral("run error: ") + process.errorText);
        return {};
    }
    // The log shows whole seconds: a time-out of 1500 ms is reported as 1 s.
    if (process.exit == ProcessExit::timedOut) {
        kubectlLine(QStringLiteral("kubectl timed out after %1 s")
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
        return {};
    }
    const QByteArray &output = process.standardOutput;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to a QString, so hasError() has to be
    // asked after this line. Error output that is not valid UTF-8 is dropped and the log line ends
    // after the status.
    QString errors = utf8.decode(process.standardError);
    if (utf8.hasError())
        errors.clear();
    int status = process.exitCode;
    if (process.exit == ProcessExit::crashed)
        status = process.signal; // a kubectl ended by a signal reports that signal as its status
    // Empty output is a failure even with status 0, and is then logged as "kubectl exited 0".
    if (status != 0 || output.isEmpty()) {
        kubectlLine(QStringLiteral("kubectl exited %1: %2").arg(status).arg(errors));
        return {};
    }
    return authFromKubectlJson(output);
}

} // namespace obre
