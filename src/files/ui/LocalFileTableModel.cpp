/*
 * Holds a folder listing as a flat table and answers a view's questions about text, colour, icon
 * and order. Rows live in m_items in the order shown, so a row number is also an index into that
 * list. setItems() either updates rows in place or resets the model, while setFolderSizes() brings
 * folder sizes that are kept apart from the items, keyed by path. sort() remembers its key and
 * direction, and setFolderSizes() uses them to sort again when the rows stand in size order.
 * data() reads this state and changes none of it.
 */
#include "files/ui/LocalFileTableModel.h"

#include "platform/ui/Symbols.h"
#include "platform/ui/SystemFolderIcon.h"

#include <QColor>
#include <QFont>
#include <QSet>

#include <algorithm>

namespace obre {

using namespace Qt::StringLiterals;
using namespace obre::localfiles;

namespace {

const QColor secondary(0xA0, 0xA0, 0xA0);
const QColor tertiary(0x6E, 0x6E, 0x6E);

// Compares by id and ignores order, so a fresh listing 3, 1, 2 matches rows sorted as 1, 2, 3.
// With equal sizes and ids unique within each list, checking one direction is enough.
bool sameEntries(const QList<LocalFileItem> &a, const QList<LocalFileItem> &b)
{
    if (a.size() != b.size())
        return false;
    QSet<QUuid> ids;
    for (const LocalFileItem &item : b)
        ids.insert(item.id);
    return std::all_of(a.cbegin(), a.cend(), [&ids](const LocalFileItem &item) { return ids.contains(item.id); });
}

// Leaves the id out: setItems() calls it on two readings already paired by id, and a difference
// here means the row has to be redrawn.
bool sameReading(const LocalFileItem &a, const LocalFileItem &b)
{
    return a.url == b.url && a.isDirectory == b.isDirectory && a.isSymlink == b.isSymlink && a.size == b.size
        && a.permissions == b.permissions && a.modified == b.modified;
}

} // namespace

void LocalFileTableModel::setItems(const QList<LocalFileItem> &items)
{
    // The same entries (a filter that still lets every row through) keep the order the user
    // sorted them in. An entry read again in place (a file saved from the editor) keeps its id,
    // so its row takes the new reading where it stands.
    if (sameEntries(items, m_items)) {
        // Pointers into items are enough, since the map does not outlive this call.
        QHash<QUuid, const LocalFileItem *> incoming;
        for (const LocalFileItem &item : items)
            incoming.insert(item.id, &item);
        for (int row = 0; row < m_items.size(); ++row) {
            const LocalFileItem &fresh = *incoming.value(m_items[row].id);
            if (sameReading(fresh, m_items[row]))
                continue;
            m_items[row] = fresh;
            // No role list is given, which tells views that any role of the row may have changed,
            // icon and tint as well as text.
            emit dataChanged(index(row, 0), index(row, columnCount_ - 1));
        }
        return;
    }
    // Other entries replace the whole list and are shown in the order given; no sort is applied
    // here.
    beginResetModel();
    m_items = items;
    endResetModel();
}

void LocalFileTableModel::setFolderSizes(const QHash<QString, FolderSizeState> &sizes,
                                         const QHash<QString, qint64> &partial)
{
    if (sizes == m_sizes && partial == m_partial)
        return;
    m_sizes = sizes;
    m_partial = partial;
    // Before any sort the key is empty and compares unequal. In size order new sizes can move
    // rows, so the list is sorted again and announced as a layout change, which makes a separate
    // dataChanged() needless.
    if (m_sortKey == LocalSortKey::size) {
        emit layoutAboutToBeChanged();
        sortItems(m_items, LocalSortKey::size, m_ascending, m_sizes);
        emit layoutChanged();
        return;
    }
    // An empty list would give a last row of -1. Only the Size column depends on the folder sizes,
    // through its text and its colour.
    if (!m_items.isEmpty())
        emit dataChanged(index(0, size), index(int(m_items.size()) - 1, size), {Qt::DisplayRole, Qt::ForegroundRole});
}

std::optional<LocalFileItem> LocalFileTableModel::itemAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return std::nullopt;
    return m_items[row];
}

