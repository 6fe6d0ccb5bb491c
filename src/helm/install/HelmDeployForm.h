#pragma once

#include "helm/catalog/HelmCatalogModel.h"

#include <optional>

namespace obre {

// The chart inspector's deploy form: what the user typed and what it resolves to.
struct HelmDeployForm {
    static constexpr int maxVersions = 30;
    static inline const QString defaultsFailedText =
        QStringLiteral("# Could not fetch chart defaults — enter overrides here.\n");

    HelmChartEntry chart;
    QString releaseName;
    QString namespaceName = QStringLiteral("default");
    QString selectedVersion;
    QString customValues;
    bool showValuesEditor = false;
    bool loadingDefaults = false;

    // Another chart: its current version selected and its name as release name; the
    // namespace and the custom values stay.
    void resetForChart(const HelmChartEntry &next);

    // Trimmed of spaces and tabs; the chart's name when that leaves nothing.
    QString resolvedReleaseName() const;
    // Trimmed of spaces and tabs; "default" when that leaves nothing.
    QString resolvedNamespace() const;
    // The selection, else the current version, else "—".
    QString resolvedVersion() const;
    bool hasCustomValues() const;
    // The values the install gets: the text as typed, or none when it is blank.
    std::optional<QString> installValues() const;
    // "helm install web bitnami/nginx --version 15.0.0 --namespace apps": a hint for a terminal.
    QString installCommand() const;
    // The current version's string, "—" without versions.
    QString latestVersion() const;
    // The first 30 versions, in the index's order.
    QStringList versionChoices() const;
    // The version whose source and maintainers are shown: the selected one, else the current.
    const HelmChartVersion *selectedVersionEntry() const;
    // The outcome of a load of the chart's defaults: a text replaces the values and opens the
    // editor; nothing fills an empty editor with a comment and keeps typed text.
    void applyChartDefaults(const std::optional<QString> &defaults);
};

} // namespace obre
