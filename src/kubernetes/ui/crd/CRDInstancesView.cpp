/*
 * Shows the instances of one definition as a table under a title bar and a column header. Choosing
 * a definition, typing in the search field and the engine's instancesChanged signal lead to
 * rebuild, which throws the rows away and makes new ones from the engine's cached list. Fetching
 * is separate: refresh only asks the engine, and the pane redraws when the signal comes. The rows
 * have no list of their own; they are found as children of the list widget, and a shared ticker
 * keeps their ages current.
 */
#include "kubernetes/ui/crd/CRDInstancesView.h"

#include "kubernetes/ui/crd/CRDFilterField.h"
#include "kubernetes/ui/crd/DynamicResourceRow.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Titles are transparent so that the bar's own colour shows behind them.
QLabel *columnTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(u"color: #6E6E6E; font-size: 9px; font-weight: 600; background: transparent;"_s);
    return label;
}

// A bar of the pane: a fixed height on the pane's colour, with a hairline along its bottom.
QWidget *bar(const QString &name, int height, const QColor &rule, QWidget *parent)
{
    // The name serves as object name and as the style's id selector, so the background applies to
    // the bar alone and is not inherited by the labels and buttons inside it.
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setFixedHeight(height);
    widget->setStyleSheet(u"#%1 { background: #191A1B; border: none; }"_s.arg(name));
    HairlineOutline::apply(widget, rule, 0, HairlineOutline::Edges::bottom);
    return widget;
}

} // namespace

