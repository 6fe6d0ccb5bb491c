#include "helm/ui/HelmModule.h"

#include "appstate/AppServices.h"
#include "modules/AppStateServices.h"
#include "helm/catalog/HelmCatalogService.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseService.h"
#include "kubernetes/ui/HelmIconCache.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/K8sRowMenuView.h"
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
Environment confirmedEnvironment()
{
    Environment environment;
    environment.gate.confirm = askK8sConfirmation;
    return environment;
}

// A release changed in place is listed again with the rest of its cluster.
HelmReleaseService::Environment releaseEnvironment(AppServices &root)
{
    auto environment = confirmedEnvironment<HelmReleaseService::Environment>();
    environment.relist = [&root](QUuid clusterId) { return root.kubernetesStore().refresh(clusterId); };
    return environment;
}

class HelmRun final : public ModuleRun {
public:
    explicit HelmRun(AppServices &root)
        : m_releases(releaseEnvironment(root))
    {
    }

    void addServices(ModuleContext &context) override
    {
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
    HelmInstallService m_install{confirmedEnvironment<HelmInstallService::Environment>()};
    HelmReleaseService m_releases;
    HelmIconCache m_icons{{AppPaths::dataDirectory() + u"/HelmIcons"_s}};
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    return std::make_unique<HelmRun>(context.root);
}

} // namespace

AppModule helmModule()
{
    return {"helm", nullptr, &start};
}

} // namespace obre
