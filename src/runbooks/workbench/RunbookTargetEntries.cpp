/*
 * Builds the rows of the target picker and turns chosen rows into targets a run can use.
 * candidates makes one ordered list out of this computer, the sessions and the clusters; filtering
 * and compatibility are judged on its entries, and resolveTargets walks the same list to build run
 * targets. resolveFrozenTarget sends a single recorded target through that path again, so both
 * resolutions follow the same rules for capabilities and environment.
 */
#include "runbooks/workbench/RunbookTargetEntries.h"

#include "core/LocalizedSearch.h"

namespace obre::RunbookTargets {

QUuid operatorLocalTargetId()
{
    static const QUuid id(QStringLiteral("{5f0c6a2e-7b1d-4c39-9e8a-0b7f3d2c1a64}"));
    return id;
}

// Built once and kept for the life of the program, so the returned reference stays valid.
const TargetEntry &operatorLocalEntry()
{
    static const TargetEntry entry{TargetIdent::operatorLocal(), std::nullopt,
                                   QStringLiteral("This computer (operator-local)"), std::nullopt,
                                   RunbookCapabilities{RunbookRuntimeCapability::operatorLocal}};
    return entry;
}

// Local and web sessions offer nothing, and candidates leaves them out of the list altogether.
RunbookCapabilities sessionCapabilities(SessionType type)
{
    switch (type) {
    case SessionType::ssh:
    case SessionType::telnet:
        return {RunbookRuntimeCapability::linuxHost};
    case SessionType::rdp:
        return {RunbookRuntimeCapability::windowsHost};
    case SessionType::local:
    case SessionType::web:
        break;
    }
    return {};
}

QList<TargetEntry> candidates(const QList<Session> &sessions, const QList<RunbookClusterChoice> &clusters)
{
    // The order of appending is the order of the picker and, through resolveTargets, of the run
    // targets.
    QList<TargetEntry> entries{operatorLocalEntry()};
    for (const Session &session : sessions) {
        if (session.type != SessionType::ssh && session.type != SessionType::rdp && session.type != SessionType::telnet)
            continue;
        entries << TargetEntry{TargetIdent::session(session.id), session, session.name, session.environment,
                               sessionCapabilities(session.type)};
    }
    for (const RunbookClusterChoice &cluster : clusters)
        entries << TargetEntry{TargetIdent::cluster(cluster.id), std::nullopt, cluster.contextName, std::nullopt,
                               RunbookCapabilities{RunbookRuntimeCapability::kubernetesCluster}};
    return entries;
}

bool matchesFilters(const TargetEntry &entry, std::optional<EnvironmentID> envFilter, const QString &query)
{
    // A row without an environment, such as this computer or a cluster, never equals a set filter,
    // so choosing any environment hides it.
    if (envFilter && entry.environment != envFilter)
        return false;
    return localizedCaseInsensitiveContains(entry.title, query);
}

bool isCompatible(const TargetEntry &entry, RunbookCapabilities needs)
{
    // One shared capability is enough: a pipeline needing a Linux host and a Kubernetes cluster
    // accepts a cluster row, though that row offers only the second.
    return needs.isEmpty() || !(needs & entry.capabilities).isEmpty();
}

QList<RunbookResolvedTarget> resolveTargets(const QSet<TargetIdent> &selected, const QList<Session> &sessions,
                                            const QList<RunbookClusterChoice> &clusters)
{
    QList<RunbookResolvedTarget> targets;
    // Walks the candidates and not the chosen set, because a QSet has no order to rely on. An
    // identity with no candidate left simply never comes up.
    for (const TargetEntry &entry : candidates(sessions, clusters)) {
        if (!selected.contains(entry.id))
            continue;
        switch (entry.id.kind) {
        case TargetIdent::Kind::session:
            // What the row offers, not a Linux host for every session: an RDP host taken for one
            // would pass the run's check for shell steps and have them sent to a Windows desktop.
            targets << RunbookResolvedTarget::ofSession(*entry.session, entry.capabilities);
            break;
        // The context name serves both as the name shown and as the cluster's context, while the
        // cluster's id becomes the target id.
        case TargetIdent::Kind::cluster: {
            RunbookResolvedTarget target;
            target.id = entry.id.id;
            target.displayName = entry.title;
            target.kind = RunbookResolvedTarget::Kind::kubernetesCluster;
            target.clusterId = entry.id.id;
            target.contextName = entry.title;
            // The safeguards of production for every cluster: its record's label is not trusted.
            target.environment = EnvironmentID::prod;
            target.capabilities = entry.capabilities;
            targets << target;
            break;
        }
        // The identity of this computer is replaced by the fixed target id, which lets
        // resolveFrozenTarget recognise it later.
        case TargetIdent::Kind::operatorLocal: {
            RunbookResolvedTarget target;
            target.id = operatorLocalTargetId();
            target.displayName = QStringLiteral("operator (this computer)");
            target.kind = RunbookResolvedTarget::Kind::operatorLocal;
            target.environment = EnvironmentID::dev;
            target.capabilities = entry.capabilities;
            targets << target;
            break;
        }
        }
    }
    return targets;
}

std::optional<RunbookResolvedTarget> resolveFrozenTarget(const RunbookChangeTarget &frozen, const QList<Session> &sessions,
                                                         const QList<RunbookClusterChoice> &clusters)
{
    // The recorded kind decides which identity to look up, since the same id under another kind
    // would name a different row.
    TargetIdent ident;
    switch (frozen.targetKind) {
    case RunbookTargetKind::session:
        ident = TargetIdent::session(frozen.targetId);
        break;
    case RunbookTargetKind::kubernetesCluster:
        ident = TargetIdent::cluster(frozen.targetId);
        break;
    case RunbookTargetKind::operatorLocal:
        ident = TargetIdent::operatorLocal();
        break;
    }
    const QList<RunbookResolvedTarget> found = resolveTargets({ident}, sessions, clusters);
    // The id is compared again because this computer resolves whatever id was recorded: a local
    // target frozen under another id gives none.
    if (found.isEmpty() || found.first().id != frozen.targetId)
        return std::nullopt;
    return found.first();
}

} // namespace obre::RunbookTargets
