/*
 * Paints the rows of a file listing and sets up the table and its column widths. styleFileTable
 * installs the delegate, which draws each cell from the model's roles, and gives the columns their
 * starting widths. limitFileColumns then stays connected to the header and corrects each resize,
 * including those fitFileNameColumn makes. That fit runs just when called, so callers repeat it
 * when the table's width changes. The model must be set before styling, since widths given to
 * columns that do not exist yet are dropped, and styling comes before limiting, since both set the
 * header's minimum.
 */
#include "files/ui/FileTable.h"

#include "core/Diagnostics.h"
#include "platform/ui/Symbols.h"

#include <QHeaderView>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Starting widths of Name, Size, Kind and Modified, in the model's column order.
constexpr int columnWidths[] = {280, 80, 100, 130};

} // namespace

// Draws the whole cell without calling the base class, so the style adds no focus frame, hover or
// selection of its own.
void FileRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // State_Active tells that the window is active, not that the table has the keyboard.
    const bool focused = option.state & QStyle::State_Active;
    painter->save();
    // The selection takes the place of the stripe, which falls on rows 1, 3, 5 and so on.
    if (selected)
        painter->fillRect(option.rect, focused ? QColor(0x2F, 0x5F, 0xA8) : QColor(0x46, 0x48, 0x4D));
    else if (index.row() % 2 == 1)
        painter->fillRect(option.rect, QColor(255, 255, 255, 8));
    // White text goes with the blue fill alone; a selected row in an inactive window turns grey
    // and keeps its normal colours.
    const bool emphasized = selected && focused;
    const QRect cell = option.rect;
    if (index.column() == 0) {
        // In a 40-pixel cell starting at 0 the centre is 19, so the icon covers 6 to 33 and leaves
        // 6 pixels above and below.
        const QRect iconRect(cell.left() + 8, cell.center().y() - 13, 28, 28);
        // A model that does not answer this role yields a null icon, and the tinted symbol is
        // drawn instead.
        const QIcon own = index.data(fileRowIconRole).value<QIcon>();
        if (!own.isNull()) {
            own.paint(painter, iconRect);
        } else {
            const QColor tint = emphasized ? QColor(Qt::white) : index.data(fileRowTintRole).value<QColor>();
            Symbols::icon(index.data(fileRowSymbolRole).toString(), tint).paint(painter, iconRect);
        }
        const int textLeft = iconRect.left() + iconRect.width() + 7;
        // For a cell from 0 that is 280 wide, the text starts at 43 and gets 279 - 6 - 43 = 230
        // pixels. The floor of 0 keeps a very narrow column from giving a negative width.
        const QRect textRect(textLeft, cell.top(), std::max(0, cell.right() - 6 - textLeft), cell.height());
        QFont nameFont = option.font;
        nameFont.setPixelSize(13);
        nameFont.setWeight(QFont::Medium);
        QFont permsFont = option.font;
        permsFont.setPixelSize(10);
        const QFontMetrics nameMetrics(nameFont), permsMetrics(permsFont);
        // Name and permissions, one pixel apart, are centred as one block.
        const int block = nameMetrics.height() + 1 + permsMetrics.height();
        const int top = cell.center().y() - block / 2;
        painter->setFont(nameFont);
        painter->setPen(emphasized ? QColor(Qt::white) : QColor(0xE8, 0xE8, 0xE8));
        painter->drawText(QRect(textRect.left(), top, textRect.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, textRect.width()));
        painter->setFont(permsFont);
        painter->setPen(emphasized ? QColor(255, 255, 255, 115) : QColor(0x6E, 0x6E, 0x6E));
        painter->drawText(
            QRect(textRect.left(), top + nameMetrics.height() + 1, textRect.width(), permsMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, index.data(fileRowPermissionsRole).toString());
    } else {
        QFont font = option.font;
        font.setPixelSize(12);
        painter->setFont(font);
        const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
        painter->setPen(emphasized ? QColor(Qt::white) : colour);
        const QRect textRect = cell.adjusted(4, 0, -m_metaTrailingInset, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class still measures the width; the height is the same for every row.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), fileRowHeight);
}

