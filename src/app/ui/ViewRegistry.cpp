#include "app/ui/ViewRegistry.h"

#include "activity/HistoryFilters.h"
#include "activity/ui/HistoryMainView.h"
#include "activity/ui/HistorySidebarPanel.h"
#include "app/SidebarSections.h"
#include "app/TabKinds.h"
#include "app/WorkspaceLayers.h"
#include "app/ui/ContentView.h"
#include "app/ui/FilesPlaceholder.h"
#include "app/ui/NeighbourPlaceholder.h"
#include "app/ui/chrome/ChromeTabStrip.h"
#include "app/ui/chrome/FilesWorkspacePane.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "workspace/ui/GlobalSearchActions.h"
#include "workspace/ui/GlobalSearchModal.h"
#include "kubernetes/ui/KubernetesClusterWorkspaceView.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/SessionShareMenu.h"
#include "identity/ui/SharedSSHHostsSection.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "workspace/ui/SessionListPanel.h"

#include <QMenu>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// What a view not built yet says in its place, by the view's name.
QString notAvailableSentence(const QString &viewName)
{
    static const QHash<QString, QString> sentences{
        {u"WebWorkspaceView"_s, u"Web tabs are not available yet."_s},
        {u"HostDashboardWorkspaceView"_s, u"Host dashboards are not available yet."_s},
        {u"KubernetesYAMLTabView"_s, u"YAML tabs are not available yet."_s},
        {u"LocalTextFileTabView"_s, u"The text editor is not available yet."_s},
        {u"RDPSessionView"_s, u"Remote desktop is not available yet."_s},
        {u"SFTPBrowserView"_s, u"The remote file browser is not available yet."_s},
        {u"LocalFileBrowserView"_s, u"The local file browser is not available yet."_s},
        {u"RunbookAppTitleBarTabStrip"_s, u"Runbook tabs are not available yet."_s},
        {u"TunnelsSidebarPanel"_s, u"Tunnels are not available yet."_s},
        {u"TunnelWizardView"_s, u"Creating tunnels is not available yet."_s},
        {u"TunnelDetailsView"_s, u"Tunnel details are not available yet."_s},
        {u"TunnelLiveDashboardView"_s, u"The tunnel dashboard is not available yet."_s},
        {u"AutomationOperationCatalogView"_s, u"Legacy runbooks are not available yet."_s},
        {u"AutomationWorkspaceView"_s, u"Legacy runbooks are not available yet."_s},
        {u"RunbooksV2Root"_s, u"Runbooks are not available yet."_s},
        {u"IssuesSidebarPanel"_s, u"Issues are not available yet."_s},
        {u"IssuesMainView"_s, u"Issues are not available yet."_s},
        {u"MonitoringSidebarView"_s, u"Monitoring is not available yet."_s},
        {u"MonitoringWorkspaceView"_s, u"Monitoring is not available yet."_s},
        {u"KubernetesSidebarPanel"_s, u"The cluster list is not available yet."_s},
        {u"RightDashboardContainer"_s, u"The dashboard is not available yet."_s},
        {u"KubernetesImportSheet"_s, u"Importing clusters is not available yet."_s},
        {u"SSHImportWizard"_s, u"Importing sessions from CSV is not available yet."_s},
        {u"SSHScreenshotImportWizard"_s, u"Importing sessions from screenshots is not available yet."_s},
    };
    return sentences.value(viewName, u"This view is not available yet."_s);
}

ViewRegistry::Factory placeholder(const QString &viewName)
{
    return [viewName](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        return new NeighbourPlaceholder(viewName, notAvailableSentence(viewName), tab ? tab->session.name : QString(),
                                        parent);
    };
}

// The model of the window a view is made in; none outside a window's content.
AppState *findWindowModel(QObject *object)
{
    while (object && !qobject_cast<ContentView *>(object))
        object = object->parent();
    return object ? &static_cast<ContentView *>(object)->appState() : nullptr;
}

// The model of the window a sidebar view is made in.
AppState &windowModel(QWidget *parent)
{
    QObject *object = parent;
    while (!qobject_cast<ContentView *>(object))
        object = object->parent();
    return static_cast<ContentView *>(object)->appState();
}

// The history filters of the window a view is made in (of the parent outside a window).
HistoryFilters &historyFilters(QWidget *parent)
{
    AppState *state = findWindowModel(parent);
    return HistoryFilters::of(state ? static_cast<QObject &>(state->navigation()) : *parent);
}

} // namespace

