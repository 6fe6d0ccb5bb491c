#include "helm/ui/HelmCatalogView.h"

#include "helm/catalog/HelmChartSortToggle.h"
#include "helm/catalog/HelmChartTableModel.h"
#include "helm/catalog/HelmRepositoryBrand.h"
#include "helm/ui/HelmPanelParts.h"
#include "helm/ui/HelmRepoBrandIcon.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/workspace/K8sPerfMonitor.h"
#include "helm/ui/HelmChartTableView.h"
#include "kubernetes/ui/workspace/K8sTableHeader.h"
#include "platform/ui/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

using namespace helmParts::palette;


struct SortColumn {
    const char *id;
    HelmChartSortField field;
    const char *title;
};
constexpr SortColumn sortColumns[] = {
    {"name", HelmChartSortField::name, "NAME"},
    {"description", HelmChartSortField::description, "DESCRIPTION"},
    {"repository", HelmChartSortField::repository, "REPOSITORY"},
    {"version", HelmChartSortField::version, "VERSION"},
    {"appVersion", HelmChartSortField::appVersion, "APP VER"},
};

const SortColumn *sortColumn(const QString &id)
{
    for (const SortColumn &column : sortColumns)
        if (id == QLatin1StringView(column.id))
            return &column;
    return nullptr;
}

QWidget *centredState(const QList<QWidget *> &items, int spacing)
{
    auto *page = new QWidget;
    page->setObjectName(u"HelmCatalogState"_s);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(u"#HelmCatalogState { background: #252525; }"_s);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget *item : items)
        column->addWidget(item, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

} // namespace

