#pragma once

#include "model/Session.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace obre {

// One side of a file copy: a local file or folder, or an item on a saved SSH session's host.
struct SFTPTransferEndpoint {
    struct Remote {
        QUuid sessionId;
        QString host; // the session's host as saved
        QString path; // absolute: the item (source) or the receiving folder (destination)
        EnvironmentID environment = EnvironmentID::dev;
        bool operator==(const Remote &) const = default;
    };

    // Where the item lives: a file URL on this computer, or an item on a saved session's host.
    // One or the other: a local file never equals a remote item.
    using Kind = std::variant<QUrl, Remote>;

    QUuid id = QUuid::createUuid(); // fresh per endpoint, also for the same file
    Kind kind;

    static SFTPTransferEndpoint local(const QUrl &url) { return {QUuid::createUuid(), url}; }
    static SFTPTransferEndpoint onHost(Remote remote) { return {QUuid::createUuid(), std::move(remote)}; }

    // The payload of the kind, or null for the other kind.
    const QUrl *localFile() const { return std::get_if<QUrl>(&kind); }
    const Remote *remote() const { return std::get_if<Remote>(&kind); }

    bool isProduction() const { return remote() && remote()->environment == EnvironmentID::prod; }
    bool operator==(const SFTPTransferEndpoint &) const = default;
};

enum class SFTPTransferKind { localToRemote, remoteToRemote, remoteToLocal };

// A copy the user asked for by dropping files, shown for confirmation before it runs.
struct SFTPTransferRequest {
    QUuid id = QUuid::createUuid();
    QList<SFTPTransferEndpoint> sources;
    SFTPTransferEndpoint destination;
    SFTPTransferKind kind = SFTPTransferKind::localToRemote;
    std::optional<qint64> estimatedBytes; // > 0 when present

    // The confirmation warns when this is true; PROD sources alone do not.
    bool isDestinationProduction() const { return destination.isProduction(); }
    bool operator==(const SFTPTransferRequest &) const = default;
};

} // namespace obre
