/*
 * Plugs remote desktop tabs into the application: the module record hands out one function that
 * registers the tab's view and one that registers its tab kind. When a tab is to be shown, the
 * registered builder finds the window behind the parent widget, gathers that window's services and
 * builds the session view over them. Tunnels and screen size are passed as functions, so a view
 * reads them as they stand when it connects, not as they were when it was built.
 */
#include "rdp/ui/RDPModule.h"

#include "model/TunnelsStore.h"
#include "modules/AppStateServices.h"
#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/WindowActions.h"
#include "modules/ui/ViewRegistry.h"
#include "rdp/RDPConnectPlan.h"
#include "rdp/ui/RDPSessionView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace obre {

using namespace Qt::StringLiterals;

// What the window's RDP views work with: its session manager, tunnels, stored sessions and
// Vault; the desktop size follows the primary screen.
RDPTabServices windowRDPServices(WindowActions &window)
{
    // The closures below can outlive the window and hold it as a plain pointer, so they test this
    // guard on the window's object before touching it.
    QPointer<QObject> alive(&window.object());
    WindowActions *state = &window;
    RDPTabServices services;
    services.manager = window.services().rdpSessions;
    services.tunnels = [alive, state] {
        // A window that is gone, or one without a tunnels store, yields an empty list, so the
        // caller has no special case to handle.
        return alive && state->services().tunnelsStore ? state->services().tunnelsStore->tunnels()
                                                       : QList<TunnelConfig>();
    };
    // Once the window is gone the changed session is dropped, as there is nothing left to store it
    // in.
    services.saveSession = [alive, state](const Session &session) {
        if (alive)
            state->updateSession(session);
    };
    services.vault = window.services().vault;
    services.screenSize = []() -> std::optional<QSizeF> {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return QSizeF(screen->size());
        return std::nullopt;
    };
    services.shareFolder = &rdpShareFolder;
    return services;
}

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // An RDP tab: its engine lives in the window's session manager, so the view may come and go.
    r.add(ViewKey::rdpSession, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        if (!window)
            return nullptr;
        // Without a tab or a session manager there is no engine to show. The hint carries the same
        // object name as the view key, so a lookup by that name finds it too.
        if (!tab || !window->services().rdpSessions) {
            auto *label = new QLabel(u"Open a remote desktop session from the sidebar."_s, parent);
            label->setObjectName(viewName(ViewKey::rdpSession));
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(u"color: #6E6E6E;"_s);
            return label;
        }
        RDPTabServices services = windowRDPServices(*window);
        return new RDPSessionView(tab->id, tab->session, std::move(services), parent);
    });
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(rdpTabKind(), 90);
}

} // namespace

// A remote desktop session.
TabKindDescriptor rdpTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::rdp, u"Remote Desktop"_s, u"display"_s, TabOpening::savedSession,
                                           TabPlacement::rdpSession, false, ViewKey::rdpSession);
    d.duplicates = true;
    d.chipSymbol = fixedChipSymbol(u"display"_s);
    // A session of the local type reads "My Computer" instead of its own name. The crumb's id is
    // the session's id behind "rdp-".
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        const QString host = t.session.type == SessionType::local ? u"My Computer"_s : t.session.name;
        return {sectionCrumb(SidebarSection::sessions),
                inertCrumb(u"rdp-"_s + crumbIdText(t.session.id), host, u"display"_s, false)};
    };
    d.dashboardColumn = DashboardColumn::remoteDesktopInfo;
    return d;
}

AppModule rdpModule()
{
    return {"rdp", &addViews, nullptr, &registerTabKinds};
}

} // namespace obre
