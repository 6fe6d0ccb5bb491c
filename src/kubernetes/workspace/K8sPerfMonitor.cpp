#include "kubernetes/workspace/K8sPerfMonitor.h"

#include "core/Diagnostics.h"
#include "kubernetes/store/K8sColumnLayout.h"

#include <QThread>

#include <cmath>

namespace obre {

namespace {

// A figure of a frame as a whole number, truncated toward zero; one that is not finite as 0.
qint64 whole(double value)
{
    return std::isfinite(value) ? qint64(std::trunc(value)) : 0;
}

} // namespace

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
    if (workspaceBodyEvals + podsTableEvals + tableViewGeoEvals + rowBodyEvals + columnLayoutPasses < 1)
        return std::nullopt;
    const QString sidebar = !lastSidebarVisible ? QStringLiteral("\u2014")
        : *lastSidebarVisible                   ? QStringLiteral("true")
                                                : QStringLiteral("false");
    const QString line = QStringLiteral("sidebarVisible=%1 workspaceWidth=%2 rowCount=%3 resolvedFlex=%4 "
                                        "visibleRows=%5 workspaceBodyEvals=%6 podsTableEvals=%7 "
                                        "tableViewGeoEvals=%8 bodyRebuildCount=%9 columnLayoutPasses=%10")
                             .arg(sidebar)
                             .arg(lastWorkspaceWidth)
                             .arg(lastRowCount)
                             .arg(whole(lastResolvedFlex))
                             .arg(visibleRowIds.size())
                             .arg(workspaceBodyEvals)
                             .arg(podsTableEvals)
                             .arg(tableViewGeoEvals)
                             .arg(rowBodyEvals)
                             .arg(columnLayoutPasses);
    workspaceBodyEvals = podsTableEvals = tableViewGeoEvals = rowBodyEvals = columnLayoutPasses = 0;
    // Emptied in place: the next quarter second fills about as many again.
    visibleRowIds.removeIf([](const QString &) { return true; });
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

QString K8sPerfMonitor::columnLayoutLine(const QString &key, const K8sColumnLayout &layout, int windowWidth,
                                         double workspaceWidth, double tableWidth)
{
    constexpr int padding = 28;
    const double flex = layout.resolvedFlexWidth();
    double fixedSum = 0;
    QStringList widths;
    for (const K8sColumn &column : layout.columns()) {
        if (!column.isFlexible)
            fixedSum += column.width;
        widths << QStringLiteral("%1=%2").arg(column.id).arg(whole(column.isFlexible ? flex : column.width));
    }
    const double contentWidth = fixedSum + flex + padding;
    return QStringLiteral("layout=%1 windowWidth=%2 workspaceWidth=%3 tableWidth=%4 scrollViewWidth=%4 "
                          "contentWidth=%5 overflow=%6 resolvedFlex=%7 fixedSum=%8 padding=%9 columnWidths={ %10 }")
        .arg(key)
        .arg(windowWidth)
        .arg(whole(workspaceWidth))
        .arg(whole(tableWidth))
        .arg(whole(contentWidth))
        .arg(whole(contentWidth - tableWidth))
        .arg(whole(flex))
        .arg(whole(fixedSum))
        .arg(padding)
        .arg(widths.join(u' '));
}

void K8sPerfMonitor::logColumnLayout(const QString &key, const K8sColumnLayout &layout, int windowWidth,
                                     double workspaceWidth, double tableWidth)
{
    if (m_enabled)
        diagnostic(u"LAYOUT", columnLayoutLine(key, layout, windowWidth, workspaceWidth, tableWidth));
}

void K8sPerfMonitor::countColumnLayoutPass(const K8sColumnLayout &layout)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!layout.lastFlex())
        return;
    ++columnLayoutPasses;
    lastResolvedFlex = layout.lastFlex()->resolved;
}

void K8sPerfMonitor::printOnce(const QString &text)
{
    const QString key = QStringLiteral("verbatim::") + text;
    if (m_printedOnce.contains(key))
        return;
    m_printedOnce.insert(key);
    // Written as it is; a text that opens with a tag is kept apart under it, as long as the
    // line reads the same.
    const qsizetype close = text.startsWith(u'[') ? text.indexOf(u']') : -1;
    DiagnosticLine line{QtInfoMsg, QString(), text};
    if (close > 1) {
        const DiagnosticLine tagged{QtInfoMsg, text.mid(1, close - 1), text.mid(close + 2)};
        if (tagged.line() == text)
            line = tagged;
    }
    diagnostic(line);
}

QString K8sPerfMonitor::rectText(const QRectF &rect)
{
    // The origin as it is; only the size is standardized (never negative).
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(whole(rect.x()))
        .arg(whole(rect.y()))
        .arg(whole(std::abs(rect.width())))
        .arg(whole(std::abs(rect.height())));
}

QString K8sPerfMonitor::pointText(const QPointF &point)
{
    return QStringLiteral("(%1,%2)").arg(whole(point.x())).arg(whole(point.y()));
}

QList<DiagnosticLine> K8sPerfMonitor::geometryReport() const
{
    QList<DiagnosticLine> lines;
    lines.append({QtInfoMsg, QStringLiteral("GEOMETRY"),
                  QStringLiteral("workspaceFrame=%1 scrollViewFrame=%2 lazyVStackFrame=%3 headerFrame=%4 rowFrame=%5 "
                                 "contentOffset=%6 visibleRect=%7 clipViewBounds=%8")
                      .arg(rectText(lastWorkspaceFrame), rectText(lastScrollViewFrame), rectText(lastLazyVStackFrame),
                           rectText(lastHeaderFrame), rectText(lastRowFrame), pointText(lastContentOffset),
                           rectText(lastVisibleRect), rectText(lastClipViewBounds))});
    if (!m_labeledFrames.isEmpty()) {
        // One write, so the entries stay under their heading.
        QString text = QStringLiteral("labeledFrames:");
        for (auto it = m_labeledFrames.cbegin(); it != m_labeledFrames.cend(); ++it)
            text += QStringLiteral("\n            %1 = (%2,%3 %4x%5)")
                        .arg(it.key().left(28).leftJustified(28, u' '))
                        .arg(whole(it->x()))
                        .arg(whole(it->y()))
                        .arg(whole(it->width()))
                        .arg(whole(it->height()));
        lines.append({QtInfoMsg, QStringLiteral("POD-PATH"), text});
    }
    const double table = lastScrollViewFrame.width();
    const double header = lastHeaderFrame.width();
    const double row = lastRowFrame.width();
    const double stack = lastLazyVStackFrame.width();
    lines.append({QtInfoMsg, QStringLiteral("TABLE-POS"),
                  QStringLiteral("tableWidth=%1 headerWidth=%2 rowWidth=%3 lazyVStackWidth=%4 headerOriginX=%5 "
                                 "rowOriginX=%6 predictCenterHeader=%7 predictCenterRow=%8 predictLeadingRow=0 "
                                 "predictTrailingRow=%9 computedPadding=28")
                      .arg(whole(table))
                      .arg(whole(header))
                      .arg(whole(row))
                      .arg(whole(stack))
                      .arg(whole(lastHeaderFrame.x()))
                      .arg(whole(lastRowFrame.x()))
                      .arg(whole((stack - header) * 0.5))
                      .arg(whole((stack - row) * 0.5))
                      .arg(whole(stack - row))});
    return lines;
}

void K8sPerfMonitor::reportWorkspaceGeometry()
{
    if (!m_enabled)
        return;
    for (const DiagnosticLine &line : geometryReport())
        diagnostic(line);
}

} // namespace obre

#include "moc_K8sPerfMonitor.cpp"
