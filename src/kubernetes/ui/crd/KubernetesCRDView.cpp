/*
 * Lays out the custom-resource browser: a filterable column of definition groups on the left, and
 * a placeholder or the instance pane on the right. Showing the view asks the engine to refresh its
 * cluster; the engine's changed signal and the filter field both lead to rebuild, which picks the
 * column's page and makes the group sections anew. A section's chosen signal goes to select, which
 * marks the line and hands the definition to the instance pane. The selection is kept here, since
 * sections do not survive a rebuild.
 */
#include "kubernetes/ui/crd/KubernetesCRDView.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ProgressArc.h"

#include "kubernetes/ui/crd/CRDErrorText.h"
#include "kubernetes/ui/crd/CRDGroupSection.h"
#include "kubernetes/ui/crd/CRDInstancesView.h"
#include "kubernetes/workspace/KubernetesCRDEngine.h"
#include "kubernetes/ui/crd/CRDSymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The values are the indexes of the column's stacked pages, so the pages must be inserted in this
// order.
enum Page { listPage, errorPage, progressPage };

QLabel *text(const QString &content, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setStyleSheet(style + u" background: transparent;"_s);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Holds the engine by reference, so the engine must outlive the view. The copy function is only
// passed on to the instance pane.
KubernetesCRDView::KubernetesCRDView(QUuid clusterId, KubernetesCRDEngine &engine,
                                     std::function<void(const QString &)> copy, QWidget *parent)
    : QWidget(parent)
    , m_clusterId(clusterId)
    , m_engine(engine)
{
    setObjectName(u"KubernetesCRDView"_s);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setHandleWidth(1);
    split->setStyleSheet(u"QSplitter::handle { background: #34373F; }"_s);
    outer->addWidget(split);

    // The left column: filter, definitions by group (or the error, or progress), count.
    auto *left = new QWidget(split);
    left->setObjectName(u"CRDColumn"_s);
    left->setAttribute(Qt::WA_StyledBackground);
    left->setStyleSheet(u"#CRDColumn { background: #191A1B; }"_s);
    // The column can be dragged between 200 and 260 pixels only.
    left->setMinimumWidth(200);
    left->setMaximumWidth(260);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *filterBar = new QWidget(left);
    filterBar->setObjectName(u"CRDFilterBar"_s);
    filterBar->setAttribute(Qt::WA_StyledBackground);
    filterBar->setStyleSheet(u"#CRDFilterBar { background: #191A1B; border: none; }"_s);
    HairlineOutline::apply(filterBar, QColor(0x34, 0x37, 0x3F), 0, HairlineOutline::Edges::bottom);
    auto *filterRow = new QHBoxLayout(filterBar);
    filterRow->setContentsMargins(10, 6, 10, 6);
    filterRow->setSpacing(6);
    filterRow->addWidget(crdSymbolLabel(u"magnifyingglass"_s, QColor(0x6E, 0x6E, 0x6E), 9, filterBar));
    m_filter = new QLineEdit(filterBar);
    m_filter->setPlaceholderText(u"Filter CRDs…"_s);
    m_filter->setFrame(false);
    m_filter->setStyleSheet(u"QLineEdit { background: transparent; border: none; color: #E8E8E8; font-size: 11px; }"_s);
    filterRow->addWidget(m_filter, 1);
    column->addWidget(filterBar);

    m_body = new QStackedWidget(left);
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea { background: #191A1B; border: none; }"_s);
    m_list = new QWidget(scroll);
    m_list->setObjectName(u"CRDGroupList"_s);
    m_list->setStyleSheet(u"#CRDGroupList { background: #191A1B; }"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 4, 0, 4);
    m_listLayout->setSpacing(0);
    scroll->setWidget(m_list);
    // The stack would append a page given an index beyond its count, so inserting progressPage
    // before the others would leave it at 0 instead of 2.
    m_body->insertWidget(listPage, scroll);
    auto *errorBox = new QWidget(m_body);
    auto *errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setSpacing(6);
    errorColumn->addStretch();
    errorColumn->addWidget(crdSymbolLabel(u"exclamationmark.triangle"_s, QColor(0xF8, 0x71, 0x71), 16, errorBox));
    m_error = new CRDErrorText(errorBox);
    m_error->setStyleSheet(u"color: #A0A0A0; font-size: 10px; background: transparent;"_s);
    errorColumn->addWidget(m_error);
    errorColumn->addStretch();
    m_body->insertWidget(errorPage, errorBox);
    auto *progressBox = new QWidget(m_body);
    auto *progressColumn = new QVBoxLayout(progressBox);
    progressColumn->addStretch();
    // The usual spinner at seven tenths of its size.
    progressColumn->addWidget(new ProgressArc(22, 17, QColor(0xA0, 0xA0, 0xA0), 80, progressBox), 0, Qt::AlignCenter);
    progressColumn->addStretch();
    m_body->insertWidget(progressPage, progressBox);
    column->addWidget(m_body, 1);

    auto *footer = new QWidget(left);
    footer->setObjectName(u"CRDFooter"_s);
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(
        u"#CRDFooter { background: rgba(25,26,27,0.5); border: none; }"_s);
    HairlineOutline::apply(footer, QColor(52, 55, 63, 102), 0, HairlineOutline::Edges::top);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(10, 5, 10, 5);
    m_footer = new QLabel(footer);
    m_footer->setStyleSheet(u"color: #6E6E6E; font-size: 9px; background: transparent;"_s);
    footerRow->addWidget(m_footer);
    footerRow->addStretch();
    column->addWidget(footer);
    split->addWidget(left);

    // The right pane: the placeholder, or the chosen definition's instances.
    m_right = new QStackedWidget(split);
    auto *placeholder = new QWidget(m_right);
    placeholder->setObjectName(u"CRDPlaceholder"_s);
    placeholder->setAttribute(Qt::WA_StyledBackground);
    placeholder->setStyleSheet(u"#CRDPlaceholder { background: #191A1B; }"_s);
    auto *placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->setSpacing(8);
    placeholderColumn->addStretch();
    placeholderColumn->addWidget(crdSymbolLabel(u"puzzlepiece.extension"_s, QColor(0x6E, 0x6E, 0x6E), 28, placeholder));
    placeholderColumn->addWidget(text(u"Select a CRD"_s, u"color: #A0A0A0; font-size: 13px; font-weight: 500;"_s,
                                      placeholder));
    m_placeholderCount = text({}, u"color: #A0A0A0; font-size: 11px;"_s, placeholder);
    placeholderColumn->addWidget(m_placeholderCount);
    placeholderColumn->addStretch();
    // As the first page added, the placeholder is what shows until select brings the instance pane
    // forward.
    m_right->addWidget(placeholder);
    m_instances = new CRDInstancesView(clusterId, engine, std::move(copy), m_right);
    m_right->addWidget(m_instances);
    split->addWidget(m_right);
    // Extra width goes to the right pane when the window grows, while the left column keeps its
    // size.
    split->setStretchFactor(1, 1);
    split->setSizes({240, 800});

    // Connected after the widgets exist, as rebuild uses the footer, the stack, the error text and
    // the list. The direct call fills the view from what the engine already holds, without waiting
    // for a signal.
    connect(m_filter, &QLineEdit::textChanged, this, &KubernetesCRDView::rebuild);
    connect(&m_engine, &KubernetesCRDEngine::changed, this, &KubernetesCRDView::rebuild);
    rebuild();
}

// Looks up the live sections among the list's direct children, so there is no second list to keep
// in step when rebuild deletes them.
QList<CRDGroupSection *> KubernetesCRDView::sections() const
{
    return m_list->findChildren<CRDGroupSection *>(Qt::FindDirectChildrenOnly);
}

// Moves the highlight in place. A rebuild here would delete the section whose chosen signal is
// still being delivered.
void KubernetesCRDView::select(const kube::CustomResourceDefinition &crd)
{
    m_selected = crd;
    // Every section is told, so the line marked before in another group is cleared too.
    for (CRDGroupSection *section : sections())
        section->setSelectedName(crdName(crd));
    // Set before the pane is brought forward: on the first choice the pane is still hidden and
    // fetches once, when it is shown. Later choices find it visible, and it fetches by itself if
    // the definition differs.
    m_instances->setDefinition(crd);
    m_right->setCurrentWidget(m_instances);
}

QString KubernetesCRDView::columnState() const
{
    switch (m_body->currentIndex()) {
    case listPage:
        return u"list"_s;
    case errorPage:
        return u"error"_s;
    default:
        return u"progress"_s;
    }
}

QString KubernetesCRDView::errorText() const
{
    return m_error->wholeText();
}

QString KubernetesCRDView::footerText() const
{
    return m_footer->text();
}

QString KubernetesCRDView::placeholderCountText() const
{
    return m_placeholderCount->text();
}

// Each showing asks for the lists again; the column changes when the engine signals.
void KubernetesCRDView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_engine.refresh(m_clusterId);
}

// Brings the column in line with the engine and the filter. It runs on every typed character as
// well as on engine changes, so it must keep folding and selection across the new sections.
void KubernetesCRDView::rebuild()
{
    // Only the followed cluster's lists are this view's.
    const bool mine = m_engine.clusterId() == m_clusterId;
    // Counts all definitions, not the filtered ones: with 30 installed and a filter that matches
    // 2, the texts still say 30. While the engine follows another cluster the count is 0.
    const qsizetype count = mine ? m_engine.allCRDs().size() : 0;
    m_footer->setText(u"%1 CRDs installed"_s.arg(count));
    m_placeholderCount->setText(u"%1 custom resource definitions installed"_s.arg(count));
    // A loaded list wins over an error, so an error page appears only when there is no list to
    // show. With neither, or while another cluster is followed, the column shows progress.
    if (mine && m_engine.isLoaded())
        m_body->setCurrentIndex(listPage);
    else if (mine && m_engine.loadError())
        m_body->setCurrentIndex(errorPage);
    else
        m_body->setCurrentIndex(progressPage);
    // Cleared when there is no error or it belongs to another cluster, so no old text stays behind
    // on the hidden page.
    m_error->setWholeText(mine ? m_engine.loadError().value_or(QString()) : QString());

    // Sections keep their folding while their group stays listed.
    QHash<QString, bool> expanded;
    // Read before the sections are deleted, as they alone hold this state.
    for (CRDGroupSection *section : sections())
        expanded.insert(section->groupId(), section->isExpanded());
    for (CRDGroupSection *section : sections())
        delete section;
    // The deleted sections took their items along; this removes the stretch added at the end of
    // the last run.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    if (mine && m_engine.isLoaded()) {
        for (const CRDGroup &group : filterCRDGroups(m_engine.groups(), m_filter->text())) {
            auto *section = new CRDGroupSection(group, m_list);
            // A group without a remembered state opens unfolded. Fold a group, filter it away and
            // clear the filter: it was missing from the run in between, so it comes back unfolded.
            section->setExpanded(expanded.value(group.id, true));
            // A new section knows nothing of the selection. The chosen definition stays selected
            // even while the filter hides its line, and is marked again when the line returns.
            section->setSelectedName(m_selected ? std::optional(crdName(*m_selected)) : std::nullopt);
            connect(section, &CRDGroupSection::chosen, this, &KubernetesCRDView::select);
            m_listLayout->addWidget(section);
        }
    }
    // Keeps the sections at the top when they do not fill the column, also when there are none.
    m_listLayout->addStretch();
}

} // namespace obre

#include "moc_KubernetesCRDView.cpp"