const ViewRegistry &ViewRegistry::builtIn()
{
    static const ViewRegistry registry = [] {
        ViewRegistry r;
        // Built views register here, before the placeholders fill the remaining names.
        r.add(QStringLiteral("SessionListPanel"), [](auto *, QWidget *parent) {
            auto *panel = new SessionListPanel(windowModel(parent), nullptr, parent);
            panel->setShareMenu([panel](QMenu &menu, const Session &session) {
                addSessionShareMenu(menu, session, SharedInventoryState::shared(), panel);
            });
            return panel;
        });
        r.add(QStringLiteral("SharedSSHHostsSection"), [](auto *, QWidget *parent) {
            AppState &model = windowModel(parent);
            return new SharedSSHHostsSection(
                SharedInventoryState::shared(), [&model](const Session &session) { model.openSession(session); },
                parent);
        });
        r.add(QStringLiteral("FilesWorkspaceView"), [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
            return new FilesWorkspacePane(*tab, findWindowModel(parent), parent);
        });
        r.add(QStringLiteral("ChromeTabStrip"), [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new ChromeTabStrip(*state, parent) : nullptr;
        });
        // The session toolbar places it while a split is set.
        r.add(QStringLiteral("SplitToolbarButton"), [](auto *, QWidget *parent) -> QWidget * {
            AppState *state = findWindowModel(parent);
            return state ? new SplitToolbarButton(*state, parent) : nullptr;
        });
        for (const QString &view :
             {u"SFTPBrowserView"_s, u"LocalFileBrowserView"_s, u"RunbookAppTitleBarTabStrip"_s,
              u"RightDashboardContainer"_s, u"KubernetesImportSheet"_s, u"SSHImportWizard"_s,
              u"SSHScreenshotImportWizard"_s})
            r.addPlaceholder(view);
        r.add(QStringLiteral("GlobalSearchModal"),
              [](auto *, QWidget *parent) { return makeWindowGlobalSearch(windowModel(parent), parent); });
        r.add(QStringLiteral("KubernetesClusterWorkspaceView"),
              [](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
                  const auto *data = tab ? std::get_if<KubernetesTabData>(&tab->data) : nullptr;
                  QPointer<QWidget> anchor = parent;
                  auto services = KubernetesClusterWorkspaceView::sharedServices([anchor] {
                      for (QObject *object = anchor; object; object = object->parent())
                          if (auto *content = qobject_cast<ContentView *>(object))
                              content->appState().navigation().setDashboardVisible(true);
                  });
                  return new KubernetesClusterWorkspaceView(data ? data->cluster.id.value_or(QUuid()) : QUuid(),
                                                            services, parent);
              });
        r.add(QStringLiteral("HistoryMainView"), [](auto *, QWidget *parent) -> QWidget * {
            return new HistoryMainView(historyFilters(parent), AuditLogStore::shared(),
                                       UserDefaults::standard(), parent);
        });
        r.add(QStringLiteral("HistorySidebarPanel"), [](auto *, QWidget *parent) -> QWidget * {
            return new HistorySidebarPanel(historyFilters(parent), AuditLogStore::shared(), parent);
        });
        r.add(QStringLiteral("FilesPlaceholder"), [](auto *, QWidget *parent) { return makeFilesPlaceholder(parent); });
        // Terminal panes are the terminal stack's own.
        for (const TabKindDescriptor &kind : TabKindRegistry::builtIn().all())
            if (kind.placement != TabPlacement::terminalStack)
                r.addPlaceholder(kind.viewName);
        for (const SidebarSectionDescriptor &section : SidebarSectionRegistry::builtIn().all())
            for (const QString &view : section.sidebarViews)
                r.addPlaceholder(view);
        for (SectionContent content : allSectionContents)
            if (content != SectionContent::none)
                r.addPlaceholder(sectionContentView(content));
        return r;
    }();
    return registry;
}

bool ViewRegistry::addPlaceholder(const QString &viewName)
{
    if (!add(viewName, placeholder(viewName)))
        return false;
    m_placeholders.insert(viewName);
    return true;
}

bool ViewRegistry::add(const QString &viewName, Factory factory)
{
    if (m_factories.contains(viewName))
        return false;
    m_factories.insert(viewName, std::move(factory));
    return true;
}

QWidget *ViewRegistry::make(const QString &viewName, const WorkspaceTab *tab, QWidget *parent) const
{
    const auto factory = m_factories.constFind(viewName);
    return factory != m_factories.constEnd() ? (*factory)(tab, parent) : nullptr;
}

QWidget *ViewRegistry::makeTabView(const WorkspaceTab &tab, QWidget *parent) const
{
    return make(TabKindRegistry::builtIn().of(tab.kind).viewName, &tab, parent);
}

} // namespace obre
