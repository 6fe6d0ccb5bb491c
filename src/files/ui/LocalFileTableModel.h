#pragma once

#include "files/local/LocalFileSorting.h"
#include "files/ui/FileTable.h"

#include <QAbstractTableModel>

#include <optional>

namespace obre {

// The listing as four columns, Name, Size, Kind and Modified. Rows keep the order given until
// a column is sorted; by size they follow the folder sizes as they arrive.
class LocalFileTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, size, kind, modified, columnCount_ };
    enum Role {
        PermissionsRole = fileRowPermissionsRole,
        ItemRole,
        TintRole = fileRowTintRole,
        SymbolRole = fileRowSymbolRole,
        IconRole = fileRowIconRole
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setItems(const QList<localfiles::LocalFileItem> &items);
    void setFolderSizes(const QHash<QString, localfiles::FolderSizeState> &sizes,
                        const QHash<QString, qint64> &partial);
    const QList<localfiles::LocalFileItem> &items() const { return m_items; }
    std::optional<localfiles::LocalFileItem> itemAt(int row) const;
    // The text and the colour of a row's Size cell.
    QString sizeText(const localfiles::LocalFileItem &item) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    QList<localfiles::LocalFileItem> m_items;
    QHash<QString, localfiles::FolderSizeState> m_sizes;
    QHash<QString, qint64> m_partial;
    std::optional<localfiles::LocalSortKey> m_sortKey;
    bool m_ascending = true;
};

} // namespace obre