QString LocalFileTableModel::sizeText(const LocalFileItem &item) const
{
    // A file carries its own size, which may be missing; a folder's size is looked up by path.
    if (!item.isDirectory)
        return item.size ? formatByteCount(*item.size) : u"\u2014"_s;
    const auto found = m_sizes.constFind(item.path());
    if (found == m_sizes.cend())
        return u"\u2014"_s;
    switch (found->state) {
    case FolderSizeState::Case::calculated:
        return formatByteCount(found->bytes);
    case FolderSizeState::Case::calculating:
        return u"\u2026"_s;
    case FolderSizeState::Case::failed:
    case FolderSizeState::Case::notApplicable:
        return u"\u2014"_s;
    }
    return {};
}

int LocalFileTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int LocalFileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant LocalFileTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const LocalFileItem &item = m_items[index.row()];
    // Answered for any column with the row number, not the entry itself; itemAt() turns that
    // number into the entry.
    if (role == ItemRole)
        return QVariant::fromValue(index.row());
    switch (index.column()) {
    case name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return item.name();
        if (role == PermissionsRole)
            return item.permissions;
        if (role == SymbolRole)
            return iconSymbolName(item);
        // A folder shows the desktop's own folder icon, untinted.
        if (item.isDirectory && (role == IconRole || role == Qt::DecorationRole))
            return systemFolderIcon();
        // Folders leave before the shared tint branch below, so its body runs for files alone.
        if (item.isDirectory && role == TintRole)
            return {};
        if (role == TintRole || role == Qt::DecorationRole) {
            const Rgb tint = iconTintColor(item);
            const QColor colour = QColor::fromRgbF(float(tint.red), float(tint.green), float(tint.blue));
            if (role == TintRole)
                return colour;
            return Symbols::icon(iconSymbolName(item), colour);
        }
        if (role == Qt::AccessibleTextRole)
            return item.name();
        return {};
    case size:
        if (role == Qt::DisplayRole)
            return sizeText(item);
        if (role == Qt::ForegroundRole) {
            const auto found = m_sizes.constFind(item.path());
            // The end check has to precede found->is(), as a folder without an entry has nothing
            // to read.
            const bool running =
                item.isDirectory && found != m_sizes.cend() && found->is(FolderSizeState::Case::calculating);
            return running ? tertiary : secondary;
        }
        return {};
    case kind:
        if (role == Qt::DisplayRole)
            return kindLabel(item);
        if (role == Qt::ForegroundRole)
            return secondary;
        return {};
    case modified:
        if (role == Qt::DisplayRole)
            return item.modified ? formatModifiedDate(*item.modified) : u"\u2014"_s;
        if (role == Qt::ForegroundRole)
            return secondary;
        return {};
    default:
        return {};
    }
}

QVariant LocalFileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles{u"Name"_s, u"Size"_s, u"Kind"_s, u"Modified"_s};
    return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

void LocalFileTableModel::sort(int column, Qt::SortOrder order)
{
    // Indexed by column, so the order must follow the Column enum: column 1 is size and keys[1] is
    // LocalSortKey::size.
    static constexpr LocalSortKey keys[] = {LocalSortKey::name, LocalSortKey::size, LocalSortKey::kind,
                                            LocalSortKey::modified};
    // A column of -1, Qt's way of saying no sort column, leaves the rows and the remembered key as
    // they are.
    if (column < 0 || column >= columnCount_)
        return;
    m_sortKey = keys[column];
    m_ascending = order == Qt::AscendingOrder;
    emit layoutAboutToBeChanged();
    sortItems(m_items, *m_sortKey, m_ascending, m_sizes);
    emit layoutChanged();
}

} // namespace obre

#include "moc_LocalFileTableModel.cpp"
