#pragma once

#include "model/Session.h"
#include "model/WorkspacePlaces.h"
#include "modules/AppStateServices.h"
#include "modules/WindowActions.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "window/WorkspaceTabs.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace obre {

// One window's model as the views of its areas see it: its parts (the saved inventory, the
// workspace tabs, the navigation between views) and the operations that change several of
// them at once. What an area's own types take lives in a small interface in that area's
// folder, implemented by the same model; `windowPort<Interface>(model)` finds it. UI thread
// only. The window's model implements it (AppState); views reach it through
// `WindowModelOf::window`.
class WindowModel : public WindowActions {
public:
    virtual Inventory &inventory() = 0;
    virtual const Inventory &inventory() const = 0;
    virtual WorkspaceTabs &tabs() = 0;
    virtual const WorkspaceTabs &tabs() const = 0;
    virtual Navigation &navigation() = 0;
    virtual const Navigation &navigation() const = 0;

    using WindowActions::openSession;
    virtual void openSession(const QUuid &id) = 0;
    virtual void reconnectSession(const Session &session) = 0;
    // Closes a tab and drops everything kept for it; pinned tabs close only when forced.
    virtual void closeTab(QUuid id, bool force = false) = 0;
    virtual void navigate(const TopologyNodeDestination &destination) = 0;
    virtual void navigateToTunnelHost(const QUuid &tunnelId) = 0;
    virtual QUuid openWebTab(const QUrl &url, const QString &title,
                             const std::optional<QUuid> &linkedTunnelId = std::nullopt) = 0;
    virtual void openMonitoring(const MonitoringTarget &target, MonitoringSection section) = 0;
    virtual void openMonitoring(const QUuid &hostId, DashboardSection section) = 0;
    virtual void openLocalFilesTab(const Session &session) = 0;
    virtual void openSFTPTab(const Session &session) = 0;
    // The SSH host's dashboard tab, made when the host has none, selected on `section`.
    virtual void openHostDashboard(const Session &session, DashboardSection section = DashboardSection::overview) = 0;

    // Stops runtimes the tunnel manager still tracks for tunnels that are no longer saved.
    virtual void stopZombieTunnelRuntimes() = 0;
    // Callers save afterwards.
    virtual void deleteTunnel(const QUuid &id) = 0;

    // Inventory edits; they ask nothing: callers confirm first.
    virtual void addSession(const Session &session) = 0;
    virtual void moveSession(const QUuid &id, const QString &group, const QString &subgroup) = 0;
    virtual void deleteSession(const Session &session) = 0;
    virtual void toggleFavorite(const Session &session) = 0;
    virtual Session duplicateSession(const Session &session) = 0;
    virtual void duplicateSelectedSessions() = 0;
    virtual void deleteGroup(const QString &group) = 0;
    virtual void deleteSubgroup(const QString &subgroup, const QString &group) = 0;

protected:
    ~WindowModel() = default;
};

// A window's model that reads as null once the model is gone, as a QPointer to it would.
class WindowModelPointer {
public:
    WindowModelPointer() = default;
    WindowModelPointer(WindowModel *model)
        : m_object(model ? &model->object() : nullptr)
        , m_model(model)
    {
    }
    WindowModel *get() const { return m_object ? m_model : nullptr; }
    operator WindowModel *() const { return get(); }
    WindowModel *operator->() const { return get(); }
    WindowModel &operator*() const { return *get(); }

private:
    QPointer<QObject> m_object;
    WindowModel *m_model = nullptr;
};

// The part of the window's model that an area's interface describes (`KubernetesWindow`,
// `FileBrowserWindow`, ...), or null when this model has none.
template<typename Port>
Port *windowPort(WindowModel &model)
{
    return dynamic_cast<Port *>(&model);
}

template<typename Port>
Port *windowPort(WindowModel *model)
{
    return model ? dynamic_cast<Port *>(model) : nullptr;
}

} // namespace obre
