#include "runbooks/drivers/RunbookPlaceholders.h"

#include "model/EnvironmentID.h"
#include "terminal/TerminalContext.h"

#include <QHash>

namespace obre {

namespace {

std::expected<QHash<QString, QString>, ArgumentProblem> targetValues(const RunbookResolvedTarget &target)
{
    QHash<QString, QString> values;
    switch (target.kind) {
    case RunbookResolvedTarget::Kind::session: {
        const Session &session = target.session;
        auto host = ArgumentValidator::host(session.host);
        if (!host)
            return std::unexpected(host.error());
        auto user = ArgumentValidator::user(session.username);
        if (!user)
            return std::unexpected(user.error());
        auto port = ArgumentValidator::sessionPort(session);
        if (!port)
            return std::unexpected(port.error());
        values.insert(QStringLiteral("host.name"), session.name);
        values.insert(QStringLiteral("host.hostname"), *host);
        values.insert(QStringLiteral("host.username"), *user);
        values.insert(QStringLiteral("host.port"), QString::number(session.port));
        values.insert(QStringLiteral("host.environment"), environments.toRaw(session.environment));
        break;
    }
    case RunbookResolvedTarget::Kind::kubernetesCluster:
        values.insert(QStringLiteral("cluster.name"), target.displayName);
        values.insert(QStringLiteral("cluster.context"), target.contextName);
        break;
    case RunbookResolvedTarget::Kind::operatorLocal:
        values.insert(QStringLiteral("host.name"), target.displayName);
        values.insert(QStringLiteral("host.environment"), environments.toRaw(target.environment));
        break;
    }
    values.insert(QStringLiteral("cluster.namespace"),
                  target.clusterNamespace.isEmpty() ? QStringLiteral("default") : target.clusterNamespace);
    return values;
}

} // namespace

std::expected<QString, ArgumentProblem> substituteTargetPlaceholders(const QString &text,
                                                                    const RunbookResolvedTarget &target,
                                                                    const QMap<QString, QString> &inputs,
                                                                    const QMap<QString, QString> &outputs,
                                                                    PlaceholderUse use)
{
    if (!text.contains(QStringLiteral("{{")))
        return text;
    auto fromTarget = targetValues(target);
    if (!fromTarget)
        return std::unexpected(fromTarget.error());

    const auto valueOf = [&](QStringView name) -> std::optional<QString> {
        if (name.startsWith(u"input.")) {
            auto it = inputs.constFind(name.mid(6).toString());
            if (it != inputs.cend())
                return shellQuoted(*it);
        } else if (name.startsWith(u"output.")) {
            auto it = outputs.constFind(name.mid(7).toString());
            if (it != outputs.cend())
                return shellQuoted(*it);
        } else if (auto it = fromTarget->constFind(name.toString()); it != fromTarget->cend()) {
            return use == PlaceholderUse::script ? shellQuoted(*it) : *it;
        }
        return std::nullopt;
    };

    return fillPlaceholders(text, valueOf);
}

QString fillPlaceholders(const QString &text, const std::function<std::optional<QString>(QStringView name)> &valueOf)
{
    QString filled;
    filled.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), at);
        if (open < 0)
            break;
        filled += QStringView(text).mid(at, open - at);
        const qsizetype close = text.indexOf(QStringLiteral("}}"), open + 2);
        if (close < 0) {
            at = open;
            break;
        }
        if (auto value = valueOf(QStringView(text).mid(open + 2, close - open - 2))) {
            filled += *value;
            at = close + 2;
        } else {
            filled += QStringLiteral("{{");
            at = open + 2;
        }
    }
    filled += QStringView(text).mid(at);
    return filled;
}

} // namespace obre
