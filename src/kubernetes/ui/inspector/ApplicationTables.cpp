/*
 * Lays out and paints the header and row widgets of the application inspector's two tables, and
 * its row of addresses. A table is not one widget: a header and its rows are separate widgets
 * stacked by the caller, and they line up because both take their columns from the same list and
 * build them through the same helper. The row constructors pick columns by index, and the
 * accessors pick cells by index, so the order in the lists and the order in which cells are made
 * belong together.
 */
#include "kubernetes/ui/inspector/ApplicationTables.h"

#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

namespace obre {

namespace {

const QColor headerText{0x9C, 0xA9, 0xBD};
const QColor rowText{0xC4, 0xCA, 0xD4};
const QColor kindText{0xA0, 0xA0, 0xA0};
const QColor muted{0x6E, 0x6E, 0x6E};
const QColor address{0x60, 0xA5, 0xFA};
const QColor green{0x34, 0xC7, 0x59};
const QColor amber{0xF5, 0x9E, 0x0B};
// A cell that wraps onto as many lines as its text needs.
constexpr int anyLines = std::numeric_limits<int>::max();

// One column: its width, where its text sits, and its share of the row's free width when it
// stretches (then `width` is its widest, 0 for no limit). Header and rows lay out alike, so
// their columns line up.
struct Column {
    QString title;
    int width;
    Qt::Alignment alignment;
    // At 0 the column is exactly `width` wide; above 0 it is this column's weight against the
    // other stretching ones.
    int stretch = 0;
};

// The name is the only stretching column. The margins take 14 + 12 and the fixed columns 90 + 80,
// so a row 320 wide leaves 124 for the name.
const QList<Column> resourceColumns = {{QStringLiteral("Name"), 0, Qt::AlignLeft, 1},
                                       {QStringLiteral("Kind"), 90, Qt::AlignLeft},
                                       {QStringLiteral("Component"), 80, Qt::AlignRight}};
// In a narrow inspector the node gives up width to the pod's name.
const QList<Column> podColumns = {{QStringLiteral("Name"), 0, Qt::AlignLeft, 3},
                                  {QStringLiteral("⚠"), 20, Qt::AlignHCenter},
                                  {QStringLiteral("Node"), 88, Qt::AlignLeft, 2},
                                  {QStringLiteral("Ready"), 44, Qt::AlignHCenter},
                                  {QStringLiteral("CPU"), 44, Qt::AlignHCenter},
                                  {QStringLiteral("Memory"), 52, Qt::AlignHCenter},
                                  {QStringLiteral("Status"), 60, Qt::AlignRight}};

// Installs the layout on `row`, which cell() relies on to find the parent of its text. Header and
// rows share these margins; different ones would shift their columns apart.
QHBoxLayout *rowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 4, 12, 4);
    layout->setSpacing(0);
    return layout;
}

// Makes one text in one column and appends it to the row, so cells have to be made from left to
// right. By default the text is a single line cut in the middle, which keeps both ends of a long
// name readable.
InspText *cell(QHBoxLayout *layout, const Column &column, const QString &text, const QFont &font, const QColor &color,
               Qt::TextElideMode elide = Qt::ElideMiddle, int lines = 1)
{
    auto *made = new InspText(text, font, color, layout->parentWidget());
    made->setElideMode(elide);
    made->setMaxLines(lines);
    made->setAlignment(column.alignment);
    if (column.stretch > 0) {
        // Ignored takes the text's own width out of the calculation, so free width is split by
        // stretch alone and comes out the same in header and rows. In a pod row 346 wide, 26 goes
        // to margins and 220 to fixed columns; the remaining 100 is split 3 to 2, giving the name
        // 60 and the node 40.
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (column.width > 0)
            made->setMaximumWidth(column.width);
    } else {
        made->setFixedWidth(column.width);
    }
    // The alignment is vertical only, so the text fills its column's width and its own alignment
    // decides where it sits inside.
    layout->addWidget(made, column.stretch, Qt::AlignVCenter);
    return made;
}

void fillHeader(QWidget *header, const QList<Column> &columns)
{
    header->setMinimumHeight(22);
    QHBoxLayout *layout = rowLayout(header);
    for (const Column &column : columns)
        cell(layout, column, column.title, inspFont(9.5, QFont::Medium), headerText);
}

// Opens a painter on the header, so it may run only inside that widget's paint event. The rule
// comes second, or the background would cover it.
void paintHeader(QWidget *header)
{
    QPainter painter(header);
    painter.fillRect(header->rect(), InspStyle::sectionBackground);
    painter.fillRect(inspBottomRule(painter, *header, 0.5), InspStyle::sectionDivider);
}

} // namespace

// The match is exact, including case. Phases not named here, such as "Succeeded" or "Unknown", are
// amber.
QColor appPodPhaseColor(const QString &phase)
{
    if (phase == u"Running")
        return green;
    if (phase == u"Failed")
        return InspStyle::error;
    if (phase == u"Pending")
        return InspStyle::accent;
    return amber;
}

AppResourceTableHeader::AppResourceTableHeader(QWidget *parent)
    : QWidget(parent)
{
    fillHeader(this, resourceColumns);
}

void AppResourceTableHeader::paintEvent(QPaintEvent *)
{
    paintHeader(this);
}

