#pragma once

#include "globalsearch/GlobalSearch.h"

#include <QAbstractListModel>

namespace obre {

// The ranked hits laid out for display: per visible category a divider (not before the
// first), a header and its hits. Each hit row knows its position in the ranked order.
class GlobalSearchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class RowKind { divider, header, hit };
    enum Role {
        KindRole = Qt::UserRole + 1,
        CategoryRole,
        RankRole, // position in the ranked order
        SubtitleRole,
        IconRole,
        StatusRole, // int of ClusterConnectionVisualState, invalid without a dot
        SelectedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setResults(const QList<GlobalSearchResult> &ranked);
    void setSelectedRank(int rank);
    // The display row of the hit at that ranked position, -1 when there is none.
    int rowOfRank(int rank) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Row {
        RowKind kind;
        QString category;
        int rank = -1;
    };
    QList<GlobalSearchResult> m_ranked;
    QList<Row> m_rows;
    int m_selectedRank = 0;
};

// The symbol and colour of a category's header.
struct CategorySymbol {
    QString symbol;
    QString colorHex;
};
CategorySymbol categorySymbol(const QString &category);

} // namespace obre
