#include "tunnels/TunnelWizardForm.h"

#include "core/BlankText.h"
#include "security/ArgumentValidator.h"
#include "tunnels/SshTunnelCommand.h"
#include "tunnels/TunnelCardRules.h"

#include <QHostAddress>
#include <QSet>

namespace obre {

namespace {

const TunnelConfig *tunnelWithId(const QList<TunnelConfig> &tunnels, const std::optional<QUuid> &id)
{
    if (!id)
        return nullptr;
    for (const TunnelConfig &tunnel : tunnels)
        if (tunnel.id == *id)
            return &tunnel;
    return nullptr;
}

std::optional<QUuid> firstSessionNamed(const QString &name, const QList<Session> &sessions)
{
    for (const Session &session : sessions)
        if (session.name == name)
            return session.id;
    return std::nullopt;
}

// The drop-down's own entries name no session.
bool isSessionName(const QString &shown)
{
    return !shown.isEmpty() && shown != TunnelWizardForm::sessionPlaceholder()
        && shown != TunnelWizardForm::noSessionsEntry();
}

// An address ssh listens on: an IP address, "localhost" or "*" (every address).
bool isBindAddress(const QString &text)
{
    if (text == QLatin1StringView("localhost") || text == QLatin1StringView("*"))
        return true;
    QHostAddress address;
    return address.setAddress(text);
}

} // namespace

QStringList TunnelWizardForm::destPortSuggestions()
{
    return {QStringLiteral("80"),   QStringLiteral("443"),  QStringLiteral("3306"), QStringLiteral("5432"),
            QStringLiteral("3389"), QStringLiteral("5900"), QStringLiteral("6379"), QStringLiteral("22")};
}

QStringList TunnelWizardForm::sshSessionNames(const QList<Session> &sessions)
{
    QStringList names;
    for (const Session &session : sessions)
        if (session.type == SessionType::ssh)
            names << session.name;
    if (names.isEmpty())
        names << noSessionsEntry();
    return names;
}

void TunnelWizardForm::populate(const std::optional<QUuid> &editingId, const QList<TunnelConfig> &tunnels,
                                const QList<Session> &sessions, const std::optional<TunnelPreset> &pending)
{
    if (const TunnelConfig *tunnel = tunnelWithId(tunnels, editingId)) {
        type = tunnel->type;
        label = tunnel->label;
        localPort = tunnel->localPort;
        bindAddress = tunnel->bindAddress;
        destinationAddress = tunnel->destinationAddress;
        destinationPort = tunnel->destinationPort;
        autoStart = tunnel->autoStart;
        useDirectHost = tunnel->useDirectHost;
        directHost = tunnel->directHost;
        directSSHPort = tunnel->directSSHPort;
        directUsername = tunnel->directUsername;
        const auto byId = std::find_if(sessions.cbegin(), sessions.cend(), [&](const Session &session) {
            return tunnel->targetSessionId && session.id == *tunnel->targetSessionId;
        });
        if (byId != sessions.cend()) {
            selectedSession = byId->name;
            selectedSessionId = byId->id;
        } else if (!tunnel->targetSessionName.isEmpty()) {
            // The tunnel's session is gone: its name is shown, but no other session of that
            // name is taken for it.
            selectedSession = tunnel->targetSessionName;
            selectedSessionId =
                tunnel->targetSessionId ? std::nullopt : firstSessionNamed(tunnel->targetSessionName, sessions);
        }
    }
    if (pending)
        loadPreset(*pending, sessions);
}

void TunnelWizardForm::selectSession(const QString &name, const QList<Session> &sessions)
{
    selectedSession = name;
    selectedSessionId = firstSessionNamed(name, sessions);
}

void TunnelWizardForm::loadPreset(const TunnelPreset &preset, const QList<Session> &sessions)
{
    type = preset.type;
    label = preset.label;
    localPort = preset.localPort;
    bindAddress = preset.bindAddress;
    destinationAddress = preset.destinationAddress;
    destinationPort = preset.destinationPort;
    autoStart = preset.autoStart;
    useDirectHost = preset.useDirectHost;
    directHost = preset.directHost;
    directSSHPort = preset.directSSHPort;
    directUsername = preset.directUsername;
    // Older files stored the drop-down's placeholder for "no session".
    if (preset.useDirectHost || !isSessionName(preset.targetSessionName))
        return;
    selectSession(preset.targetSessionName, sessions);
}

TunnelPreset TunnelWizardForm::asPreset(const QString &name) const
{
    TunnelPreset preset;
    preset.name = name;
    preset.type = type;
    preset.label = label;
    preset.localPort = localPort;
    preset.bindAddress = bindAddress;
    preset.destinationAddress = destinationAddress;
    preset.destinationPort = destinationPort;
    preset.autoStart = autoStart;
    preset.useDirectHost = useDirectHost;
    preset.directHost = directHost;
    preset.directSSHPort = directSSHPort;
    preset.directUsername = directUsername;
    preset.targetSessionName = isSessionName(selectedSession) ? selectedSession : QString();
    return preset;
}

QString TunnelWizardForm::nextFreeLocalPort(int preferred, const QList<TunnelConfig> &tunnels,
                                            const std::optional<QUuid> &editingId)
{
    QSet<int> used;
    for (const TunnelConfig &tunnel : tunnels)
        if (const auto port = readPortNumber(tunnel.localPort))
            used.insert(*port);
    // The edited tunnel's own port is free, even where another saved tunnel shares it.
    if (const TunnelConfig *edited = tunnelWithId(tunnels, editingId))
        if (const auto own = readPortNumber(edited->localPort))
            used.remove(*own);
    int port = preferred;
    while (used.contains(port) && port < 65535)
        ++port;
    return QString::number(port);
}

void TunnelWizardForm::applyServicePreset(const QString &localPortText, const QString &servicePort,
                                          const QList<TunnelConfig> &tunnels, const std::optional<QUuid> &editingId)
{
    localPort = nextFreeLocalPort(readPortNumber(localPortText).value_or(8000), tunnels, editingId);
    destinationPort = servicePort;
}

QString TunnelWizardForm::routeLine() const
{
    const QString local = localPort.trimmed();
    const QString port = destinationPort.trimmed();
    if (local.isEmpty() || port.isEmpty())
        return {};
    const QString host = destinationAddress.trimmed();
    return QStringLiteral("127.0.0.1:%1  \u2192  %2:%3")
        .arg(local, host.isEmpty() ? QStringLiteral("remote") : host, port);
}

QString TunnelWizardForm::webAddress() const
{
    const QString port = destinationPort.trimmed();
    if (type != TunnelForwardingType::local || (port != QLatin1StringView("80") && port != QLatin1StringView("443")))
        return {};
    return (port == QLatin1StringView("443") ? QStringLiteral("https://127.0.0.1:")
                                             : QStringLiteral("http://127.0.0.1:"))
        + localPort.trimmed();
}

TunnelWizardAlert alertFor(TunnelWizardError error)
{
    switch (error) {
    case TunnelWizardError::invalidLocalPort:
        return {QStringLiteral("Invalid Port"), QStringLiteral("Local port must be a number between 1 and 65535.")};
    case TunnelWizardError::sshHostRequired:
        return {QStringLiteral("SSH Host Required"),
                QStringLiteral("Enter the SSH hostname or IP address for the direct SSH target.")};
    case TunnelWizardError::noSessionSelected:
        return {QStringLiteral("No SSH Session Selected"),
                QStringLiteral("Please select a saved SSH session for this tunnel, or switch to Direct SSH Target.")};
    case TunnelWizardError::invalidDestinationPort:
        return {QStringLiteral("Invalid Port"),
                QStringLiteral("Destination port must be a number between 1 and 65535.")};
    case TunnelWizardError::invalidSSHPort:
        return {QStringLiteral("Invalid Port"), QStringLiteral("SSH port must be a number between 1 and 65535.")};
    case TunnelWizardError::invalidBindAddress:
        return {QStringLiteral("Invalid Bind Address"),
                QStringLiteral("The bind address must be an IP address, \"localhost\" or \"*\".")};
    case TunnelWizardError::invalidDestination:
        return {QStringLiteral("Invalid Destination"),
                QStringLiteral("Enter the destination host name or IP address. It cannot be empty, start with "
                               "\"-\" or contain spaces.")};
    case TunnelWizardError::invalidDirectTarget:
        return {QStringLiteral("Invalid SSH Target"),
                QStringLiteral("The SSH hostname and username cannot start with \"-\" or contain spaces.")};
    case TunnelWizardError::tunnelDeleted:
        return {QStringLiteral("Tunnel Deleted"),
                QStringLiteral("This tunnel was deleted while it was being edited. Nothing was saved.")};
    }
    return {};
}

std::expected<TunnelConfig, TunnelWizardError>
tunnelFromForm(const TunnelWizardForm &form, const std::optional<QUuid> &editingId, const QList<TunnelConfig> &tunnels)
{
    using E = TunnelWizardError;
    const TunnelConfig *edited = tunnelWithId(tunnels, editingId);
    if (editingId && !edited)
        return std::unexpected(E::tunnelDeleted);

    const QString local = form.localPort.trimmed();
    if (!ArgumentValidator::port(local))
        return std::unexpected(E::invalidLocalPort);
    // A remote forward opens its port on the session's server: there is no direct target.
    const bool direct = form.useDirectHost && form.type != TunnelForwardingType::remote;
    const QString directHost = trimSpacesAndTabs(form.directHost);
    if (direct && directHost.isEmpty())
        return std::unexpected(E::sshHostRequired);
    if (!direct && !form.selectedSessionId)
        return std::unexpected(E::noSessionSelected);
    if (direct) {
        if (!ArgumentValidator::host(directHost)
            || (!form.directUsername.isEmpty() && !ArgumentValidator::user(form.directUsername)))
            return std::unexpected(E::invalidDirectTarget);
        if (!ArgumentValidator::port(form.directSSHPort.trimmed()))
            return std::unexpected(E::invalidSSHPort);
    }
    const QString bind = form.bindAddress.trimmed();
    if (!bind.isEmpty() && !isBindAddress(bind))
        return std::unexpected(E::invalidBindAddress);
    const bool forwardsToDestination = form.type != TunnelForwardingType::dynamic;
    const QString destination = form.destinationAddress.trimmed();
    const QString destinationPort = form.destinationPort.trimmed();
    if (forwardsToDestination) {
        if (!ArgumentValidator::host(destination))
            return std::unexpected(E::invalidDestination);
        if (!ArgumentValidator::port(destinationPort))
            return std::unexpected(E::invalidDestinationPort);
    }

    TunnelConfig tunnel = edited ? *edited : TunnelConfig{};
    tunnel.label = form.label;
    tunnel.type = form.type;
    tunnel.localPort = local;
    tunnel.bindAddress = bind;
    // A dynamic forward has no destination; whatever the hidden fields hold is kept as typed.
    tunnel.destinationAddress = forwardsToDestination ? destination : form.destinationAddress;
    tunnel.destinationPort = forwardsToDestination ? destinationPort : form.destinationPort;
    tunnel.autoStart = form.autoStart;
    tunnel.openWebOnStart = false;
    tunnel.useDirectHost = direct;
    tunnel.directHost = direct ? directHost : QString();
    tunnel.directSSHPort = direct ? form.directSSHPort.trimmed() : QStringLiteral("22");
    tunnel.directUsername = direct ? form.directUsername : QString();
    tunnel.targetSessionId = direct ? std::nullopt : form.selectedSessionId;
    tunnel.targetSessionName = direct ? QString() : form.selectedSession;
    if (!edited) {
        tunnel.isRunning = false;
        tunnel.ownerKind = TunnelOwnerKind::manual;
    }
    return tunnel;
}

std::optional<Session> savedSessionForDirectTarget(const Session &direct, const QList<Session> &sessions)
{
    for (const Session &saved : sessions)
        if (saved.type == SessionType::ssh && saved.host.trimmed().compare(direct.host, Qt::CaseInsensitive) == 0
            && (saved.port == 0 ? 22 : saved.port) == direct.port)
            return saved;
    return std::nullopt;
}

std::optional<Session> sessionForTunnel(const TunnelConfig &tunnel, const QList<Session> &sessions)
{
    if (tunnel.useDirectHost) {
        std::optional<Session> direct = tunnel.directHostSession();
        if (!direct)
            return direct;
        if (const std::optional<Session> saved = savedSessionForDirectTarget(*direct, sessions)) {
            direct->id = saved->id;
            direct->environment = saved->environment;
            direct->group = saved->group;
        }
        return direct;
    }
    if (tunnel.targetSessionId)
        for (const Session &session : sessions)
            if (session.id == *tunnel.targetSessionId)
                return session;
    for (const Session &session : sessions)
        if (session.name == tunnel.targetSessionName && !session.name.isEmpty())
            return session;
    return std::nullopt;
}

QString createdTunnelLine(const TunnelConfig &tunnel)
{
    const QString target = tunnel.type == TunnelForwardingType::dynamic
        ? QStringLiteral("dynamic proxy")
        : tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort;
    return QStringLiteral("Created tunnel '%1': :%2 \u2192 %3").arg(tunnel.label, tunnel.localPort, target);
}

QString updatedTunnelLine(const TunnelConfig &tunnel)
{
    return QStringLiteral("Updated tunnel '%1' (:%2)").arg(tunnel.label, tunnel.localPort);
}

} // namespace obre