AppResourceTableRow::AppResourceTableRow(const QString &name, const QString &kind, const QString &component,
                                         QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
{
    setMinimumHeight(30);
    QHBoxLayout *layout = rowLayout(this);
    m_cells << cell(layout, resourceColumns[0], name, inspFont(10.5, QFont::Medium), rowText);
    // The kind may wrap in its narrow column, so a long word such as "ServiceAccount" need not be
    // cut.
    m_cells << cell(layout, resourceColumns[1], kind, inspFont(9.5, QFont::Medium), kindText, Qt::ElideRight,
                    anyLines);
    // The same test picks text and colour, so a missing component is a muted dash; cells() returns
    // that dash too.
    m_cells << cell(layout, resourceColumns[2], component.isEmpty() ? QStringLiteral("—") : component, inspFont(10),
                    component.isEmpty() ? muted : rowText, Qt::ElideRight);
}

QStringList AppResourceTableRow::cells() const
{
    QStringList texts;
    for (const InspText *text : m_cells)
        texts << text->text();
    return texts;
}

AppPodTableHeader::AppPodTableHeader(QWidget *parent)
    : QWidget(parent)
{
    fillHeader(this, podColumns);
}

void AppPodTableHeader::paintEvent(QPaintEvent *)
{
    paintHeader(this);
}

AppPodTableRow::AppPodTableRow(const kube::Pod &pod, const std::optional<kube::PodMetricState> &metric, QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
{
    setMinimumHeight(26);
    // A pod without a status, or a status without a phase, counts as "Unknown" and so gets the
    // warning mark and amber.
    const QString phase = pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
    const qint64 containers = pod.spec && pod.spec->containers ? pod.spec->containers->size() : 0;
    const qint64 ready = pod.readyContainerCount();
    QHBoxLayout *layout = rowLayout(this);
    m_cells << cell(layout, podColumns[0], kube::nameOrEmpty(pod.metadata), inspFont(10.5, QFont::Medium), rowText);
    m_warning = phase != u"Running";
    // The widget is made for running pods too, as an empty spacer 20 wide; without it the later
    // columns would move left. It is not added to m_cells, so cell indices run one behind the
    // column indices from the node on.
    auto *mark = new QWidget(this);
    mark->setFixedWidth(podColumns[1].width);
    if (m_warning) {
        auto *markLayout = new QHBoxLayout(mark);
        markLayout->setContentsMargins(0, 0, 0, 0);
        markLayout->addWidget(new InspSymbol(QStringLiteral("exclamationmark.triangle.fill"), amber, 9, mark), 0,
                              Qt::AlignCenter);
    }
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    m_cells << cell(layout, podColumns[2], pod.spec ? pod.spec->nodeName.value_or(QString()) : QString(), inspFont(10),
                    rowText);
    // Green needs at least one container and all of them ready: 2/2 is green, while 1/2 and 0/0
    // are amber.
    m_cells << cell(layout, podColumns[3], QStringLiteral("%1/%2").arg(ready).arg(containers),
                    inspFont(10, QFont::Medium), containers > 0 && ready == containers ? green : amber, Qt::ElideRight,
                    anyLines);
    m_cells << cell(layout, podColumns[4], metric ? metric->cpuRaw : QStringLiteral("—"), inspFont(10), rowText,
                    Qt::ElideRight, anyLines);
    m_cells << cell(layout, podColumns[5], metric ? metric->memoryRaw : QStringLiteral("—"), inspFont(10), rowText,
                    Qt::ElideRight, anyLines);
    m_cells << cell(layout, podColumns[6], phase, inspFont(9.5, QFont::Medium), appPodPhaseColor(phase),
                    Qt::ElideRight, anyLines);
}

QStringList AppPodTableRow::cells() const
{
    QStringList texts;
    for (const InspText *text : m_cells)
        texts << text->text();
    return texts;
}

QColor AppPodTableRow::readyColor() const
{
    // Index 2 is the ready cell: name, node, ready, with the mark not counted.
    return m_cells.at(2)->color();
}

QColor AppPodTableRow::phaseColor() const
{
    // Index 5 is the phase, the last cell made.
    return m_cells.at(5)->color();
}

AppURLsRow::AppURLsRow(const QString &label, const QStringList &urls, QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
    , m_urls(urls)
{
    setMinimumHeight(InspStyle::rowMinHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(InspStyle::sectionLeadingPadding, 0, 12, 0);
    layout->setSpacing(0);
    auto *title = new InspText(label, inspFont(11), headerText, this);
    // A fixed label width makes the addresses of separate rows start at the same place.
    title->setFixedWidth(InspStyle::labelWidth);
    title->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(title, 0, Qt::AlignTop);
    auto *list = new QVBoxLayout;
    list->setContentsMargins(0, 6, 0, 6);
    list->setSpacing(2);
    // One text per address, each cut in the middle when narrow, so the scheme and the end of the
    // path stay visible.
    for (const QString &url : urls) {
        auto *text = new InspText(url, inspFont(11), address, this);
        text->setElideMode(Qt::ElideMiddle);
        list->addWidget(text);
    }
    // A row taller than its addresses keeps them at the top.
    list->addStretch(1);
    layout->addLayout(list, 1);
}

} // namespace obre
