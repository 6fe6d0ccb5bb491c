/*
 * Feeds the remote listing to a table view from two stored pieces: the items, in the order
 * received, and a map of folder size states keyed by path. setRows() replaces both and decides
 * between redrawing cells and resetting the model; data() derives texts, icons and tints from them
 * on each request. The model neither sorts nor handles drags itself: sorting leaves as a signal,
 * and drag and drop go through callbacks that may be unset.
 */
#include "sftp/ui/SFTPTableModel.h"

#include "files/local/LocalFileItem.h"
#include "files/ui/FileTable.h"

#include "files/transfer/SFTPRemoteDragPayload.h"
#include "platform/ui/SystemFolderIcon.h"

#include <QColor>
#include <QSet>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

const QColor secondary(0xA0, 0xA0, 0xA0);
const QColor tertiary(0x6E, 0x6E, 0x6E);
const QColor linkTint = QColor::fromRgbF(0.46f, 0.89f, 0.97f);
const QColor folderTint(0x64, 0xB5, 0xF6);

} // namespace

void SFTPTableModel::setRows(const QList<SFTPItem> &items, const QHash<QString, FolderSizeState> &folderSizes)
{
    // Paths are compared position by position, so a new order counts as a change: a, b followed by
    // b, a resets the model. Two empty lists count as the same.
    bool samePaths = items.size() == m_items.size();
    for (qsizetype i = 0; samePaths && i < items.size(); ++i)
        samePaths = items[i].path == m_items[i].path;
    if (samePaths) {
        // The same rows keep the table as it is, its selection and scroll position too; entries
        // whose size, permissions or date changed are redrawn in place.
        if (items != m_items) {
            m_items = items;
            m_sizes = folderSizes;
            if (!m_items.isEmpty())
                emit dataChanged(index(0, 0), index(int(m_items.size()) - 1, columnCount_ - 1));
            return;
        }
        if (folderSizes != m_sizes) {
            m_sizes = folderSizes;
            // Only the Size column depends on the folder states, and a state changes both its text
            // and its colour, hence the two roles. An empty list has no last row to name.
            if (!m_items.isEmpty())
                emit dataChanged(index(0, size), index(int(m_items.size()) - 1, size), {Qt::DisplayRole, Qt::ForegroundRole});
        }
        return;
    }
    beginResetModel();
    m_items = items;
    m_sizes = folderSizes;
    endResetModel();
}

std::optional<SFTPItem> SFTPTableModel::itemAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return std::nullopt;
    return m_items[row];
}

QHash<QString, int> SFTPTableModel::rowsOf(const QSet<QString> &paths) const
{
    // One pass with lookups in the (small) set: cheaper than indexing every path of a long
    // listing after each new order.
    QHash<QString, int> rows;
    if (paths.isEmpty())
        return rows;
    // Stops as soon as every wanted path is found: two paths at rows 3 and 5 of a long listing end
    // the pass after row 5. Paths not listed are missing from the result, so callers must not
    // expect an entry for each.
    for (qsizetype i = 0; i < m_items.size() && rows.size() < paths.size(); ++i)
        if (paths.contains(m_items[i].path))
            rows.insert(m_items[i].path, int(i));
    return rows;
}

QString SFTPTableModel::sizeText(const SFTPItem &item) const
{
    if (!item.isDirectory)
        return localfiles::formatByteCount(item.size);
    // A folder's own size field is never shown. Without a recorded state it gets the same dash as
    // a failed calculation, while a running one shows an ellipsis.
    const auto found = m_sizes.constFind(item.path);
    if (found == m_sizes.cend())
        return u"\u2014"_s;
    switch (found->state) {
    case FolderSizeState::Case::calculated:
        return localfiles::formatByteCount(found->bytes);
    case FolderSizeState::Case::calculating:
        return u"\u2026"_s;
    case FolderSizeState::Case::failed:
    case FolderSizeState::Case::notApplicable:
        return u"\u2014"_s;
    }
    return {};
}

int SFTPTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

int SFTPTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant SFTPTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const SFTPItem &item = m_items[index.row()];
    switch (index.column()) {
    case name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return item.shownName();
        if (role == fileRowPermissionsRole)
            return item.permissions;
        // A folder shows the desktop's folder icon untinted; the tinted symbol stands in only
        // where the desktop has none.
        if (role == fileRowIconRole && item.isDirectory)
            return systemFolderIcon();
        if (role == fileRowSymbolRole)
            return item.iconName();
        // The folder test comes first, so an item marked as both directory and symlink takes the
        // folder tint.
        if (role == fileRowTintRole)
            return item.isDirectory ? folderTint : item.isSymlink ? linkTint : secondary;
        return {};
    case size:
        if (role == Qt::DisplayRole)
            return sizeText(item);
        if (role == Qt::ForegroundRole) {
            const auto found = m_sizes.constFind(item.path);
            // A size state counts only for directories; a file whose path has an entry in the map
            // keeps the normal colour.
            const bool running = item.isDirectory && found != m_sizes.cend()
                && found->state == FolderSizeState::Case::calculating;
            return running ? tertiary : secondary;
        }
        return {};
    case kind:
        if (role == Qt::DisplayRole)
            return item.kindLabel();
        if (role == Qt::ForegroundRole)
            return secondary;
        return {};
    case modified:
        if (role == Qt::DisplayRole)
            return item.modified;
        if (role == Qt::ForegroundRole)
            return secondary;
        return {};
    default:
        return {};
    }
}

QVariant SFTPTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Listed in the order of the Column enum, as are the keys in sort(); a new column needs an
    // entry in both arrays.
    static const QString titles[] = {u"Name"_s, u"Size"_s, u"Kind"_s, u"Modified"_s};
    return section >= 0 && section < columnCount_ ? titles[section] : QVariant();
}

Qt::ItemFlags SFTPTableModel::flags(const QModelIndex &index) const
{
    // The flags are added for an invalid index too, which lets the empty space below the rows
    // accept a drop.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void SFTPTableModel::sort(int column, Qt::SortOrder order)
{
    static const SFTPSortKey keys[] = {SFTPSortKey::name, SFTPSortKey::size, SFTPSortKey::kind, SFTPSortKey::modified};
    // Qt passes column -1 to ask for no sorting; that request is ignored and the present order
    // stays. Column 1 descending, by contrast, emits the size key with false.
    if (column < 0 || column >= columnCount_)
        return;
    emit sortRequested({keys[column], order == Qt::AscendingOrder});
}

QStringList SFTPTableModel::mimeTypes() const
{
    return {u"text/uri-list"_s, QString(remoteItemMimeType)};
}

QMimeData *SFTPTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<SFTPItem> dragged;
    QSet<int> rows;
    // A selected row arrives as one index per selected cell, so three full rows give twelve
    // indexes but must yield three items. The row set drops the repeats and keeps the order of
    // first appearance.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && index.row() < m_items.size() && !rows.contains(index.row())) {
            rows.insert(index.row());
            dragged.append(m_items[index.row()]);
        }
    // Null tells the view that there is nothing to drag.
    return dragged.isEmpty() || !makeDragData ? nullptr : makeDragData(dragged);
}

bool SFTPTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Row, column and parent are ignored: a drop means the same anywhere on the listing. Without a
    // callback it is refused.
    return acceptsDrop && acceptsDrop(data);
}

bool SFTPTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &)
{
    return action != Qt::IgnoreAction && dropData && dropData(data);
}

} // namespace obre

#include "moc_SFTPTableModel.cpp"