void styleFileTable(QTableView *table)
{
    // The view does not own its delegate, so the table is made its parent to delete it.
    table->setItemDelegate(new FileRowDelegate(table));
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Enabling sorting sorts by the header's indicator at once: by name, ascending (the
    // header's own default is descending).
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    // Must follow setSortingEnabled, which turns the arrow on. It stays hidden for the initial
    // sort.
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height comes from here, not from the delegate's size hint, so both use the same
    // constant.
    table->verticalHeader()->setDefaultSectionSize(fileRowHeight);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, columnWidths[c]);
    table->horizontalHeader()->setMinimumSectionSize(40);
    // The Name column takes what the others leave, so a scroller shows only where the columns
    // at their narrowest do not fit: a pane too small for them scrolls rather than cut the last.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setStyleSheet(u"QTableView { background: transparent; border: none; color: #E8E8E8; outline: none; }"
                         "QHeaderView::section { background: #171819; color: #A0A0A0; border: none;"
                         " border-bottom: 1px solid #34373F; border-right: 1px solid rgba(52, 55, 63, 0.6);"
                         " padding: 4px 6px; font-size: 11px; }"_s);
    // Connected last, so the initial sort above does not count: the arrow appears from the first
    // later change of sorting.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, table,
                     [table] { table->horizontalHeader()->setSortIndicatorShown(true); });
}

void limitFileColumns(QTableView *table, const std::array<FileColumnLimits, 4> &limits)
{
    QHeaderView *header = table->horizontalHeader();
    // The header has a single minimum for all columns, so it gets the smallest. With minimums of
    // 120, 60, 70 and 90 it is 60, and a Name column dragged to 80 is brought back to 120 by the
    // handler below.
    int narrowest = limits[0].minimum;
    for (const FileColumnLimits &limit : limits)
        narrowest = std::min(narrowest, limit.minimum);
    header->setMinimumSectionSize(narrowest);
    // The limits are copied in, as the connection outlives the argument.
    const auto hold = [header, limits](int section) {
        if (section < 0 || section >= int(limits.size()))
            return;
        const int width = header->sectionSize(section);
        // Each minimum must not exceed its maximum, or the result of clamp is undefined.
        const int held = std::clamp(width, limits[section].minimum, limits[section].maximum);
        // resizeSection sends sectionResized again and re-enters this handler; the second pass
        // finds the width already held, which ends the recursion.
        if (held != width)
            header->resizeSection(section, held);
    };
    QObject::connect(header, &QHeaderView::sectionResized, table, [hold](int section) { hold(section); });
    for (int section = 0; section < int(limits.size()); ++section)
        hold(section);
}

QString layoutNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 280 becomes "280.0" and 280.5 stays as it is. Infinity, NaN and exponent forms get no
    // suffix.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

void fitFileNameColumn(QTableView *table, int minimumWidth, QStringView diagnosticTag)
{
    int others = 0;
    for (int c = 1; c < table->model()->columnCount(); ++c)
        others += table->columnWidth(c);
    // The viewport's width leaves out a visible vertical scroller, which the table's own width
    // would include.
    const int containerWidth = table->viewport()->width();
    // With the others at 310 and a minimum of 150, a viewport of 640 gives 330. One of 400 would
    // leave 90, so 150 is used and the table scrolls sideways.
    const int width = std::max(minimumWidth, containerWidth - others);
    const int was = table->columnWidth(0);
    // Written even when the width stays the same; the total counts the Name column's old width,
    // before the change below.
    if (!diagnosticTag.isEmpty())
        diagnostic(diagnosticTag,
                   u"resizeName containerW=%1 fixedW=%2 nameW=%3 (was %4) totalColW\u2248%5"_s.arg(
                       layoutNumber(containerWidth), layoutNumber(others), layoutNumber(width), layoutNumber(was),
                       layoutNumber(was + others)));
    if (was != width)
        table->setColumnWidth(0, width);
}

} // namespace obre
