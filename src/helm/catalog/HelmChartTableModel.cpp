/*
 * Presents a list of charts to a Qt view, with the column ids given at construction deciding what
 * each column holds. setCharts() compares the new list with the held one and signals either a full
 * reset or single changed rows. data() answers from the held list, through cellText() for display
 * and through custom roles for the icon and the ids. The selected id is kept beside the charts and
 * outlives a new list.
 */
#include "helm/catalog/HelmChartTableModel.h"

#include "helm/catalog/HelmRepositoryBrand.h"

#include <array>

namespace obre {

HelmIconFallback HelmIconFallback::of(const QString &repoId)
{
    struct Entry {
        const char *id;
        HelmIconFallback fallback;
    };
    // QRgb is laid out as 0xAARRGGBB, so the leading FF makes these colours opaque.
    static constexpr std::array entries{
        Entry{"bitnami", {0xFF0077B6, "seal"}},
        Entry{"grafana", {0xFFF46800, "chart.line.uptrend.xyaxis"}},
        Entry{"prometheus-community", {0xFFE6522C, "gauge.with.needle"}},
        Entry{"ingress-nginx", {0xFF009639, "arrow.triangle.2.circlepath"}},
        Entry{"cert-manager", {0xFF0077BB, "checkmark.shield"}},
        Entry{"argo", {0xFFEF7B4D, "arrow.2.circlepath"}},
        Entry{"hashicorp", {0xFF7B42BC, "lock.shield"}},
        Entry{"istio", {0xFF466BB0, "network"}},
        Entry{"datadoghq", {0xFF632CA6, "dog"}},
    };
    for (const Entry &entry : entries)
        if (repoId == QLatin1StringView(entry.id))
            return entry.fallback;
    return {0xFF4B5563, "shippingbox"};
}

HelmChartTableModel::HelmChartTableModel(QList<QString> columnIds, QObject *parent)
    : QAbstractTableModel(parent), m_columnIds(std::move(columnIds))
{
}

void HelmChartTableModel::setCharts(const QList<HelmChartEntry> &charts)
{
    // Rows count as the same when the ids agree in number and order; [A, B] against [B, A] is a
    // reset. Signalling single rows instead lets a view keep its selection and current index,
    // which a reset drops.
    const bool sameRows = charts.size() == m_charts.size()
        && std::equal(charts.cbegin(), charts.cend(), m_charts.cbegin(),
                      [](const HelmChartEntry &a, const HelmChartEntry &b) { return a.id() == b.id(); });
    if (!sameRows) {
        beginResetModel();
        m_charts = charts;
        endResetModel();
        return;
    }
    for (int row = 0; row < charts.size(); ++row) {
        if (charts.at(row) == m_charts.at(row))
            continue;
        // Stored before the signal, because a view may call data() while dataChanged is being
        // delivered.
        m_charts[row] = charts.at(row);
        changedRow(row);
    }
}

void HelmChartTableModel::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    const QString previous = std::exchange(m_selectedId, id);
    // An empty id matches no row, since a chart's id holds at least the slash. Selecting from
    // nothing therefore redraws just the new row, and clearing the selection just the old one.
    for (int row = 0; row < m_charts.size(); ++row)
        if (m_charts.at(row).id() == previous || m_charts.at(row).id() == id)
            changedRow(row);
}

void HelmChartTableModel::changedRow(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int HelmChartTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children; Qt expects zero here.
    return parent.isValid() ? 0 : int(m_charts.size());
}

int HelmChartTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnIds.size());
}

QVariant HelmChartTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_charts.size() || index.column() >= m_columnIds.size())
        return {};
    const HelmChartEntry &chart = m_charts.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(chart, m_columnIds.at(index.column()));
    case chartIdRole:
        return chart.id();
    case iconRole:
        return chart.current() ? chart.current()->icon.value_or(QString()) : QString();
    case repoIdRole:
        return chart.repoId;
    default:
        return {};
    }
}

QString HelmChartTableModel::installCommand(const HelmChartEntry &chart)
{
    // The first name is the release to create. The rest is the chart reference, which helm
    // resolves through a repository added under that id.
    return QStringLiteral("helm install ") + chart.name + u' ' + chart.repoId + u'/' + chart.name;
}

QString HelmChartTableModel::searchCommand(const HelmChartEntry &chart)
{
    return QStringLiteral("helm search repo ") + chart.repoId + u'/' + chart.name;
}

QString HelmChartTableModel::cellText(const HelmChartEntry &chart, const QString &columnId)
{
    const HelmChartVersion *first = chart.current();
    const QString dash = QStringLiteral("\u2014");
    if (columnId == u"name")
        return chart.name;
    if (columnId == u"description")
        return first ? first->description.value_or(QString()) : QString();
    if (columnId == u"repository")
        return HelmRepositoryBrand::brand(chart.repoId).displayName;
    if (columnId == u"version")
        return first ? first->version : dash;
    if (columnId == u"appVersion")
        return first && first->appVersion ? *first->appVersion : dash;
    return {};
}

} // namespace obre
