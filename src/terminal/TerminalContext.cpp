#include "terminal/TerminalContext.h"

#include <algorithm>

namespace obre {

namespace {

QString engineName(ContainerEngine engine)
{
    switch (engine) {
    case ContainerEngine::docker:
        return QStringLiteral("docker");
    case ContainerEngine::podman:
        return QStringLiteral("podman");
    case ContainerEngine::containerd:
        return QStringLiteral("containerd");
    }
    return {};
}

QStringList sortedLowered(const QSet<QString> &names)
{
    QStringList lowered;
    for (const QString &name : names)
        lowered << name.toLower();
    std::sort(lowered.begin(), lowered.end());
    return lowered;
}

} // namespace

QString SignalSet::traceList() const
{
    static const std::pair<Bit, const char *> names[] = {
        {title, "title"}, {osc7, "osc7"}, {osc133B, "133.b"}, {osc133Id, "133.id"}, {banner, "banner"}};
    QStringList parts;
    for (const auto &[bit, name] : names)
        if (raw & bit)
            parts << QLatin1String(name);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString RuntimeContextKind::hostKey() const
{
    switch (kind) {
    case Case::sshHost:
        return host;
    case Case::kubernetesExec:
        return podHint.value_or(QString());
    case Case::container:
        return containerId.value_or(QString());
    case Case::localShell:
        return {};
    }
    return {};
}

QString RuntimeContextKind::displayForm() const
{
    switch (kind) {
    case Case::sshHost:
        return QStringLiteral("ssh:") + user.value_or(QString()) + QLatin1Char('@') + host;
    case Case::kubernetesExec:
        return QStringLiteral("kexec:") + podHint.value_or(QString());
    case Case::container:
        return QStringLiteral("ctr:") + (engineHint ? engineName(*engineHint) : QStringLiteral("?")) + QLatin1Char('/')
            + containerId.value_or(QString());
    case Case::localShell:
        return QStringLiteral("local");
    }
    return {};
}

bool RuntimeContextKind::operator==(const RuntimeContextKind &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Case::sshHost:
        return host == other.host && user == other.user;
    case Case::kubernetesExec:
        return podHint == other.podHint;
    case Case::container:
        return engineHint == other.engineHint && containerId == other.containerId;
    case Case::localShell:
        return true;
    }
    return false;
}

bool RuntimeContext::matches(const QString &host) const
{
    return !host.isEmpty() && (host == kind.hostKey() || aliases.contains(host));
}

QList<RuntimeContext> TerminalContextStack::ancestors() const
{
    if (nested.isEmpty())
        return {};
    QList<RuntimeContext> below{transport};
    below += nested.first(nested.size() - 1);
    return below;
}

RuntimeIdentity::RuntimeIdentity(const RuntimeContext &context)
    : kind(context.kind.kind)
    , podHint(context.kind.kind == RuntimeContextKind::Case::kubernetesExec && context.kind.podHint
                  ? std::optional(context.kind.podHint->toLower())
                  : std::nullopt)
    , engineHint(context.kind.kind == RuntimeContextKind::Case::container ? context.kind.engineHint : std::nullopt)
    , containerId(context.kind.kind == RuntimeContextKind::Case::container && context.kind.containerId
                      ? std::optional(context.kind.containerId->toLower())
                      : std::nullopt)
    , primaryHost(context.kind.hostKey().toLower())
    , user(context.kind.kind == RuntimeContextKind::Case::sshHost ? context.kind.user : std::nullopt)
    , aliases(sortedLowered(context.aliases))
{
}

size_t qHash(const RuntimeIdentity &identity, size_t seed)
{
    // Absent and present-but-empty payloads hash alike; equality tells them apart.
    return qHashMulti(seed, int(identity.kind), identity.podHint.value_or(QString()),
                      identity.engineHint ? int(*identity.engineHint) + 1 : 0, identity.containerId.value_or(QString()),
                      identity.primaryHost, identity.user.value_or(QString()), identity.user.has_value());
}

} // namespace obre
