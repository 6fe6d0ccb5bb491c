/*
 * Copies the catalog service's result once a load has ended and derives the table's list from that
 * copy. startLoad() stamps each load with a new generation, load() waits for the service and takes
 * over charts and states, and applyFilters() filters, sorts and signals. Writing the search,
 * repository or sort field signals nothing, so the writer has to call applyFilters() or
 * resortFiltered() afterwards. Filtering leaves the full list untouched, so a filter can be
 * widened without a new load.
 */
#include "helm/catalog/HelmCatalogViewModel.h"

#include "helm/HelmText.h"
#include "helm/catalog/HelmRepositoryBrand.h"

#include <QPointer>

#include <algorithm>

namespace obre {

namespace {

using namespace Qt::StringLiterals;



// The repository is matched by its id, not by the display name the table shows. Description and
// keywords come from the current version alone, so words found only in older versions do not
// match.
bool matches(const HelmChartEntry &chart, const QString &query)
{
    const auto has = [&](const QString &text) { return text.contains(query, Qt::CaseInsensitive); };
    if (has(chart.name))
        return true;
    const HelmChartVersion *current = chart.current();
    if (current && current->description && has(*current->description))
        return true;
    if (has(chart.repoId))
        return true;
    if (current && current->keywords)
        return std::any_of(current->keywords->cbegin(), current->keywords->cend(), has);
    return false;
}

// Gives the same text as HelmChartTableModel::cellText() for the matching column, so rows sort by
// what is visible; the two have to change together.
QString sortKey(const HelmChartEntry &chart, HelmChartSortField field)
{
    const HelmChartVersion *current = chart.current();
    // U+2014 lies above the ASCII letters and digits, so charts without an app version come last
    // in ascending order. A missing description is an empty key and comes first.
    const QString dash = QString(QChar(0x2014));
    switch (field) {
    case HelmChartSortField::name:
        return chart.name;
    case HelmChartSortField::description:
        return current ? current->description.value_or(QString()) : QString();
    case HelmChartSortField::repository:
        return HelmRepositoryBrand::brand(chart.repoId).displayName;
    case HelmChartSortField::version:
        return current ? current->version : dash;
    case HelmChartSortField::appVersion:
        return current ? current->appVersion.value_or(dash) : dash;
    }
    return {};
}

// Letters without regard to case, runs of digits by their value ("1.9.0" before "1.10.0").
int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i, sj = j; // leading zeros do not count
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            // With leading zeros skipped, the longer run is the larger number (9 against 10 is
            // length 1 against 2), so runs of any length compare without a conversion that could
            // overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int order = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj)))
                return order < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t x = a[i].toCaseFolded().unicode();
        const char32_t y = b[j].toCaseFolded().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

HelmCatalogViewModel::HelmCatalogViewModel(HelmCatalogService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

void HelmCatalogViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void HelmCatalogViewModel::loadIfNeeded()
{
    if (m_loading || !m_allCharts.isEmpty())
        return;
    startLoad();
}

void HelmCatalogViewModel::refresh()
{
    startLoad();
}

void HelmCatalogViewModel::startLoad()
{
    // Set before load() is called: a QCoro task runs at once up to its first suspension, so a load
    // that never suspends has already cleared the flag when the call returns.
    setLoading(true);
    QCoro::connect(load(++m_generation), this, [] {});
}

QCoro::Task<> HelmCatalogViewModel::load(quint64 generation)
{
    const QPointer<HelmCatalogViewModel> self(this);
    co_await m_service.loadAllRepositories();
    // A refresh() during load 1 raises the generation to 2. Both loads wait for the same service
    // run; load 1 then finds 1 != 2 and leaves, and load 2 publishes.
    if (!self || generation != m_generation)
        co_return; // dropped by a newer load, which sets isLoading itself
    m_allCharts = m_service.allCharts();
    m_repoStates = m_service.repoStates();
    applyFilters();
    setLoading(false);
}

void HelmCatalogViewModel::applyFilters()
{
    const QString query = helmtext::trimmedBlanks(currentSearch);
    QList<HelmChartEntry> list;
    if (query.isEmpty() && currentRepoId == allRepositories) {
        list = m_allCharts;
    } else {
        for (const HelmChartEntry &chart : std::as_const(m_allCharts))
            if ((currentRepoId == allRepositories || chart.repoId == currentRepoId)
                && (query.isEmpty() || matches(chart, query)))
                list.append(chart);
    }
    sortCharts(list, currentSort);
    m_filteredCharts = list;
    emit filteredChartsChanged();
}

void HelmCatalogViewModel::resortFiltered()
{
    // Charts with equal keys keep the order shown before, whereas applyFilters() starts again from
    // the full list's order.
    sortCharts(m_filteredCharts, currentSort);
    emit filteredChartsChanged();
}

void HelmCatalogViewModel::sortCharts(QList<HelmChartEntry> &charts, const HelmChartSortState &sort)
{
    // Keys once per chart, not once per comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(charts.size());
    for (qsizetype i = 0; i < charts.size(); ++i)
        keys.append({sortKey(charts[i], sort.field), i});
    const bool ascending = sort.direction == HelmSortDirection::ascending;
    // Descending flips the test instead of reversing the result, so equal keys keep their order in
    // both directions.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        const int order = naturalCompare(a.first, b.first);
        return ascending ? order < 0 : order > 0;
    });
    QList<HelmChartEntry> sorted;
    sorted.reserve(charts.size());
    // Non-const indexing has detached the list by now, so the entries are moved out of its own
    // copy and m_allCharts, which may have shared the data, stays whole.
    for (const auto &key : std::as_const(keys))
        sorted.append(std::move(charts[key.second]));
    charts = std::move(sorted);
}

} // namespace obre

#include "moc_HelmCatalogViewModel.cpp"
