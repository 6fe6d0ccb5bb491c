#pragma once

#include "sftp/SFTPDisplayOrder.h"
#include "sftp/SFTPItem.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

#include <functional>

#include <optional>

namespace obre {

// The remote rows as four columns, Name, Size, Kind and Modified, in the order given. A new
// list of the same paths (only sizes changed) updates the Size column in place; sorting by a
// header is left to the browser view, which gives the rows again in the new order.
class SFTPTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, size, kind, modified, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<SFTPItem> &items, const QHash<QString, FolderSizeState> &folderSizes);
    const QList<SFTPItem> &items() const { return m_items; }
    std::optional<SFTPItem> itemAt(int row) const;
    // The rows of those paths that are shown.
    QHash<QString, int> rowsOf(const QSet<QString> &paths) const;
    QString sizeText(const SFTPItem &item) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The header asks; the view decides the order.
    void sort(int column, Qt::SortOrder order) override;

    // Drag and drop go to the browser view.
    std::function<QMimeData *(const QList<SFTPItem> &items)> makeDragData;
    std::function<bool(const QMimeData *data)> acceptsDrop;
    std::function<bool(const QMimeData *data)> dropData;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

signals:
    void sortRequested(SFTPSortOrder order);

private:
    QList<SFTPItem> m_items;
    QHash<QString, FolderSizeState> m_sizes;
};

} // namespace obre
