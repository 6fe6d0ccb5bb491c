/*
 * Converts the chart catalog between its structs and JSON, hashes those structs and holds the
 * built-in repository list. Reading and writing nest the same way: a snapshot holds charts, a
 * chart holds versions and a version holds maintainers, each level calling the next one's `toJson`
 * or `fromJson`. Reading is strict, so a malformed value at any depth makes the whole snapshot
 * read as nullopt. Optional fields keep the difference between absent and empty through JSON and
 * hashing alike. Dates go through one pair of helpers, so what is written can be read back.
 */
#include "helm/catalog/HelmCatalogModel.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QRegularExpression>

namespace obre {

namespace {

using namespace Qt::StringLiterals;

// A missing key or a null reads as absent; any other type fails the read.
bool optionalText(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    // Absent counts as success and leaves `out` untouched, so callers must pass an optional that
    // is still empty.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Here the list is required: a missing key arrives as undefined and fails. On failure `out` may
// already hold the items before the bad one, so it must then be discarded.
bool textList(const QJsonValue &value, QStringList &out)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        out.append(item.toString());
    }
    return true;
}

bool optionalTextList(const QJsonObject &object, const QString &key, std::optional<QStringList> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    // Filled apart from `out`, which therefore stays untouched on failure. An empty array gives a
    // present, empty list, not an absent one.
    QStringList list;
    if (!textList(value, list))
        return false;
    out = list;
    return true;
}

void putText(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // An absent value writes no key at all rather than a null; `optionalText` reads that back as
    // absent.
    if (value)
        object.insert(key, *value);
}

void putList(QJsonObject &object, const QString &key, const std::optional<QStringList> &value)
{
    if (value)
        object.insert(key, QJsonArray::fromStringList(*value));
}

// An absent value hashes apart from every present one.
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    // The flag is hashed along with the value, so an absent text and an empty one go in as
    // different input.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const HelmRepository &repository, size_t seed)
{
    return qHashMulti(seed, repository.id, repository.displayName, repository.url);
}

size_t qHash(const HelmMaintainer &maintainer, size_t seed)
{
    // Works from the inside out: the name's hash seeds the email's, and that one seeds the url's.
    return hashOptional(maintainer.url, hashOptional(maintainer.email, qHash(maintainer.name, seed)));
}

size_t qHash(const HelmChartVersion &v, size_t seed)
{
    // Each step takes the previous hash as its seed, so every field counts and the order of the
    // steps affects the result. A field added to the struct's equality may be left out here, but
    // one that equality ignores must not be hashed, or equal versions would get different hashes.
    size_t h = qHash(v.version, seed);
    h = hashOptional(v.appVersion, h);
    h = hashOptional(v.description, h);
    h = hashOptional(v.created, h);
    h = hashOptional(v.digest, h);
    h = qHashMulti(h, v.urls);
    // The list is hashed element by element after its flag, so no maintainers and an empty list
    // differ in their input.
    h = v.maintainers ? qHashRange(v.maintainers->cbegin(), v.maintainers->cend(), qHashMulti(h, true)) : qHashMulti(h, false);
    h = hashOptional(v.keywords, h);
    h = hashOptional(v.home, h);
    h = hashOptional(v.sources, h);
    h = hashOptional(v.deprecated, h);
    return hashOptional(v.icon, h);
}

size_t qHash(const HelmChartEntry &chart, size_t seed)
{
    // Covers every version in list order, so the cost grows with the chart's history.
    return qHashRange(chart.versions.cbegin(), chart.versions.cend(), qHashMulti(seed, chart.repoId, chart.name));
}

QString helmCacheDateText(const QDateTime &date)
{
    // Converting to UTC first makes the text end in "Z", as `helmCacheDate` demands. Qt::ISODate
    // drops milliseconds: 14:30:05.250 at +02:00 becomes 12:30:05Z, so a date with a fraction does
    // not come back equal.
    return date.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> helmCacheDate(const QJsonValue &value)
{
    // Takes whole seconds in UTC only; a fraction such as "05.250Z" or an offset such as "+02:00"
    // is refused.
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"_s);
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    // The pattern checks digits, not ranges: "2024-13-01T00:00:00Z" matches it but is refused
    // here, as there is no month 13.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QUrl HelmRepository::indexUrl() const
{
    QUrl index = url;
    QString path = index.path();
    // Adds the slash only when it is lacking: "/charts" and "/charts/" both give
    // "/charts/index.yaml", and an empty path gives "/index.yaml".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    index.setPath(path + u"index.yaml"_s);
    return index;
}

const QList<HelmRepository> &HelmRepository::builtIn()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<HelmRepository> repositories{
        {u"bitnami"_s, u"Bitnami"_s, QUrl(u"https://charts.bitnami.com/bitnami"_s)},
        {u"grafana"_s, u"Grafana"_s, QUrl(u"https://grafana.github.io/helm-charts"_s)},
        {u"prometheus-community"_s, u"Prometheus Community"_s,
         QUrl(u"https://prometheus-community.github.io/helm-charts"_s)},
        {u"ingress-nginx"_s, u"Ingress NGINX"_s, QUrl(u"https://kubernetes.github.io/ingress-nginx"_s)},
        {u"cert-manager"_s, u"Cert Manager"_s, QUrl(u"https://charts.jetstack.io"_s)},
        {u"argo"_s, u"Argo"_s, QUrl(u"https://argoproj.github.io/argo-helm"_s)},
        {u"hashicorp"_s, u"HashiCorp"_s, QUrl(u"https://helm.releases.hashicorp.com"_s)},
        {u"istio"_s, u"Istio"_s, QUrl(u"https://istio-release.storage.googleapis.com/charts"_s)},
        {u"datadoghq"_s, u"Datadog"_s, QUrl(u"https://helm.datadoghq.com"_s)},
    };
    return repositories;
}

std::optional<HelmRepository> HelmRepository::find(const QList<HelmRepository> &repositories, const QString &id)
{
    // The first match wins if an id occurs twice, and the caller gets a copy that does not depend
    // on the list.
    for (const HelmRepository &repository : repositories)
        if (repository.id == id)
            return repository;
    return std::nullopt;
}

QJsonObject HelmMaintainer::toJson() const
{
    QJsonObject object{{u"name"_s, name}};
    putText(object, u"email"_s, email);
    putText(object, u"url"_s, url);
    return object;
}

std::optional<HelmMaintainer> HelmMaintainer::fromJson(const QJsonValue &value)
{
    // toObject gives an empty object for any other type, so calling it before the isObject check
    // does no harm. Keys that are not asked for are ignored.
    const QJsonObject object = value.toObject();
    if (!value.isObject() || !object.value(u"name"_s).isString())
        return std::nullopt;
    HelmMaintainer maintainer;
    maintainer.name = object.value(u"name"_s).toString();
    if (!optionalText(object, u"email"_s, maintainer.email) || !optionalText(object, u"url"_s, maintainer.url))
        return std::nullopt;
    return maintainer;
}

QJsonObject HelmChartVersion::toJson() const
{
    // Version and urls are written even when empty, because `fromJson` requires both; the other
    // keys appear only when their field is set.
    QJsonObject object{{u"version"_s, version}, {u"urls"_s, QJsonArray::fromStringList(urls)}};
    putText(object, u"appVersion"_s, appVersion);
    putText(object, u"description"_s, description);
    if (created)
        object.insert(u"created"_s, helmCacheDateText(*created));
    putText(object, u"digest"_s, digest);
    // A present but empty list is written as an empty array, which keeps it apart from an absent
    // one.
    if (maintainers) {
        QJsonArray list;
        for (const HelmMaintainer &maintainer : *maintainers)
            list.append(maintainer.toJson());
        object.insert(u"maintainers"_s, list);
    }
    putList(object, u"keywords"_s, keywords);
    putText(object, u"home"_s, home);
    putList(object, u"sources"_s, sources);
    if (deprecated)
        object.insert(u"deprecated"_s, *deprecated);
    putText(object, u"icon"_s, icon);
    return object;
}

std::optional<HelmChartVersion> HelmChartVersion::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!value.isObject() || !object.value(u"version"_s).isString())
        return std::nullopt;
    HelmChartVersion v;
    v.version = object.value(u"version"_s).toString();
    // The key must be there and hold an array of strings, though the array may be empty.
    if (!textList(object.value(u"urls"_s), v.urls))
        return std::nullopt;
    if (!optionalText(object, u"appVersion"_s, v.appVersion) || !optionalText(object, u"description"_s, v.description)
        || !optionalText(object, u"digest"_s, v.digest) || !optionalText(object, u"home"_s, v.home)
        || !optionalText(object, u"icon"_s, v.icon) || !optionalTextList(object, u"keywords"_s, v.keywords)
        || !optionalTextList(object, u"sources"_s, v.sources))
        return std::nullopt;
    const QJsonValue created = object.value(u"created"_s);
    // Absent or null leaves the date unset, while a date that is present but malformed rejects the
    // version.
    if (!created.isUndefined() && !created.isNull()) {
        v.created = helmCacheDate(created);
        if (!v.created)
            return std::nullopt;
    }
    const QJsonValue maintainers = object.value(u"maintainers"_s);
    if (!maintainers.isUndefined() && !maintainers.isNull()) {
        if (!maintainers.isArray())
            return std::nullopt;
        QList<HelmMaintainer> list;
        for (const QJsonValue &item : maintainers.toArray()) {
            const auto maintainer = HelmMaintainer::fromJson(item);
            // One bad maintainer rejects the whole version instead of being skipped.
            if (!maintainer)
                return std::nullopt;
            list.append(*maintainer);
        }
        // Set even when the array was empty, so that it reads back as present.
        v.maintainers = list;
    }
    const QJsonValue deprecated = object.value(u"deprecated"_s);
    if (!deprecated.isUndefined() && !deprecated.isNull()) {
        // Only a JSON boolean is accepted, not 1 or "true". False is stored as a value of its own,
        // distinct from an absent key.
        if (!deprecated.isBool())
            return std::nullopt;
        v.deprecated = deprecated.toBool();
    }
    return v;
}

