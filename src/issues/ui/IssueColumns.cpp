#include "issues/ui/IssueColumns.h"

#include "activity/ui/ActivityStyle.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace obre {

using namespace ActivityStyle;
using namespace Qt::StringLiterals;

namespace {

class TitleCell : public QAbstractButton {
public:
    TitleCell(IssueSortColumn column, const IssueSort &sort, QWidget *parent)
        : QAbstractButton(parent)
        , m_column(column)
        , m_current(sort.column == column)
        , m_down(sort.newestFirst)
    {
        setObjectName(u"title."_s + issueSortColumns.toRaw(column));
        setCursor(Qt::PointingHandCursor);
    }

    void setSort(const IssueSort &sort)
    {
        m_current = sort.column == m_column;
        m_down = sort.newestFirst;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = textFont(13, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p.setFont(f);
        p.setPen(hex(m_current ? primary : secondary));
        const QString title = issueSortColumns.displayName(m_column);
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, title);
        if (m_current) {
            const int x = QFontMetrics(f).horizontalAdvance(title) + 5;
            Symbols::icon(m_down ? u"chevron.down"_s : u"chevron.up"_s, hex(primary))
                .paint(&p, QRect(x, (height() - 10) / 2, 10, 10));
        }
    }

private:
    IssueSortColumn m_column;
    bool m_current;
    bool m_down;
};

// The line between two titles; a resizable one takes an 8-point drag area around it and
// applies the drag when it ends.
class Divider : public QWidget {
public:
    Divider(std::optional<IssueSortColumn> resizes, IssueColumnWidths &widths, QWidget *parent)
        : QWidget(parent)
        , m_resizes(resizes)
        , m_widths(widths)
    {
        setFixedSize(resizes ? 8 : 1, 26);
        if (resizes) {
            setObjectName(u"divider."_s + issueSortColumns.toRaw(*resizes));
            setCursor(Qt::SizeHorCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(width() / 2, 3, 1, 20), QColor(255, 255, 255, 89));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_resizes) {
            m_press = event->position();
            m_dragging = false;
        }
    }
    // A drag begins once the pointer has moved a point from where it was pressed; from then on
    // its whole horizontal distance counts, also when it ends nearer the start.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_press && QLineF(*m_press, event->position()).length() >= 1)
            m_dragging = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_resizes || !m_press)
            return;
        const QPointF press = *std::exchange(m_press, std::nullopt);
        if (m_dragging || QLineF(press, event->position()).length() >= 1)
            m_widths.resize(*m_resizes, event->position().x() - press.x());
        m_dragging = false;
    }

private:
    std::optional<IssueSortColumn> m_resizes;
    IssueColumnWidths &m_widths;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};

} // namespace

void IssueColumnWidths::resize(IssueSortColumn column, qreal dx)
{
    qreal *width = column == IssueSortColumn::date     ? &date
                 : column == IssueSortColumn::status   ? &status
                 : column == IssueSortColumn::target   ? &target
                 : column == IssueSortColumn::category ? &category
                                                       : nullptr;
    if (!width)
        return;
    *width = std::min(std::max(minWidth, *width + dx), maxWidth);
    emit changed();
}

qreal IssueColumnWidths::widthOf(IssueSortColumn column) const
{
    switch (column) {
    case IssueSortColumn::date:
        return date;
    case IssueSortColumn::status:
        return status;
    case IssueSortColumn::target:
        return target;
    case IssueSortColumn::category:
        return category;
    case IssueSortColumn::subject:
        break;
    }
    return 0;
}