// Keeps a reference to the engine, which must therefore outlive the pane. The widgets are all made
// before the first rebuild, because rebuild writes to the labels, the list, the ticker and the
// empty text without checking them for null.
CRDInstancesView::CRDInstancesView(QUuid clusterId, KubernetesCRDEngine &engine,
                                   std::function<void(const QString &)> copy, QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_engine(engine)
    , m_copy(std::move(copy))
{
    setObjectName(u"CRDInstancesView"_s);
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#CRDInstancesView { background: #191A1B; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *title = bar(u"CRDInstancesTitle"_s, 38, QColor(52, 55, 63, 102), this);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(14, 0, 14, 0);
    titleRow->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(4);
    m_icon = new QLabel(title);
    heading->addWidget(m_icon);
    m_kind = new QLabel(title);
    // Kind and group come from the cluster, so they are shown as written and not read as rich
    // text.
    m_kind->setTextFormat(Qt::PlainText);
    m_kind->setStyleSheet(u"color: #E8E8E8; font-size: 12px; font-weight: 600; background: transparent;"_s);
    heading->addWidget(m_kind);
    m_group = new QLabel(title);
    m_group->setTextFormat(Qt::PlainText);
    m_group->setStyleSheet(u"color: #A0A0A0; font-size: 9px; background: transparent;"_s);
    heading->addWidget(m_group);
    titleRow->addLayout(heading);
    titleRow->addStretch();
    CRDFilterField *search = new CRDFilterField(u"Search…"_s, title);
    search->setMaximumWidth(180);
    m_search = search->field();
    titleRow->addWidget(search);
    m_refresh = new QToolButton(title);
    m_refresh->setObjectName(u"CRDInstancesRefresh"_s);
    m_refresh->setIcon(Symbols::icon(u"arrow.clockwise"_s, QColor(0xA0, 0xA0, 0xA0)));
    m_refresh->setIconSize({10, 10});
    m_refresh->setAutoRaise(true);
    m_refresh->setStyleSheet(u"QToolButton { background: transparent; border: none; }"_s);
    HoverHighlight::apply(m_refresh, 4, 0.08);
    titleRow->addWidget(m_refresh);
    column->addWidget(title);

    m_columns = bar(u"CRDInstancesColumns"_s, 26, QColor(52, 55, 63, 128), this);
    auto *columns = new QHBoxLayout(m_columns);
    // Padding and fixed widths are the row's own constants, so titles stand over their cells. The
    // name takes what is left: a namespaced table gives 120 + 60 = 180 pixels to the other two
    // columns, a cluster-wide one only 60.
    columns->setContentsMargins(DynamicResourceRow::sidePadding, 0, DynamicResourceRow::sidePadding, 0);
    columns->setSpacing(0);
    columns->addWidget(columnTitle(u"NAME"_s, m_columns), 1);
    m_namespaceColumn = columnTitle(u"NAMESPACE"_s, m_columns);
    m_namespaceColumn->setFixedWidth(DynamicResourceRow::namespaceWidth);
    columns->addWidget(m_namespaceColumn);
    QLabel *age = columnTitle(u"AGE"_s, m_columns);
    age->setFixedWidth(DynamicResourceRow::ageWidth);
    columns->addWidget(age);
    column->addWidget(m_columns);

    auto *scroll = m_scroll = new QScrollArea(this);
    // The list follows the viewport's width, which lets the stretching name column fill the row.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea { background: #191A1B; border: none; }"_s);
    m_list = new QWidget(scroll);
    m_list->setObjectName(u"CRDInstancesList"_s);
    m_list->setStyleSheet(u"#CRDInstancesList { background: #191A1B; }"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    // One timer for the ages of all the rows.
    m_ages = new K8sAgeTicker(
        m_list,
        [this](const QDateTime &now) {
            return k8sFirstAgeChangeInMs(rows(), [](const DynamicResourceRow *row) { return row->ageSinceMs(); }, now);
        },
        [this](const QDateTime &now) {
            for (DynamicResourceRow *row : rows())
                row->refreshAge(now);
        });
    column->addWidget(scroll, 1);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(u"color: #A0A0A0; font-size: 11px; background: #191A1B;"_s);
    column->addWidget(m_empty, 1);

    // Typing filters the cached list again and starts no fetch.
    connect(m_search, &QLineEdit::textChanged, this, &CRDInstancesView::rebuild);
    connect(m_refresh, &QToolButton::clicked, this, &CRDInstancesView::refresh);
    // The engine's signal can concern another cluster or definition, so both are compared. The
    // test of m_crd comes before it is dereferenced, as nothing is chosen at first.
    connect(&m_engine, &KubernetesCRDEngine::instancesChanged, this, [this](const QUuid &cluster, const QString &name) {
        if (cluster == m_clusterId && m_crd && crdName(*m_crd) == name)
            rebuild();
    });
    rebuild();
}

// Redraws from the cache at once, then fetches only for a different definition in a visible pane.
// A hidden pane leaves the fetch to showEvent, so the first choice, made before the pane is
// brought to the front, does not fetch twice. Definitions are compared by name; the first one
// counts as different.
void CRDInstancesView::setDefinition(const kube::CustomResourceDefinition &crd)
{
    const bool other = !m_crd || crdName(*m_crd) != crdName(crd);
    m_crd = crd;
    rebuild();
    if (other && isVisible())
        refresh();
}

// Does nothing until a definition is chosen. The namespace "all" is passed as no namespace, any
// other as itself. The call's result is dropped, since the table is redrawn through
// instancesChanged.
void CRDInstancesView::refresh()
{
    if (!m_crd)
        return;
    (void)m_engine.fetchInstances(*m_crd, m_namespace == u"all" ? std::nullopt : std::optional(m_namespace));
}

void CRDInstancesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Children come in the order they were made, which is also the order in which rebuild lays them
// out.
QList<DynamicResourceRow *> CRDInstancesView::rows() const
{
    return m_list->findChildren<DynamicResourceRow *>(Qt::FindDirectChildrenOnly);
}

// Visibility is asked relative to the pane, so the answer holds even while the pane itself is
// hidden.
QString CRDInstancesView::emptyText() const
{
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

// A cluster-wide definition hides the namespace title, which leaves NAME and AGE.
QStringList CRDInstancesView::columnTitles() const
{
    QStringList titles;
    for (QLabel *label : m_columns->findChildren<QLabel *>())
        if (label->isVisibleTo(m_columns))
            titles << label->text();
    return titles;
}

// Replaces the whole table from the engine's cache, the search text and the chosen definition; it
// also runs with no definition, using an empty one.
void CRDInstancesView::rebuild()
{
    // Rows are deleted at once and not later, because rows() would otherwise still find the old
    // ones beside the new.
    for (DynamicResourceRow *row : rows())
        delete row;
    // A deleted row takes its layout item along, so what remains is the stretch of the last run.
    // Left in place, it would stay above the new rows and one more would gather with each rebuild.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    const kube::CustomResourceDefinition crd = m_crd.value_or(kube::CustomResourceDefinition{});
    const QString group = crd.spec ? crd.spec->group.value_or(QString()) : QString();
    const auto cached = m_crd ? m_engine.instances(m_clusterId, crd, m_namespace) : std::nullopt;
    // A list that is not cached counts as empty here.
    const QList<DynamicResource> shown = filterInstances(cached.value_or(QList<DynamicResource>{}), m_search->text());
    const CRDGroupPresentation presentation = CRDGroupPresentation::of(group);
    const bool any = !shown.isEmpty();
    // The group's own icon, whether or not it has instances (an unknown group's is the puzzle piece).
    m_iconSymbol = presentation.symbol;
    m_icon->setPixmap(Symbols::icon(presentation.symbol, presentation.color).pixmap(10, 10));
    m_kind->setText(crdTitle(crd));
    m_group->setText(group);
    m_namespaceColumn->setVisible(crdIsNamespaced(crd));
    for (const DynamicResource &resource : shown)
        m_listLayout->addWidget(new DynamicResourceRow(resource, crd, m_copy, m_list));
    // Keeps a few rows at the top instead of spreading them over the height.
    m_listLayout->addStretch();
    const std::optional<QString> plural = crd.spec && crd.spec->names ? crd.spec->names->plural : std::nullopt;
    // With the plural "certificates" this reads "No certificates found"; without a plural, "No
    // resource found". A search that matches nothing gives the same text.
    m_empty->setText(u"No "_s + plural.value_or(u"resource"_s) + u" found"_s);
    // Exactly one of the empty text and the table shows, and it takes the full remaining height.
    m_empty->setVisible(!any);
    m_scroll->setVisible(any);
    // Comes last, because the time to the next change of an age is worked out from the rows now in
    // the list.
    m_ages->schedule();
}

} // namespace obre

#include "moc_CRDInstancesView.cpp"
