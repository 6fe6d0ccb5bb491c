#include "kubernetes/workspace/K8sPerfMonitor.h"

#include "core/Diagnostics.h"

namespace obre {

K8sPerfMonitor::K8sPerfMonitor(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &K8sPerfMonitor::emitSummary);
    setEnabled(qEnvironmentVariableIntValue("OBRE_K8S_PERF") == 1);
}

void K8sPerfMonitor::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

std::optional<QString> K8sPerfMonitor::takeSummary()
{
    const qint64 moved =
        workspaceBuilds + modelInserts + modelChanges + modelRemovals + filterPasses + sortPasses + rowsPainted;
    if (moved < 1)
        return std::nullopt;
    const QString line = QStringLiteral("workspaceWidth=%1 rowCount=%2 workspaceBuilds=%3 inserts=%4 changes=%5 "
                                        "removals=%6 filterPasses=%7 lastFilterMs=%8 sortPasses=%9 lastSortMs=%10 "
                                        "rowsPainted=%11 paintMs=%12")
                             .arg(lastWorkspaceWidth)
                             .arg(lastRowCount)
                             .arg(workspaceBuilds)
                             .arg(modelInserts)
                             .arg(modelChanges)
                             .arg(modelRemovals)
                             .arg(filterPasses)
                             .arg(double(lastFilterMicros) / 1000.0, 0, 'f', 2)
                             .arg(sortPasses)
                             .arg(double(lastSortMicros) / 1000.0, 0, 'f', 2)
                             .arg(rowsPainted)
                             .arg(double(paintMicros) / 1000.0, 0, 'f', 2);
    workspaceBuilds = modelInserts = modelChanges = modelRemovals = 0;
    filterPasses = sortPasses = rowsPainted = paintMicros = 0;
    return line;
}

void K8sPerfMonitor::emitSummary()
{
    if (!m_enabled)
        return;
    if (const auto line = takeSummary())
        diagnostic(u"PODS-PERF", *line);
}

void K8sPerfMonitor::firstRender(const QString &label)
{
    if (!m_enabled || m_printedOnce.contains(label))
        return;
    m_printedOnce.insert(label);
    diagnostic(u"POD-PATH", QStringLiteral("FIRST_RENDER ") + label);
}

void K8sPerfMonitor::logColumnLayout(const QString &key, int workspaceWidth, int tableWidth,
                                     const QList<int> &columnWidths)
{
    if (!m_enabled)
        return;
    int contentWidth = 0;
    QStringList widths;
    for (const int width : columnWidths) {
        contentWidth += width;
        widths << QString::number(width);
    }
    diagnostic(u"LAYOUT",
               QStringLiteral("layout=%1 workspaceWidth=%2 tableWidth=%3 contentWidth=%4 overflow=%5 "
                              "columnWidths={ %6 }")
                   .arg(key)
                   .arg(workspaceWidth)
                   .arg(tableWidth)
                   .arg(contentWidth)
                   .arg(contentWidth - tableWidth)
                   .arg(widths.join(u' ')));
}

} // namespace obre

#include "moc_K8sPerfMonitor.cpp"
