#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/TunnelPreset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// What the tunnel wizard edits. Ports stay texts until the form is saved.
struct TunnelWizardForm {
    static QString sessionPlaceholder() { return QStringLiteral("Select SSH Session..."); }
    static QString noSessionsEntry() { return QStringLiteral("No SSH Sessions Found"); }
    static QStringList destPortSuggestions();

    TunnelForwardingType type = TunnelForwardingType::local;
    QString label = QStringLiteral("My Tunnel");
    QString localPort;
    QString bindAddress = QStringLiteral("127.0.0.1");
    QString selectedSession = sessionPlaceholder();
    std::optional<QUuid> selectedSessionId;
    QString destinationAddress = QStringLiteral("127.0.0.1");
    QString destinationPort;
    bool autoStart = true;
    bool useDirectHost = false;
    QString directHost;
    QString directSSHPort = QStringLiteral("22");
    QString directUsername;

    // The names of the saved SSH sessions, or the one entry saying there are none.
    static QStringList sshSessionNames(const QList<Session> &sessions);

    // The form as the wizard opens: the edited tunnel's values when it still exists, then a
    // pending preset over them.
    void populate(const std::optional<QUuid> &editingId, const QList<TunnelConfig> &tunnels,
                  const QList<Session> &sessions, const std::optional<TunnelPreset> &pending);
    // The session id follows the shown name: the first session of that name, of any type.
    void selectSession(const QString &name, const QList<Session> &sessions);
    void loadPreset(const TunnelPreset &preset, const QList<Session> &sessions);
    // The form as a preset; the session name is the one the drop-down shows, none while it
    // shows no session.
    TunnelPreset asPreset(const QString &name) const;

    // The local port a service preset suggests: the preferred one, or the next that no saved
    // tunnel listens on; the edited tunnel's own port counts as free.
    static QString nextFreeLocalPort(int preferred, const QList<TunnelConfig> &tunnels,
                                     const std::optional<QUuid> &editingId);
    void applyServicePreset(const QString &localPortText, const QString &servicePort,
                            const QList<TunnelConfig> &tunnels, const std::optional<QUuid> &editingId);

    // "127.0.0.1:8080  →  db:5432" under the destination row; empty while a port is missing.
    QString routeLine() const;
    // The address a local forward to a web port serves, for the hint block; empty otherwise.
    QString webAddress() const;
};

// Why a form cannot be saved. Each has its alert title and message.
enum class TunnelWizardError {
    invalidLocalPort,
    sshHostRequired,
    noSessionSelected,
    invalidDestinationPort,
    invalidSSHPort,
    invalidBindAddress,
    invalidDestination,
    invalidDirectTarget,
    tunnelDeleted,
};

struct TunnelWizardAlert {
    QString title;
    QString message;
};
TunnelWizardAlert alertFor(TunnelWizardError error);

// The tunnel the form saves: a new one, or the edited tunnel with the form's values (its id,
// running flag and owner kept). Nothing is rewritten: a port is digits only or refused.
std::expected<TunnelConfig, TunnelWizardError>
tunnelFromForm(const TunnelWizardForm &form, const std::optional<QUuid> &editingId, const QList<TunnelConfig> &tunnels);

// The session a tunnel runs through: its direct target, else its session by id, else the first
// session of its stored name (a session saved again under the same name after the old one went).
std::optional<Session> sessionForTunnel(const TunnelConfig &tunnel, const QList<Session> &sessions);
// The saved SSH session a direct target names (same host, any case, and port): a direct
// tunnel runs as that session, under its id and environment. None when the host is no saved
// session; the tunnel manager then asks for the environment before it starts.
std::optional<Session> savedSessionForDirectTarget(const Session &direct, const QList<Session> &sessions);

// The console lines of a save.
QString createdTunnelLine(const TunnelConfig &tunnel);
QString updatedTunnelLine(const TunnelConfig &tunnel);

} // namespace obre
