#include "helm/ui/HelmModule.h"

#include "modules/AppStateServices.h"
#include "helm/catalog/HelmCatalogService.h"
#include "helm/docs/HelmChartDocumentationService.h"
#include "helm/install/HelmInstallService.h"
#include "helm/releases/HelmReleaseService.h"
#include "kubernetes/ui/HelmIconCache.h"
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

class HelmRun final : public ModuleRun {
public:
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
    HelmReleaseService m_releases{confirmedEnvironment<HelmReleaseService::Environment>()};
    HelmIconCache m_icons{{AppPaths::dataDirectory() + u"/HelmIcons"_s}};
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    return std::make_unique<HelmRun>();
}

} // namespace

AppModule helmModule()
{
    return {"helm", nullptr, &start};
}

} // namespace obre