HelmCatalogView::HelmCatalogView(HelmCatalogService &catalog, K8sColumnLayout &layout, HelmIconCache &icons,
                                 K8sPerfMonitor *monitor, QWidget *parent)
    : QWidget(parent)
    , m_vm(catalog)
    , m_layout(layout)
    , m_perf(monitor)
    , m_model(new HelmChartTableModel(
          [&layout] {
              QList<QString> ids;
              for (const K8sColumn &column : layout.defaults())
                  ids.append(column.id);
              return ids;
          }(),
          this))
    , m_table(new HelmChartTableView(m_model, layout, icons))
    , m_body(new QStackedWidget(m_table->viewport()))
    , m_noMatch(new QLabel(m_table->viewport()))
    , m_helmMissing(new QLabel)
{
    setObjectName(u"HelmCatalogView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar());
    m_helmMissing->setObjectName(u"HelmMissingNotice"_s);
    m_helmMissing->setText(u"helm is not installed \u2014 install helm and make sure it is on PATH"_s);
    m_helmMissing->setFont(helmParts::font(10.5, QFont::Medium));
    m_helmMissing->setStyleSheet(u"color: #F97316; background: %1; padding: 5px 10px;"_s.arg(
        helmParts::rgba(accent, 0.10)));
    m_helmMissing->setWordWrap(true);
    m_helmMissing->hide();
    column->addWidget(m_helmMissing);

    // Loading and error stand over the rows, under the column titles.
    auto *spin = helmParts::spinner(16);
    m_body->addWidget(centredState({spin, helmParts::text(u"Loading Helm repositories…"_s, 11, muted)}, 12));
    auto *retry = new QToolButton;
    retry->setObjectName(u"HelmCatalogRetry"_s);
    retry->setText(u"Refresh"_s);
    retry->setFont(helmParts::font(11, QFont::Medium));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(u"QToolButton { color: #F97316; background: transparent; border: none; margin-top: 4px; }"_s);
    connect(retry, &QToolButton::clicked, &m_vm, &HelmCatalogViewModel::refresh);
    m_body->addWidget(centredState({helmParts::symbol(u"exclamationmark.triangle"_s, 22, muted),
                                    helmParts::text(u"Could not load Helm catalog"_s, 12, primary, QFont::Medium),
                                    helmParts::text(u"Check your internet connection and try refreshing."_s, 10, muted),
                                    retry},
                                   10));
    column->addWidget(m_table, 1);
    m_table->viewport()->installEventFilter(this);

    m_noMatch->setObjectName(u"HelmNoMatch"_s);
    m_noMatch->setFont(helmParts::font(11));
    m_noMatch->setStyleSheet(u"color: #6E6E6E; background: transparent;"_s);
    m_noMatch->setAlignment(Qt::AlignHCenter);
    m_noMatch->hide();

    // The sort is the layout's: its column and direction. A new table starts in name order,
    // whatever order a table shown before left behind, so a first click on NAME turns it round.
    if (m_layout.sortColumnId() != u"name"_s || !m_layout.sortAscending())
        m_layout.toggleSort(u"name"_s);
    m_sort = {};
    m_vm.currentSort = m_sort;
    connect(&m_layout, &K8sColumnLayout::sortChanged, this, [this](const QString &key) {
        if (key == m_layout.key())
            followLayoutSort();
    });
    m_table->header()->viewport()->installEventFilter(this);
    m_table->header()->setMouseTracking(true);

    connect(m_table, &HelmChartTableView::chartClicked, this, &HelmCatalogView::selectChart);
    connect(&m_vm, &HelmCatalogViewModel::filteredChartsChanged, this, &HelmCatalogView::refreshBody);
    connect(&m_vm, &HelmCatalogViewModel::isLoadingChanged, this, &HelmCatalogView::refreshBody);
    // Every pass counts, also one that leaves the width where it was.
    connect(m_table, &HelmChartTableView::flexPassed, this, [this] {
        if (m_perf)
            m_perf->countColumnLayoutPass(m_layout);
    });
    refreshBody();
}

QWidget *HelmCatalogView::toolbar()
{
    QColor hairline = ruleColor;
    hairline.setAlphaF(0.5);
    auto *bar = new helmParts::RuledBox(panelBg, hairline);
    bar->setFixedHeight(26);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);

    auto *searchBox = new QWidget;
    searchBox->setObjectName(u"HelmSearchBox"_s);
    searchBox->setAttribute(Qt::WA_StyledBackground);
    searchBox->setStyleSheet(u"#HelmSearchBox { background: rgba(255,255,255,0.05); border-radius: 5px; }"_s);
    searchBox->setMaximumWidth(220);
    auto *search = new QHBoxLayout(searchBox);
    search->setContentsMargins(8, 5, 8, 5);
    search->setSpacing(5);
    search->addWidget(helmParts::symbol(u"magnifyingglass"_s, 10, muted));
    m_search = new QLineEdit;
    m_search->setObjectName(u"HelmCatalogSearch"_s);
    m_search->setPlaceholderText(u"Search charts…"_s);
    m_search->setFrame(false);
    m_search->setFont(helmParts::font(11));
    m_search->setStyleSheet(u"QLineEdit { color: #E8E8E8; background: transparent; border: none; }"_s);
    search->addWidget(m_search, 1);
    m_clearSearch = new QToolButton;
    m_clearSearch->setIcon(Symbols::icon(u"xmark.circle.fill"_s, muted));
    m_clearSearch->setIconSize(QSize(12, 12));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_s);
    m_clearSearch->hide();
    connect(m_clearSearch, &QToolButton::clicked, m_search, [this] { m_search->setText(QString()); });
    search->addWidget(m_clearSearch);
    row->addWidget(searchBox, 1);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        applyFilters();
    });

    m_repos = new QComboBox;
    m_repos->setObjectName(u"HelmRepositoryPicker"_s);
    m_repos->setFont(helmParts::font(11));
    m_repos->setMaximumWidth(148);
    m_repos->setIconSize(QSize(14, 14)); // each repository's 14-point brand icon
    m_repos->addItem(u"All repos"_s, HelmCatalogViewModel::allRepositories);
    m_repos->insertSeparator(1);
    for (const HelmRepository &repository : HelmRepository::builtIn()) {
        const HelmRepositoryBrand &brand = HelmRepositoryBrand::brand(repository.id);
        m_repos->addItem(QIcon(helmRepoBrandIcon(repository.id, 14, devicePixelRatioF())), brand.displayName,
                         repository.id);
    }
    m_repos->setStyleSheet(u"QComboBox { color: #E8E8E8; background: transparent; border: none; }"_s);
    connect(m_repos, &QComboBox::currentIndexChanged, this, &HelmCatalogView::applyFilters);
    row->addWidget(m_repos);
    row->addStretch(1);

    m_count = helmParts::text(QString(), 10, muted);
    m_count->setObjectName(u"HelmCatalogCount"_s);
    row->addWidget(m_count);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(u"HelmCatalogRefresh"_s);
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(13, 13));
    m_refresh->setToolTip(u"Refresh all repositories"_s);
    m_refresh->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_s);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        clearInspectorSelection();
        m_vm.refresh();
    });
    row->addWidget(m_refresh);
    return bar;
}

void HelmCatalogView::setHelmLookup(std::function<std::optional<QString>()> lookup)
{
    m_helmLookup = std::move(lookup);
    m_helmMissing->setVisible(m_helmLookup && !m_helmLookup());
}

void HelmCatalogView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_helmLookup)
        m_helmMissing->setVisible(!m_helmLookup());
    m_vm.loadIfNeeded();
    refreshBody();
    probeWidths();
}

void HelmCatalogView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible())
        probeWidths();
}

