#pragma once

#include "helm/catalog/HelmCatalogModel.h"

#include <QAbstractTableModel>
#include <QRgb>

namespace obre {

// The colour and symbol an icon shows while a chart has no icon, by its repository's id
// (compared exactly); any other id gets the grey box.
struct HelmIconFallback {
    QRgb color;
    const char *symbol;
    static HelmIconFallback of(const QString &repoId);
};

// The chart catalog as a table: one row per chart, its first version's figures in the columns
// of the "helmcatalog" layout. A new list redraws exactly the rows whose chart differs, its
// versions included, so a refreshed catalog shows new descriptions, versions and icons.
class HelmChartTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { chartIdRole = Qt::UserRole + 1, iconRole, repoIdRole };

    explicit HelmChartTableModel(QList<QString> columnIds, QObject *parent = nullptr);

    void setCharts(const QList<HelmChartEntry> &charts);
    const QList<HelmChartEntry> &charts() const { return m_charts; }
    // The selected chart's id ("" for none); its row is redrawn.
    void setSelectedId(const QString &id);
    const QString &selectedId() const { return m_selectedId; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The texts the row's menu copies: "helm install redis bitnami/redis" and
    // "helm search repo bitnami/redis".
    static QString installCommand(const HelmChartEntry &chart);
    static QString searchCommand(const HelmChartEntry &chart);
    // The text of a column for a chart: "—" for a missing version or app version.
    static QString cellText(const HelmChartEntry &chart, const QString &columnId);

private:
    void changedRow(int row);

    QList<QString> m_columnIds;
    QList<HelmChartEntry> m_charts;
    QString m_selectedId;
};

} // namespace obre
