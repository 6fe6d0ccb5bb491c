#include "runbooks/legacy/RunbookTemplateText.h"

#include "model/EnvironmentID.h"
#include "runbooks/drivers/RunbookPlaceholders.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QRegularExpression>

namespace obre {

std::expected<QString, RunbookPlaceholderError> substituteVariables(const RunbookExecutionTarget &target,
                                                                   const QString &text,
                                                                   const QMap<QString, QString> &parameterValues)
{
    if (!text.contains(QStringLiteral("{{")))
        return text;
    const auto refused = [](const ArgumentProblem &problem) {
        return std::unexpected(RunbookPlaceholderError::targetRefused(problem));
    };
    QHash<QString, QString> values;
    if (const Session *session = target.session()) {
        auto host = ArgumentValidator::host(session->host);
        if (!host)
            return refused(host.error());
        auto user = ArgumentValidator::user(session->username);
        if (!user)
            return refused(user.error());
        auto port = ArgumentValidator::sessionPort(*session);
        if (!port)
            return refused(port.error());
        values.insert(QStringLiteral("host.name"), session->name);
        values.insert(QStringLiteral("host.hostname"), *host);
        values.insert(QStringLiteral("host.username"), *user);
        values.insert(QStringLiteral("host.port"), QString::number(session->port));
        values.insert(QStringLiteral("host.environment"), environments.toRaw(session->environment));
    } else if (const TunnelConfig *tunnel = target.tunnelConfig()) {
        values.insert(QStringLiteral("tunnel.label"), tunnel->label);
        values.insert(QStringLiteral("tunnel.localPort"), tunnel->localPort);
        values.insert(QStringLiteral("tunnel.destinationHost"), tunnel->destinationAddress);
        values.insert(QStringLiteral("tunnel.destinationPort"), tunnel->destinationPort);
    }
    for (auto it = parameterValues.cbegin(); it != parameterValues.cend(); ++it) {
        values.insert(QStringLiteral("param.") + it.key(), it.value());
        // A target placeholder keeps its meaning even when a parameter has the same key.
        if (!values.contains(it.key()))
            values.insert(it.key(), it.value());
    }
    const auto filled = fillScriptPlaceholders(text, [&](const QString &name) -> std::optional<QString> {
        const auto it = values.constFind(name);
        if (it == values.cend())
            return std::nullopt;
        return *it;
    });
    if (!filled)
        return std::unexpected(filled.error());
    return exportLines(filled->variables) + filled->script;
}

QString refusalText(const RunbookPlaceholderError &error)
{
    return error.kind == RunbookPlaceholderError::Case::targetValueRefused ? error.problem.description()
                                                                           : error.located();
}

QString redactSensitiveOutput(const QString &text)
{
    static const QStringList words{QStringLiteral("password"), QStringLiteral("token"),
                                   QStringLiteral("secret"),   QStringLiteral("authorization"),
                                   QStringLiteral("bearer"),   QStringLiteral("cookie"),
                                   QStringLiteral("aws_secret"), QStringLiteral("private key"),
                                   QStringLiteral("sshpass")};
    static const QRegularExpression beginKey(QStringLiteral("-----BEGIN [A-Z0-9 ]*PRIVATE KEY( BLOCK)?-----"));
    static const QRegularExpression endKey(QStringLiteral("-----END [A-Z0-9 ]*PRIVATE KEY( BLOCK)?-----"));
    static const QRegularExpression rtsp(QStringLiteral("rtsp://[^:@]+:[^@]+@"));
    const QString redacted = QStringLiteral("[redacted]");

    QStringList lines = text.split(u'\n');
    bool inKeyBlock = false;
    for (QString &line : lines) {
        // Every line of a key block goes, up to its end line (or the end of the text).
        if (inKeyBlock || beginKey.match(line).hasMatch()) {
            inKeyBlock = !endKey.match(line).hasMatch();
            line = redacted;
            continue;
        }
        const QString lower = line.toLower();
        for (const QString &word : words) {
            if (lower.contains(word)) {
                line = redacted;
                break;
            }
        }
    }
    QString joined = lines.join(u'\n');
    joined.replace(rtsp, QStringLiteral("rtsp://[redacted]@"));
    return joined;
}

} // namespace obre
