#pragma once

#include "helm/catalog/HelmCatalogService.h"

#include <QObject>

namespace obre {

enum class HelmChartSortField { name, description, repository, version, appVersion };
enum class HelmSortDirection { ascending, descending };

struct HelmChartSortState {
    HelmChartSortField field = HelmChartSortField::name;
    HelmSortDirection direction = HelmSortDirection::ascending;
    bool operator==(const HelmChartSortState &) const = default;
};

// The model behind the chart catalog table: every chart the catalog service delivered, and
// the list the table shows after the repository filter, the search and the sort chosen in
// its header. One per catalog table. UI thread.
class HelmCatalogViewModel : public QObject {
    Q_OBJECT
public:
    static inline const QString allRepositories = QStringLiteral("all");

    explicit HelmCatalogViewModel(HelmCatalogService &service, QObject *parent = nullptr);

    const QList<HelmChartEntry> &allCharts() const { return m_allCharts; }
    const QList<HelmChartEntry> &filteredCharts() const { return m_filteredCharts; }
    const QHash<QString, HelmRepoLoadState> &repoStates() const { return m_repoStates; }
    bool isLoading() const { return m_loading; }

    // Written by the table before it asks for a new list.
    QString currentSearch;
    QString currentRepoId = allRepositories;
    HelmChartSortState currentSort;

    // Starts a load unless one runs or charts are loaded already.
    void loadIfNeeded();
    // Drops the running load's result and starts a new one (the service's cache still serves).
    void refresh();
    // Recomputes filteredCharts() from the full list, the filter, the search and the sort.
    void applyFilters();
    // The table's re-sort of the shown list when only the order changes.
    void resortFiltered();
    // Stable; keys compared without case, runs of digits by value (1.9.0 before 1.10.0).
    static void sortCharts(QList<HelmChartEntry> &charts, const HelmChartSortState &sort);

signals:
    void filteredChartsChanged();
    void isLoadingChanged();

private:
    void startLoad();
    QCoro::Task<> load(quint64 generation);
    void setLoading(bool loading);

    HelmCatalogService &m_service;
    QList<HelmChartEntry> m_allCharts;
    QList<HelmChartEntry> m_filteredCharts;
    QHash<QString, HelmRepoLoadState> m_repoStates;
    bool m_loading = false;
    quint64 m_generation = 0; // a load whose generation is not the latest publishes nothing
};

} // namespace obre
