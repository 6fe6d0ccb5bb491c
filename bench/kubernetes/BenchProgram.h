#pragma once

// The window's services as the program composes them: the program's own services, and the
// Kubernetes and issues areas started over them (the cluster store, the issue list and its
// feed, the metrics engine, the issues service watching the list), in a home folder of the
// bench's own. The workspaces and the sidebar get theirs from that bundle as the window's
// views do.
#include "appstate/AppServices.h"
#include "issues/ui/IssuesModule.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/KubernetesModule.h"
#include "kubernetes/ui/KubernetesViews.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/workspace/K8sSidebarSelection.h"
#include "modules/ui/AppModule.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace obre::bench {

// Made before the application: the program's files go to a folder of the bench's own.
class BenchHome {
public:
    BenchHome()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
    }

private:
    QTemporaryDir m_dir;
};

class ProgramComposition {
public:
    explicit ProgramComposition(QApplication &app)
        : m_context{app, m_window, m_root, nullptr, [] { return static_cast<WindowModel *>(nullptr); }}
        , m_host(m_modules, m_context)
    {
        m_host.start([this](AppStateServices &gathered) { gathered = m_root.bundle(); });
    }
    ~ProgramComposition() { m_host.quitting(); }

    KubernetesStore &store() { return *m_window.kubernetesStore; }
    const AppStateServices &window() const { return m_window; }
    KubernetesClusterWorkspaceView::Services workspace() const
    {
        return KubernetesClusterWorkspaceView::windowServices(m_window, {});
    }
    // The sidebar shown beside the workspace: the cluster unfolded, its workloads with their
    // badges.
    KubernetesSidebarPanel &showSidebar(const QUuid &clusterId)
    {
        m_selection.setClusterId(clusterId);
        m_selection.toggleSection(K8sSection::workloads);
        m_sidebar = std::make_unique<KubernetesSidebarPanel>(kubernetesSidebarServices(m_window, m_selection));
        m_sidebar->resize(260, 900);
        m_sidebar->show();
        return *m_sidebar;
    }

private:
    AppServices m_root;
    AppStateServices m_window;
    std::array<AppModule, 2> m_modules{issuesModule(), kubernetesModule()};
    ModuleContext m_context;
    ModuleHost m_host;
    K8sSidebarSelection m_selection;
    std::unique_ptr<KubernetesSidebarPanel> m_sidebar;
};

} // namespace obre::bench
