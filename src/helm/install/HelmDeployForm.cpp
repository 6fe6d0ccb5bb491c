/*
 * Turns what the user typed for a chart into the release name, namespace, version, values and
 * command line of a deploy. The resolved values are worked out from the raw fields on each call,
 * so the fields keep exactly what was typed. Choosing a chart through resetForChart() comes first,
 * since the version list and the fallbacks read from it.
 */
#include "helm/install/HelmDeployForm.h"

#include "core/BlankText.h"

using namespace Qt::StringLiterals;

namespace obre {

void HelmDeployForm::resetForChart(const HelmChartEntry &next)
{
    chart = next;
    selectedVersion = latestVersion();
    releaseName = chart.name;
}

QString HelmDeployForm::resolvedReleaseName() const
{
    const QString trimmed = trimSpacesAndTabs(releaseName);
    return trimmed.isEmpty() ? chart.name : trimmed;
}

QString HelmDeployForm::resolvedNamespace() const
{
    const QString trimmed = trimSpacesAndTabs(namespaceName);
    return trimmed.isEmpty() ? u"default"_s : trimmed;
}

QString HelmDeployForm::latestVersion() const { return chart.current() ? chart.current()->version : u"—"_s; }

QString HelmDeployForm::resolvedVersion() const
{
    return selectedVersion.isEmpty() ? latestVersion() : selectedVersion;
}

bool HelmDeployForm::hasCustomValues() const { return !customValues.trimmed().isEmpty(); }

std::optional<QString> HelmDeployForm::installValues() const
{
    if (!hasCustomValues())
        return std::nullopt;
    return customValues;
}

QString HelmDeployForm::installCommand() const
{
    QString line = u"helm install "_s + resolvedReleaseName() + u' ' + chart.repoId + u'/' + chart.name;
    const QString version = resolvedVersion();
    // A chart without versions adds no flag: resetForChart() stored "—" as the selection, which
    // equals latestVersion() here.
    if (version != latestVersion())
        line += u" --version "_s + version;
    const QString ns = trimSpacesAndTabs(namespaceName);
    if (!ns.isEmpty() && ns != "default"_L1)
        line += u" --namespace "_s + ns;
    return line;
}

QStringList HelmDeployForm::versionChoices() const
{
    QStringList out;
    for (const HelmChartVersion &version : chart.versions) {
        if (out.size() == maxVersions)
            break;
        out.append(version.version);
    }
    return out;
}

const HelmChartVersion *HelmDeployForm::selectedVersionEntry() const
{
    // The result points into chart.versions, so it must not be kept once the chart is replaced.
    for (const HelmChartVersion &version : chart.versions)
        if (version.version == selectedVersion)
            return &version;
    return chart.current();
}

void HelmDeployForm::applyChartDefaults(const std::optional<QString> &defaults)
{
    loadingDefaults = false;
    // An empty text counts as a failed load. The comment put in then is not blank, so
    // hasCustomValues() turns true and a second failure leaves it as it is.
    if (defaults && !defaults->isEmpty()) {
        customValues = *defaults;
        showValuesEditor = true;
    } else if (customValues.isEmpty()) {
        customValues = defaultsFailedText;
    }
}

} // namespace obre
