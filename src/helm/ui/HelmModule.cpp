/*
 * Builds the services the Helm panels share and publishes them for one window. helmModule() hands
 * the application an entry whose start function makes a HelmRun; the run owns the services as
 * members, and addServices() writes their addresses into the context's AppStateServices. The
 * install and release services are given an environment that asks for confirmation under the
 * window's security policy, and the release service also gets a way to refresh a cluster's lists.
 */
#include "helm/ui/HelmModule.h"

#include "helm/catalog/HelmCatalogService.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseDataService.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/helm/HelmIconCache.h"
#include "kubernetes/ui/workspace/K8sRowMenuView.h"
#include "modules/AppStateServices.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

HelmCatalogService::Options catalogOptions()
{
    HelmCatalogService::Options options;
    options.cacheDirectory = HelmCatalogService::defaultCacheDirectory();
    return options;
}

// Release changes are confirmed as the other cluster actions are.
template<typename Environment>
Environment confirmedEnvironment(SecurityPolicy *policy)
{
    Environment environment;
    environment.gate.confirm = askK8sConfirmation;
    environment.gate.prodGate.policy = policy;
    return environment;
}

// A release changed in place is listed again with the rest of its cluster.
// The window's services are gathered after the areas start, so the store is read when a release
// changes.
HelmReleaseDataService::Environment releaseEnvironment(const AppStateServices &services)
{
    auto environment = confirmedEnvironment<HelmReleaseDataService::Environment>(services.securityPolicy);
    // The reference is kept for as long as the environment is, so the AppStateServices object has
    // to outlive it. With no store set at that moment the task ends without listing anything.
    environment.relist = [&services](QUuid clusterId) -> QCoro::Task<> {
        if (KubernetesStore *store = services.kubernetesStore)
            co_await store->refresh(clusterId);
    };
    return environment;
}

class HelmRun final : public ModuleRun {
public:
    explicit HelmRun(const AppStateServices &services)
        : m_install(confirmedEnvironment<HelmInstallService::Environment>(services.securityPolicy))
        , m_releases(releaseEnvironment(services))
    {
    }

    void addServices(ModuleContext &context) override
    {
        // The pointers lead to members of this run and hand over no ownership, so they are good
        // only while the run lives.
        AppStateServices &services = context.services;
        services.helmCatalog = &m_catalog;
        services.helmDocumentation = &m_documentation;
        services.helmInstall = &m_install;
        services.helmReleases = &m_releases;
        services.helmIcons = &m_icons;
    }

private:
    HelmCatalogService m_catalog{catalogOptions()};
    HelmChartDocumentationService m_documentation{
        HelmChartDocumentationService::applicationOptions(UserDefaults::standard())};
    HelmInstallService m_install;
    HelmReleaseDataService m_releases;
    HelmIconCache m_icons{{AppPaths::dataDirectory() + u"/HelmIcons"_s}};
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    return std::make_unique<HelmRun>(context.services);
}

} // namespace

AppModule helmModule()
{
    return {"helm", nullptr, &start};
}

} // namespace obre
