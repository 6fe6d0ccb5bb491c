// A chart repository's index.yaml as a repository (or whoever sits between) serves it.
#include "FuzzTarget.h"
#include "helm/catalog/HelmIndexParser.h"

#include <QJsonObject>

namespace obre::fuzz::helm_index {

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString repo = QStringLiteral("bitnami");
    const QList<HelmChartEntry> charts = HelmIndexParser::parse(text, repo);
    for (qsizetype i = 0; i < charts.size(); ++i) {
        const HelmChartEntry &chart = charts[i];
        if (chart.repoId != repo)
            return QStringLiteral("the chart %1 of repository %2").arg(chart.name, chart.repoId);
        // A chart's name is a key alone on its line: no blank around it, no colon, no control.
        const bool control = std::ranges::any_of(chart.name, [](QChar c) { return c.category() == QChar::Other_Control; });
        if (chart.name.isEmpty() || chart.name.trimmed() != chart.name || chart.name.contains(u':') || control)
            return QStringLiteral("a chart named \"%1\"").arg(chart.name);
        if (i > 0 && !(charts[i - 1].name < chart.name))
            return QStringLiteral("the charts are not in order of their names at \"%1\"").arg(chart.name);
        if (chart.versions.isEmpty())
            return QStringLiteral("the chart %1 without a version").arg(chart.name);
        for (const HelmChartVersion &version : chart.versions)
            if (version.version.isEmpty())
                return QStringLiteral("a version of %1 without its number").arg(chart.name);
        // The catalog keeps what it read in its cache, where dates keep whole seconds.
        HelmChartEntry kept = chart;
        for (HelmChartVersion &version : kept.versions)
            if (version.created)
                version.created = version.created->addMSecs(-version.created->time().msec());
        const auto cached = HelmChartEntry::fromJson(chart.toJson());
        if (!cached || !(*cached == kept))
            return QStringLiteral("the chart %1 reads back from the cache as another").arg(chart.name);
    }
    return {};
}

} // namespace obre::fuzz::helm_index

OBRE_FUZZ_TARGET(helm_index)
