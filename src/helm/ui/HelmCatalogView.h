#pragma once

#include "helm/catalog/HelmCatalogViewModel.h"
#include "helm/ui/HelmLayoutProbes.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace obre {

class HelmChartTableModel;
class HelmChartTableView;
class HelmIconCache;
class K8sColumnLayout;
class K8sPerfMonitor;

// The chart catalog of a cluster workspace: a toolbar (search, repository, count, refresh)
// over the "helmcatalog" table of the charts the catalog view model loaded, filtered and
// sorted, or the loading or error view while there are none. A click on a chart asks for it
// in the inspector; a click on the chart shown there clears it.
class HelmCatalogView : public QWidget {
    Q_OBJECT
public:
    HelmCatalogView(HelmCatalogService &catalog, K8sColumnLayout &layout, HelmIconCache &icons,
                    K8sPerfMonitor *monitor = nullptr, QWidget *parent = nullptr);

    HelmCatalogViewModel &viewModel() { return m_vm; }
    HelmChartTableView *table() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *repositoryPicker() const { return m_repos; }
    const HelmChartSortState &sortState() const { return m_sort; }
    // The chart the inspector shows ("" for none); its row is highlighted.
    void setSelectedChartId(const QString &id);
    const QString &selectedChartId() const { return m_selectedId; }
    // The row's click: the chart into the inspector, or out of it when it is there already.
    void selectChart(const QString &chartId);
    // The toolbar's count, "12 of 340"; empty before any chart arrived.
    QString countText() const;
    // Where helm is, asked each time the page is shown; without helm a line under the
    // toolbar says so (the catalog itself loads without it, installing needs it).
    void setHelmLookup(std::function<std::optional<QString>()> lookup);
    QLabel *helmMissingNotice() const { return m_helmMissing; }

signals:
    void chartSelected(const obre::HelmChartEntry &chart);
    void inspectorCleared();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *toolbar();
    void clearInspectorSelection();
    void applyFilters();
    void followLayoutSort();
    void refreshBody();
    void placeNoMatch();
    // The widths the layout probes watch: the root's, the table column's and the header row's.
    void probeWidths();

    HelmCatalogViewModel m_vm;
    K8sColumnLayout &m_layout;
    K8sPerfMonitor *m_perf;
    HelmLayoutProbes m_probes;
    HelmChartTableModel *m_model;
    HelmChartTableView *m_table;
    HelmChartSortState m_sort;
    bool m_syncingSort = false;
    QString m_selectedId;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QComboBox *m_repos = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_body;
    QLabel *m_noMatch;
    QLabel *m_helmMissing;
    std::function<std::optional<QString>()> m_helmLookup;
};

} // namespace obre
