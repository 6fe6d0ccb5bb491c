#pragma once

#include "AppStateHarness.h"
#include "ModelTestSupport.h"

#include "logging/AuditLogStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "platform/UserDefaults.h"
#include "monitoring/SessionFingerprintService.h"

#include <QFile>

#include <memory>

namespace obre::test {

// A window over its own folder whose neighbours (tunnels, tabs' services, caches, audit
// log) are the fixture's own, so a test sees every call the model makes.
struct InventoryWindow {
    AppStateHarness h;
    UserDefaults defaults{h.folder.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{std::nullopt, defaults};
    SessionFingerprintService fingerprints;
    HostInventoryService inventory;
    HostMetricsService metrics;
    std::unique_ptr<AppState> state;

    InventoryWindow();

    // Adds the sessions without going through the model's own operations.
    void seed(const QList<Session> &sessions);
    // The tabs are exactly these (the local session's tab is closed first).
    void showTabs(const QList<WorkspaceTab> &tabs, std::optional<QUuid> selected = std::nullopt);
    QList<QUuid> tabIds() const;
    QStringList tabNames() const;
    // Gives every session a fingerprint and an inventory, so their removal shows.
    void fillCaches();

    // Removes the configuration file; saved() then tells whether a save wrote it again.
    void forgetSave() { QFile::remove(h.configPath()); }
    bool saved() const { return QFile::exists(h.configPath()); }

    // Runs the work queued for later on the UI thread (audit events).
    void drain() { h.queue.advance(std::chrono::milliseconds(0)); }
    QStringList auditActions() const;

    Session local() const;
};

Session sessionIn(const QString &name, const QString &group, const QString &subgroup = {},
                  SessionType type = SessionType::ssh);
TunnelConfig tunnelTo(const QString &label, const std::optional<QUuid> &targetSessionId);

} // namespace obre::test
