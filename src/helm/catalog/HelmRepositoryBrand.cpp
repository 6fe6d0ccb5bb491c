/*
 * Labels chart repositories from one constant table and finds their bundled SVG artwork. The id
 * index and the set of ids with artwork are both derived from that table, so a new row reaches
 * them without further edits. Each of these is a function-local static, built on first use and
 * unchanged afterwards, which is why references to them can be handed out. Artwork lookup also
 * registers the compiled-in resource before it probes for files.
 */
#include "helm/catalog/HelmRepositoryBrand.h"

#include <QFile>
#include <QHash>
#include <QSet>

// Q_INIT_RESOURCE declares a function of its own, so it has to be expanded outside any namespace;
// inside obre the link would fail.
static void initHelmRepoIconResource()
{
    Q_INIT_RESOURCE(helm_repo_icons);
}

namespace obre {

using namespace Qt::StringLiterals;

const QList<HelmRepositoryBrand> &HelmRepositoryBrand::known()
{
    static const QList<HelmRepositoryBrand> table{
        {u"bitnami"_s, u"Bitnami"_s, u"#0FA9E6"_s, u"Bitnami"_s},
        {u"grafana"_s, u"Grafana"_s, u"#F46800"_s, u"Grafana"_s},
        {u"prometheus-community"_s, u"Prometheus"_s, u"#E6522C"_s, u"Prom."_s},
        {u"ingress-nginx"_s, u"Ingress NGINX"_s, u"#009639"_s, u"NGINX"_s},
        {u"cert-manager"_s, u"Cert Manager"_s, u"#0077BB"_s, u"Cert-Mgr"_s},
        {u"argo"_s, u"Argo"_s, u"#EF7B4D"_s, u"Argo"_s},
        {u"hashicorp"_s, u"HashiCorp"_s, u"#7B42BC"_s, u"HashiCorp"_s},
        {u"istio"_s, u"Istio"_s, u"#466BB0"_s, u"Istio"_s},
        {u"datadoghq"_s, u"Datadog"_s, u"#632CA6"_s, u"Datadog"_s},
        {u"elastic"_s, u"Elastic"_s, u"#F04E98"_s, u"Elastic"_s},
        {u"rancher"_s, u"Rancher"_s, u"#0075A8"_s, u"Rancher"_s},
        {u"cilium"_s, u"Cilium"_s, u"#F97316"_s, u"Cilium"_s},
        {u"vmware-tanzu"_s, u"VMware Tanzu"_s, u"#00AC69"_s, u"Tanzu"_s},
        {u"apache"_s, u"Apache"_s, u"#D22128"_s, u"Apache"_s},
        {u"fluxcd"_s, u"Flux CD"_s, u"#5468FF"_s, u"Flux"_s},
        {u"kubernetes-dashboard"_s, u"Kubernetes"_s, u"#326CE5"_s, u"K8s"_s},
    };
    return table;
}

const HelmRepositoryBrand &HelmRepositoryBrand::fallback()
{
    static const HelmRepositoryBrand helm{u"_fallback"_s, u"Helm"_s, u"#4B5563"_s, u"Helm"_s};
    return helm;
}

const HelmRepositoryBrand &HelmRepositoryBrand::brand(const QString &repoId)
{
    // Holds row positions, not copies. They stay valid because the table never changes once built.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> byId;
        for (qsizetype i = 0; i < known().size(); ++i)
            byId.insert(known()[i].id, i);
        return byId;
    }();
    const auto it = index.constFind(repoId);
    return it == index.cend() ? fallback() : known()[*it];
}

const QSet<QString> &HelmRepositoryBrand::artworkIds()
{
    // Every known id but the dashboard's.
    static const QSet<QString> ids = [] {
        QSet<QString> out;
        for (const HelmRepositoryBrand &brand : known())
            if (brand.id != u"kubernetes-dashboard"_s)
                out.insert(brand.id);
        return out;
    }();
    return ids;
}

QString HelmRepositoryBrand::artworkPath(const QString &repoId)
{
    // Unknown ids and the dashboard's leave here, before any resource work.
    if (!artworkIds().contains(repoId))
        return {};
    // The comma expression runs the registration for its effect and yields true; as a static
    // initialiser it runs once, ahead of the first exists() below.
    static const bool bundled = (initHelmRepoIconResource(), true);
    Q_UNUSED(bundled);
    const QString file = repoId + u".svg"_s;
    for (const QString &folder : {u":/HelmRepoIcons/"_s, u":/"_s})
        if (QFile::exists(folder + file))
            return folder + file;
    return {};
}

} // namespace obre
