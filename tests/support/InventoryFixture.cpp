/*
 * Builds an AppState on the fixture's own audit log, caches and metrics, then gives tests short
 * ways to fill it and read it back. The constructor wires the parts, seed() and showTabs() set the
 * starting point, and the readers turn the model's current tabs and the log into plain lists to
 * compare. The free functions at the end make sessions and tunnels with fixed, predictable fields.
 */
#include "InventoryFixture.h"

namespace obre::test {

InventoryWindow::InventoryWindow()
{
    // The harness's services come first and five pointers are then redirected to members, so these
    // must outlive the state. The header declares the state last, which destroys it before them.
    AppStateServices services = h.services();
    services.audit = &audit;
    services.fingerprints = &fingerprints;
    services.hostInventory = &inventory;
    services.hostMetrics = &metrics;
    state = std::make_unique<AppState>(services);
}

void InventoryWindow::seed(const QList<Session> &sessions)
{
    state->inventory().setSessions(state->inventory().sessions() + sessions);
}

void InventoryWindow::showTabs(const QList<WorkspaceTab> &tabs, std::optional<QUuid> selected)
{
    // The list is read again on each pass because closing a tab changes it.
    while (!state->tabs().activeTabs().isEmpty())
        state->closeTab(state->tabs().activeTabs().first().id, true);
    for (const WorkspaceTab &tab : tabs)
        state->tabs().addTab(tab);
    // Selected after the tabs are added, so the id can name one of them.
    state->tabs().setSelectedTabId(selected);
}

QList<QUuid> InventoryWindow::tabIds() const
{
    QList<QUuid> ids;
    for (const WorkspaceTab &tab : state->tabs().activeTabs())
        ids << tab.id;
    return ids;
}

QStringList InventoryWindow::tabNames() const
{
    QStringList names;
    for (const WorkspaceTab &tab : state->tabs().activeTabs())
        names << tab.session.name;
    return names;
}

void InventoryWindow::fillCaches()
{
    for (const Session &session : state->inventory().sessions()) {
        fingerprints.fingerprint(session);
        HostInventory known;
        known.id = session.id;
        known.cpuCores = 8;
        inventory.setInventory(session.id, known);
    }
}

QStringList InventoryWindow::auditActions() const
{
    QStringList actions;
    // Prepending reverses the order in which recentEvents() hands the events over.
    for (const AuditEvent &event : audit.recentEvents())
        actions.prepend(event.action);
    return actions;
}

Session InventoryWindow::local() const
{
    for (const Session &session : state->inventory().sessions())
        if (session.type == SessionType::local)
            return session;
    // Without a local session the caller gets a default-constructed one.
    return {};
}

Session sessionIn(const QString &name, const QString &group, const QString &subgroup, SessionType type)
{
    Session session = makeSession(name, type, name + QStringLiteral(".example"));
    session.group = group;
    session.subgroup = subgroup;
    // The group name decides the environment by exact match: "PROD" gives prod, "STAGING" gives
    // staging, and anything else, "prod" included, gives dev.
    session.environment = group == QLatin1String("PROD") ? EnvironmentID::prod
        : group == QLatin1String("STAGING")              ? EnvironmentID::staging
                                                         : EnvironmentID::dev;
    return session;
}

TunnelConfig tunnelTo(const QString &label, const std::optional<QUuid> &targetSessionId)
{
    TunnelConfig tunnel;
    tunnel.label = label;
    tunnel.targetSessionId = targetSessionId;
    tunnel.localPort = QStringLiteral("8080");
    tunnel.destinationAddress = QStringLiteral("127.0.0.1");
    tunnel.destinationPort = QStringLiteral("80");
    return tunnel;
}

} // namespace obre::test
