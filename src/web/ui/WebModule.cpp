/*
 * Plugs web tabs into the program through three functions handed over by webModule: one registers
 * the view factory, one starts the module's run, one registers the tab kind. The kind names the
 * same view key as the factory, which is how a tab finds its page. The factory reads the window
 * from the parent widget, gathers the tab's data and the services, and ties the page's load
 * signals to the session's status. The run object owns the clean-up of port trust, so that lasts
 * as long as the run is kept.
 */
#include "web/ui/WebModule.h"

#include "modules/ProgramServices.h"
#include "web/WebWindow.h"
#include "window/WindowModel.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "monitoring/SessionStatusEngine.h"
#include "platform/UserDefaults.h"
#include "model/ConnectivityRegistry.h"
#include "web/ProxyDiagnosticsLog.h"
#include "web/TrustedCertificateStore.h"
#include "web/ui/LoopbackTrustEnding.h"
#include "web/ui/WebWorkspaceView.h"

#include <QApplication>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // The selected web tab's page; the layer makes a new view when another tab is selected.
    r.add(ViewKey::webWorkspace, [windowModel](const WorkspaceTab *given, QWidget *parent) -> QWidget * {
        WindowModel *model = windowModel.window(parent);
        WebWindow *pages = windowPort<WebWindow>(model);
        // Without a window or one of these three services an empty widget is returned, so the
        // caller gets a widget in every case.
        if (!model || !pages || !model->services().audit || !model->services().trustedCertificates
            || !model->services().tlsProxies)
            return new QWidget(parent);
        const WorkspaceTab *tab = given;
        const std::optional<QUuid> selected = model->tabs().selectedTabId();
        // A tab passed in wins; the selected one is looked up only when none was given, and only
        // if it is a web tab.
        for (const WorkspaceTab &candidate : model->tabs().activeTabs())
            if (!tab && selected && candidate.id == *selected && candidate.web())
                tab = &candidate;
        if (!tab || !tab->web())
            return new QWidget(parent);
        const WebTabData &web = *tab->web();
        WebTabContent content{tab->id,
                              web.url,
                              web.linkedTunnelId,
                              web.tunnelWasDeleted,
                              tab->session.environment == EnvironmentID::prod,
                              toRaw(tab->session.environment)};
        WebWorkspaceServices services;
        services.audit = model->services().audit;
        services.trustStore = model->services().trustedCertificates;
        services.tlsProxies = model->services().tlsProxies;
        services.mirror = &pages->webMirror();
        services.tunnels = model->services().tunnelsStore;
        services.prodGate.policy = model->services().securityPolicy;
        // Null when the service is absent or of another type; unlike the three checked above, that
        // does not stop the view from being made.
        services.webUI = dynamic_cast<KubernetesWebUISessions *>(model->services().webUIService);
        const std::shared_ptr<WebTabState> state = pages->webMirror().webTabState(tab->id);
        auto *view = new WebWorkspaceView(std::move(content), state, std::move(services), parent);
        // A web session's dot follows its page's loads while the page is shown.
        if (SessionStatusEngine *engine = model->services().sessionStatus;
            engine && tab->session.type == SessionType::web) {
            const QUuid sessionId = tab->session.id;
            // The view is the connection's context, so destroying it ends the updates. The raw
            // page pointer is enough because the page itself sends the signal; a shared pointer
            // held here would keep the page alive through its own connection.
            QObject::connect(state.get(), &WebTabState::isLoadingChanged, view,
                             [engine, sessionId, page = state.get()] {
                                 // Only the start of a load is told here; its outcome comes with
                                 // navigationEnded.
                                 if (page->isLoading())
                                     engine->setStatus(ClusterConnectionVisualState::connecting, sessionId,
                                                       SessionStatusSource::web);
                             });
            // An answer with an error status counts as a finished load in WebPageHost, so a 502
            // page still shows healthy; a failed connection or a stopped load shows disconnected.
            QObject::connect(state.get(), &WebTabState::navigationEnded, view, [engine, sessionId](bool succeeded) {
                engine->setStatus(succeeded ? ClusterConnectionVisualState::healthy
                                            : ClusterConnectionVisualState::disconnected,
                                  sessionId, SessionStatusSource::web);
            });
        }
        return view;
    });
}

// Destroying the run destroys its member, which also drops the connection to the registry.
class WebRun final : public ModuleRun {
public:
    explicit WebRun(ConnectivityRegistry &connectivity)
        : m_trustEnding(connectivity, TrustedCertificateStore::shared())
    {
    }

private:
    // A certificate trusted on a forward's loopback port is trusted only while that forward runs.
    LoopbackTrustEnding m_trustEnding;
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    ProxyDiagnosticsLog::followDefaults(UserDefaults::standard());
    return std::make_unique<WebRun>(context.root.connectivity());
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(webTabKind(), 40);
}

} // namespace

// A web page, by its address or a cluster's web UI.
TabKindDescriptor webTabKind()
{
    TabKindDescriptor d = describedTabKind(TabKind::web, u"Web"_s, u"globe"_s, TabOpening::address, TabPlacement::web,
                                           true, ViewKey::webWorkspace);
    d.navigation = TabNavigation::webPages;
    d.splits = true;
    d.chipSymbol = fixedChipSymbol(u"globe"_s);
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        QString title = u"Web Tab"_s;
        if (const WebTabData *web = t.web()) {
            if (web->pageTitle && !web->pageTitle->isEmpty())
                title = *web->pageTitle;
            else if (web->url && !web->url->host().isEmpty())
                title = web->url->host();
        }
        WorkspaceBreadcrumbItem item =
            inertCrumb(u"web-"_s + crumbIdText(t.id), title, u"globe"_s, true);
        // Gives the crumb, built inert, an action that opens this very tab by its id.
        item.action =
            WorkspaceBreadcrumbAction{WorkspaceBreadcrumbAction::Kind::openTab, SidebarSection::sessions, t.id};
        return {sectionCrumb(SidebarSection::sessions), item};
    };
    d.dashboardColumn = DashboardColumn::webDashboard;
    return d;
}

AppModule webModule()
{
    return {"web", &addViews, &start, &registerTabKinds};
}

} // namespace obre