QJsonObject HelmChartEntry::toJson() const
{
    QJsonArray list;
    // The array follows the list's order, and reading keeps it, so the versions come back in the
    // order they had.
    for (const HelmChartVersion &version : versions)
        list.append(version.toJson());
    return {{u"repoId"_s, repoId}, {u"name"_s, name}, {u"versions"_s, list}};
}

std::optional<HelmChartEntry> HelmChartEntry::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!value.isObject() || !object.value(u"repoId"_s).isString() || !object.value(u"name"_s).isString()
        || !object.value(u"versions"_s).isArray())
        return std::nullopt;
    // The fields are filled by position, so this line depends on the order of the struct's
    // members.
    HelmChartEntry chart{object.value(u"repoId"_s).toString(), object.value(u"name"_s).toString(), {}};
    const QJsonArray versions = object.value(u"versions"_s).toArray();
    chart.versions.reserve(versions.size());
    for (const QJsonValue &item : versions) {
        const auto version = HelmChartVersion::fromJson(item);
        // A single unreadable version gives up the whole chart, so a chart never comes back with
        // part of its versions.
        if (!version)
            return std::nullopt;
        chart.versions.append(*version);
    }
    return chart;
}

QJsonObject HelmCatalogSnapshot::toJson() const
{
    QJsonArray list;
    for (const HelmChartEntry &chart : charts)
        list.append(chart.toJson());
    // `fetchedAt` is always written, to the second, because reading refuses a snapshot without it.
    return {{u"repoId"_s, repoId}, {u"fetchedAt"_s, helmCacheDateText(fetchedAt)}, {u"charts"_s, list}};
}

std::optional<HelmCatalogSnapshot> HelmCatalogSnapshot::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    // Parsed before the type check, which is harmless: a missing key gives an undefined value, for
    // which `helmCacheDate` returns nullopt.
    const auto fetchedAt = helmCacheDate(object.value(u"fetchedAt"_s));
    if (!value.isObject() || !object.value(u"repoId"_s).isString() || !fetchedAt
        || !object.value(u"charts"_s).isArray())
        return std::nullopt;
    // The date may be dereferenced here only because the check above has returned when it was
    // empty.
    HelmCatalogSnapshot snapshot{object.value(u"repoId"_s).toString(), *fetchedAt, {}};
    const QJsonArray charts = object.value(u"charts"_s).toArray();
    snapshot.charts.reserve(charts.size());
    for (const QJsonValue &item : charts) {
        const auto chart = HelmChartEntry::fromJson(item);
        // Gives up the snapshot rather than returning a catalog that silently lacks a chart.
        if (!chart)
            return std::nullopt;
        snapshot.charts.append(*chart);
    }
    return snapshot;
}

} // namespace obre
