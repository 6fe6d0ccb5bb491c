#include "kubernetes/workspace/CustomResourceValues.h"

#include "kubernetes/models/KubeList.h"
#include "kubernetes/workspace/K8sRowOrder.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace obre {

using namespace Qt::StringLiterals;

RawJSON RawJSON::fromJson(const QJsonValue &value)
{
    if (value.isObject() || value.isArray() || value.isString())
        return {value};
    return {QJsonValue(QString())};
}

QString DynamicResource::id() const
{
    if (metadata && metadata->uid)
        return *metadata->uid;
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<DynamicResource> DynamicResource::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DynamicResource resource;
    const QJsonValue metadata = object.value("metadata"_L1);
    if (!metadata.isUndefined() && !metadata.isNull()) {
        if (!metadata.isObject())
            return std::nullopt;
        auto decoded = kube::decodeObject<kube::ObjectMeta>(QJsonDocument(metadata.toObject()).toJson(QJsonDocument::Compact));
        if (!decoded)
            return std::nullopt;
        resource.metadata = std::move(*decoded);
    }
    // A null spec or status is no spec or status.
    if (const QJsonValue spec = object.value("spec"_L1); !spec.isUndefined() && !spec.isNull())
        resource.spec = RawJSON::fromJson(spec);
    if (const QJsonValue status = object.value("status"_L1); !status.isUndefined() && !status.isNull())
        resource.status = RawJSON::fromJson(status);
    return resource;
}

CRDGroupPresentation CRDGroupPresentation::of(const QString &group)
{
    struct Row {
        const char16_t *group;
        const char16_t *name;
        const char16_t *symbol;
        QRgb color;
    };
    static const QHash<QString, CRDGroupPresentation> table = [] {
        static constexpr Row rows[] = {
            {u"argoproj.io", u"ArgoCD", u"arrow.triangle.2.circlepath.circle.fill", 0xF97316},
            {u"networking.istio.io", u"Istio", u"network", 0x46C2CB},
            {u"cert-manager.io", u"cert-manager", u"lock.shield.fill", 0xA855F7},
            {u"monitoring.coreos.com", u"Prometheus", u"chart.line.uptrend.xyaxis", 0xE05252},
            {u"kubeflow.org", u"Kubeflow", u"cpu", 0x0EA5E9},
            {u"serving.kserve.io", u"KServe", u"server.rack", 0x7C3AED},
            {u"gateway.networking.k8s.io", u"Gateway API", u"network.badge.shield.half.filled", 0x06B6D4},
            {u"fluxcd.io", u"Flux", u"arrow.down.circle.fill", 0x0369A1},
            {u"kustomize.toolkit.fluxcd.io", u"Flux Kustomize", u"folder.badge.gearshape", 0x0369A1},
            {u"source.toolkit.fluxcd.io", u"Flux Source", u"archivebox.fill", 0x0369A1},
            {u"helm.toolkit.fluxcd.io", u"Flux Helm", u"helm", 0x0369A1},
            {u"velero.io", u"Velero", u"externaldrive.badge.checkmark", 0x10B981},
            {u"longhorn.io", u"Longhorn", u"internaldrive.fill", 0xF59E0B},
        };
        QHash<QString, CRDGroupPresentation> made;
        for (const Row &row : rows)
            made.insert(QString::fromUtf16(row.group),
                        {QString::fromUtf16(row.name), QString::fromUtf16(row.symbol), QColor::fromRgb(row.color)});
        return made;
    }();
    const auto found = table.constFind(group);
    if (found != table.cend())
        return *found;
    return {group, u"puzzlepiece.extension"_s, QColor::fromRgb(0x6B7280)};
}

QString crdName(const kube::CustomResourceDefinition &crd)
{
    return kube::nameOrEmpty(crd.metadata);
}

bool crdIsNamespaced(const kube::CustomResourceDefinition &crd)
{
    return crd.spec && crd.spec->scope == u"Namespaced"_s;
}

QString crdResourcePath(const kube::CustomResourceDefinition &crd, const std::optional<QString> &namespaceName,
                        const std::optional<QString> &name)
{
    const QList<kube::CRDVersion> versions =
        crd.spec ? crd.spec->versions.value_or(QList<kube::CRDVersion>{}) : QList<kube::CRDVersion>{};
    std::optional<QString> version;
    const auto served = std::ranges::find_if(versions, [](const kube::CRDVersion &v) { return v.served.value_or(false); });
    if (served != versions.end())
        version = served->name;
    if (!version && !versions.isEmpty())
        version = versions.first().name;
    std::optional<QString> plural = crd.spec && crd.spec->names ? crd.spec->names->plural : std::nullopt;
    if (!plural)
        plural = crdName(crd).section(u'.', 0, 0);
    const QString group = crd.spec ? crd.spec->group.value_or(QString()) : QString();
    QString path = group.isEmpty() ? u"/api/"_s : u"/apis/"_s + group + u'/';
    path += version.value_or(u"v1"_s);
    if (crdIsNamespaced(crd) && namespaceName && !namespaceName->isEmpty() && *namespaceName != u"all")
        path += u"/namespaces/"_s + *namespaceName;
    path += u'/' + *plural;
    if (name)
        path += u'/' + *name;
    return path;
}

QString crdTitle(const kube::CustomResourceDefinition &crd)
{
    if (crd.spec && crd.spec->names && crd.spec->names->kind)
        return *crd.spec->names->kind;
    return crdName(crd);
}

QList<CRDGroup> filterCRDGroups(const QList<CRDGroup> &groups, const QString &text)
{
    if (text.isEmpty())
        return groups;
    QList<CRDGroup> kept;
    for (const CRDGroup &group : groups) {
        if (group.id.contains(text, Qt::CaseInsensitive)) {
            kept.append(group);
            continue;
        }
        CRDGroup narrowed{group.id, {}};
        for (const kube::CustomResourceDefinition &crd : group.crds)
            if (crdName(crd).contains(text, Qt::CaseInsensitive))
                narrowed.crds.append(crd);
        if (!narrowed.crds.isEmpty())
            kept.append(std::move(narrowed));
    }
    return kept;
}

QList<DynamicResource> filterInstances(const QList<DynamicResource> &resources, const QString &text)
{
    if (text.isEmpty())
        return resources;
    QList<DynamicResource> kept;
    for (const DynamicResource &resource : resources)
        if (kube::nameOrEmpty(resource.metadata).contains(text, Qt::CaseInsensitive)
            || kube::namespaceOrDefault(resource.metadata).contains(text, Qt::CaseInsensitive))
            kept.append(resource);
    return kept;
}

QList<CRDGroup> groupCRDs(QList<kube::CustomResourceDefinition> crds)
{
    const auto byName = [](const kube::CustomResourceDefinition &a, const kube::CustomResourceDefinition &b) {
        return k8sCodePointCompare(crdName(a), crdName(b)) < 0;
    };
    std::ranges::stable_sort(crds, byName);
    const auto byCodePoint = [](const QString &a, const QString &b) { return k8sCodePointCompare(a, b) < 0; };
    std::map<QString, QList<kube::CustomResourceDefinition>, decltype(byCodePoint)> grouped(byCodePoint);
    for (const kube::CustomResourceDefinition &crd : crds) {
        const std::optional<QString> group = crd.spec ? crd.spec->group : std::nullopt;
        grouped[group.value_or(u"unknown"_s)].append(crd);
    }
    QList<CRDGroup> groups;
    for (auto &[id, list] : grouped)
        groups.append({id, std::move(list)});
    return groups;
}

} // namespace obre
