#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace obre {

// One chart repository. The catalog loads the built-in ones and no others.
struct HelmRepository {
    QString id; // short name; also the repoId of its charts and the name of its cache file
    QString displayName;
    QUrl url; // the index lies at this address with "index.yaml" appended

    QUrl indexUrl() const;
    // The nine built-in repositories, in the order every consumer walks them.
    static const QList<HelmRepository> &builtIn();
    // The repository of `repositories` with this id.
    static std::optional<HelmRepository> find(const QList<HelmRepository> &repositories, const QString &id);
    bool operator==(const HelmRepository &) const = default;
};

struct HelmMaintainer {
    QString name; // empty when the item began with its e-mail or address
    std::optional<QString> email;
    std::optional<QString> url;

    QJsonObject toJson() const;
    static std::optional<HelmMaintainer> fromJson(const QJsonValue &value);
    bool operator==(const HelmMaintainer &) const = default;
};

// One published version of a chart, as its repository's index lists it.
struct HelmChartVersion {
    QString version; // never empty
    std::optional<QString> appVersion;
    std::optional<QString> description;
    std::optional<QDateTime> created;
    std::optional<QString> digest;
    QStringList urls;
    std::optional<QList<HelmMaintainer>> maintainers; // absent rather than empty
    std::optional<QStringList> keywords;
    std::optional<QString> home;
    std::optional<QStringList> sources;
    std::optional<bool> deprecated;
    std::optional<QString> icon;

    QString id() const { return version; }
    QJsonObject toJson() const;
    static std::optional<HelmChartVersion> fromJson(const QJsonValue &value);
    bool operator==(const HelmChartVersion &) const = default;
};

// One chart of one repository with all its versions; the first version is the current one.
struct HelmChartEntry {
    QString repoId;
    QString name;
    QList<HelmChartVersion> versions; // in the order of the index

    // repoId + "/" + name: charts of one name in two repositories are distinct.
    QString id() const { return repoId + QLatin1Char('/') + name; }
    const HelmChartVersion *current() const { return versions.isEmpty() ? nullptr : &versions.first(); }
    QJsonObject toJson() const;
    static std::optional<HelmChartEntry> fromJson(const QJsonValue &value);
    bool operator==(const HelmChartEntry &) const = default;
};

// The cached charts of one repository.
struct HelmCatalogSnapshot {
    QString repoId;
    QDateTime fetchedAt;
    QList<HelmChartEntry> charts;

    QJsonObject toJson() const;
    // Nothing when a required key is missing or a value has the wrong type.
    static std::optional<HelmCatalogSnapshot> fromJson(const QJsonValue &value);
};

// Hashes over every field, as equality compares them.
size_t qHash(const HelmRepository &repository, size_t seed = 0);
size_t qHash(const HelmMaintainer &maintainer, size_t seed = 0);
size_t qHash(const HelmChartVersion &version, size_t seed = 0);
size_t qHash(const HelmChartEntry &chart, size_t seed = 0);

// ISO 8601 in UTC with "Z" and no fractional seconds, the form of every date the Helm caches
// write; reading accepts that form only.
QString helmCacheDateText(const QDateTime &date);
std::optional<QDateTime> helmCacheDate(const QJsonValue &value);

} // namespace obre