void HelmCatalogView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_probes.forgetWidths();
}

void HelmCatalogView::probeWidths()
{
    m_probes.rootWidth(width());
    m_probes.width(u"table"_s, width());
    m_probes.width(u"header"_s, m_table->header()->width());
    m_probes.scheduleWindowReport(this, u"root"_s);
}

bool HelmCatalogView::eventFilter(QObject *watched, QEvent *event)
{
    // The header's tooltips say what a click on a title does.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) {
        m_body->setGeometry(m_table->viewport()->rect());
        placeNoMatch();
    }
    if (watched == m_table->header()->viewport() && event->type() == QEvent::Resize && isVisible())
        m_probes.width(u"header"_s, m_table->header()->width());
    if (watched == m_table->header()->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int logical = m_table->header()->logicalIndexAt(help->pos());
        const QList<K8sColumn> &defaults = m_layout.defaults();
        const SortColumn *sorted = logical >= 0 && logical < defaults.size() ? sortColumn(defaults[logical].id) : nullptr;
        if (sorted)
            QToolTip::showText(help->globalPos(),
                               helmSort::helpText(QString::fromLatin1(sorted->title), sorted->field, m_sort),
                               m_table->header());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HelmCatalogView::followLayoutSort()
{
    if (m_syncingSort)
        return;
    const SortColumn *sorted = sortColumn(m_layout.sortColumnId().value_or(QString()));
    if (!sorted)
        return;
    const HelmChartSortState current{sorted->field, m_layout.sortAscending() ? HelmSortDirection::ascending
                                                                             : HelmSortDirection::descending};
    // Ascending, descending, then back to name ascending: the layout only flips a column's
    // direction, so the click that flips a descending column back is the reset, also in the
    // layout. Read from the layout every time, views sharing the layout keep its order.
    const bool reset = current != HelmChartSortState{} && current.field == m_sort.field
                       && current.direction != m_sort.direction
                       && helmSort::toggled(m_sort, current.field) == HelmChartSortState{};
    m_sort = reset ? HelmChartSortState{} : current;
    if (reset) {
        m_syncingSort = true;
        m_layout.toggleSort(u"name"_s);
        m_syncingSort = false;
    }
    m_vm.currentSort = m_sort;
    m_vm.resortFiltered();
}

void HelmCatalogView::applyFilters()
{
    m_vm.currentSearch = m_search->text();
    m_vm.currentRepoId = m_repos->currentData().toString();
    m_vm.applyFilters();
}

void HelmCatalogView::refreshBody()
{
    const bool empty = m_vm.allCharts().isEmpty();
    m_body->setVisible(empty);
    m_body->setCurrentIndex(m_vm.isLoading() ? 0 : 1);
    m_model->setCharts(m_vm.filteredCharts());
    m_model->setSelectedId(m_selectedId);
    m_count->setText(countText());
    m_count->setVisible(!empty);
    m_refresh->setEnabled(!m_vm.isLoading());
    m_refresh->setIcon(Symbols::icon(u"arrow.clockwise"_s, m_vm.isLoading() ? accent : secondary));
    const bool noMatch = !empty && m_vm.filteredCharts().isEmpty() && !m_search->text().isEmpty();
    m_noMatch->setVisible(noMatch);
    if (noMatch) {
        m_noMatch->setText(u"No charts match \""_s + m_search->text() + u'"');
        placeNoMatch();
    }
    // After every update of the table, a survey of the window as the update leaves it.
    m_probes.scheduleWindowReport(this, u"root"_s);
}

// Centred across the list as wide as it is now, 40 below its top.
void HelmCatalogView::placeNoMatch()
{
    m_noMatch->setGeometry(0, 40, m_table->viewport()->width(), m_noMatch->sizeHint().height());
}

QString HelmCatalogView::countText() const
{
    if (m_vm.allCharts().isEmpty())
        return {};
    return u"%1 of %2"_s.arg(m_vm.filteredCharts().size()).arg(m_vm.allCharts().size());
}

void HelmCatalogView::setSelectedChartId(const QString &id)
{
    m_selectedId = id;
    m_model->setSelectedId(id);
}

void HelmCatalogView::selectChart(const QString &chartId)
{
    if (!m_selectedId.isEmpty() && m_selectedId == chartId) {
        clearInspectorSelection();
        return;
    }
    for (const HelmChartEntry &chart : m_vm.filteredCharts()) {
        if (chart.id() != chartId)
            continue;
        setSelectedChartId(chartId);
        emit chartSelected(chart);
        return;
    }
}

void HelmCatalogView::clearInspectorSelection()
{
    setSelectedChartId(QString());
    emit inspectorCleared();
}

} // namespace obre

#include "moc_HelmCatalogView.cpp"