IssueColumnWidths::Fitted IssueColumnWidths::fitted(int rowWidth) const
{
    // The narrowest each fixed column draws its content in: a short date, the severity badge
    // with its word, a target's ends, the category's dot and name.
    constexpr int narrowest[] = {100, 96, 90, 96};
    int widths[] = {int(date), int(status), int(target), int(category)};
    // Where even the narrowest columns leave the subject short, the category (which the
    // sidebar filters by) gives its place up.
    int columns = 4;
    int around = 2 * inset + 5 * spacing + 16; // insets, gaps and the chevron
    if (rowWidth - around - (narrowest[0] + narrowest[1] + narrowest[2] + narrowest[3]) < subjectMinimum) {
        columns = 3;
        around -= spacing;
        widths[3] = 0;
    }
    int fixed = 0;
    int spare = 0;
    for (int i = 0; i < columns; ++i) {
        fixed += widths[i];
        spare += std::max(0, widths[i] - narrowest[i]);
    }
    const int missing = subjectMinimum - (rowWidth - around - fixed);
    if (missing > 0 && spare > 0) {
        const int given = std::min(missing, spare);
        int left = given;
        for (int i = 0; i < columns; ++i) {
            const int share = std::max(0, widths[i] - narrowest[i]);
            const int cut = i == columns - 1 ? left : std::min(left, int(qint64(given) * share / spare));
            widths[i] -= cut;
            left -= cut;
        }
        fixed -= given;
    }
    Fitted out;
    out.date = widths[0];
    out.status = widths[1];
    out.target = widths[2];
    out.category = widths[3];
    out.subject = std::max(40, rowWidth - around - fixed);
    return out;
}

IssueColumnHeaderRow::IssueColumnHeaderRow(IssueColumnWidths &widths, IssueSort sort,
                                           std::function<void(IssueSort)> onSort, QWidget *parent)
    : QWidget(parent)
    , m_widths(widths)
    , m_sort(sort)
    , m_onSort(std::move(onSort))
{
    setObjectName(u"IssueColumnHeaderRow"_s);
    setFixedHeight(34);
    using C = IssueSortColumn;
    const auto title = [&](C column) {
        auto *cell = new TitleCell(column, sort, this);
        connect(cell, &QAbstractButton::clicked, this, [this, column] { selectColumn(column); });
        m_cells << cell;
    };
    title(C::date);
    m_cells << new Divider(C::date, widths, this);
    title(C::subject);
    m_cells << new Divider(std::nullopt, widths, this);
    title(C::status);
    m_cells << new Divider(C::status, widths, this);
    title(C::target);
    m_cells << new Divider(C::target, widths, this);
    title(C::category);
    connect(&widths, &IssueColumnWidths::changed, this, &IssueColumnHeaderRow::place);
}

void IssueColumnHeaderRow::setSort(IssueSort sort)
{
    m_sort = sort;
    for (QWidget *cell : std::as_const(m_cells))
        if (auto *title = dynamic_cast<TitleCell *>(cell))
            title->setSort(sort);
}

void IssueColumnHeaderRow::selectColumn(IssueSortColumn column)
{
    if (m_onSort)
        m_onSort(clickedColumn(m_sort, column));
}

void IssueColumnHeaderRow::resizeEvent(QResizeEvent *)
{
    place();
}

// Cells sit as the rows' cells do: 18 points apart, 14 in from each end, a 16-point space at
// the end for the rows' chevrons.
void IssueColumnHeaderRow::place()
{
    const IssueColumnWidths::Fitted fitted = m_widths.fitted(width());
    // Titles and dividers alternate; the gaps are shared between a divider's sides.
    const int columns[] = {fitted.date, fitted.subject, fitted.status, fitted.target, fitted.category};
    int x = IssueColumnWidths::inset;
    // Without the category its title and the divider before it go too.
    m_cells[7]->setVisible(fitted.category > 0);
    m_cells[8]->setVisible(fitted.category > 0);
    for (int i = 0; i < m_cells.size(); ++i) {
        QWidget *cell = m_cells[i];
        if (i % 2 == 0) {
            const int w = columns[i / 2];
            cell->setGeometry(x, 4, w, height() - 8);
            x += w + IssueColumnWidths::spacing / 2;
        } else {
            cell->move(x - cell->width() / 2, (height() - cell->height()) / 2);
            x += IssueColumnWidths::spacing / 2;
        }
    }
}

void IssueColumnHeaderRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), hex("#1F2126"));
    p.fillRect(QRectF(0, height() - 1, width(), 1), hex(border));
    p.fillRect(QRectF(0, 0, width(), 0.5), hex(border));
}

} // namespace obre

#include "moc_IssueColumns.cpp"
