/*
 * Supplies table cells with figures counted from the cluster's state: numbers per namespace, quota
 * pressure, warning marks, and bindings per service account. recount refreshes both tallies from
 * one state, and figure then answers row by row from what was stored, so cells show the state of
 * the last recount. serves tells whether a kind has a column that needs these figures.
 */
#include "kubernetes/workspace/K8sCountFigures.h"

#include "kubernetes/store/K8sQuotaFigure.h"

namespace obre {

namespace {

using Figure = K8sResourceTableModel::LiveFigure;

// A count in the secondary colour, or dimmed when 0; `alert` draws a count above 0 in red.
Figure count(qint64 value, bool alert = false)
{
    K8sCellStyle style{kinds::cell::secondary, 100, 105, K8sCellStyle::medium, false};
    // Zero is tested before alert, so an alert column without problems is dimmed rather than red
    // and differs from the others in weight alone.
    if (value == 0)
        style = {kinds::cell::muted, 50, 105, alert ? K8sCellStyle::semibold : K8sCellStyle::medium, false};
    else if (alert)
        style = {kinds::cell::error, 100, 105, K8sCellStyle::semibold, false};
    return {QString::number(value), double(value), false, style};
}

} // namespace

std::optional<Figure> namespaceMarks(const NamespaceOperationalCounts &counts)
{
    // The name and its marks stand 6 apart, the marks from each other too.
    constexpr quint8 markSpacing = 6;
    Figure marks;
    if (counts.unhealthyWorkloads >= 1) {
        // A run and its tooltip are added as a pair, here and below, so the two lists keep
        // matching positions.
        marks.runs.append(
            {QStringLiteral("exclamationmark.circle.fill"), kinds::cell::error, 100, K8sCellRun::symbol, 90,
             K8sCellStyle::regular, markSpacing});
        marks.runTooltips << QString::number(counts.unhealthyWorkloads) + QStringLiteral(" unhealthy workload(s)");
    }
    // The pressure is a fraction, not a percentage: 0.95 itself already earns the mark, 0.94 does
    // not.
    if (counts.quotaPressurePercent && *counts.quotaPressurePercent >= 0.95) {
        marks.runs.append(
            {QStringLiteral("gauge.with.dots.needle.67percent"), kinds::cell::error, 100, K8sCellRun::symbol, 90,
             K8sCellStyle::regular, markSpacing});
        marks.runTooltips << QStringLiteral("ResourceQuota at %1% utilisation")
                                 .arg(quotaFigure::percent(*counts.quotaPressurePercent));
    }
    if (marks.runs.isEmpty())
        return std::nullopt;
    return marks;
}

bool K8sCountFigures::serves(const K8sKindTable &kind)
{
    return std::ranges::any_of(kind.columns, [](const K8sColumn &column) {
        // This depends on the order of the enumerators: a figure counted here has to be declared
        // at or after namespacePods, or its columns are not recognised.
        return column.usage >= K8sUsageFigure::namespacePods || column.marks >= K8sUsageFigure::namespacePods;
    });
}

void K8sCountFigures::recount(const KubernetesClusterRuntimeState &state)
{
    m_namespaces = namespaceOperationalCounts(state);
    m_accountBindings = serviceAccountBindingCounts(state);
}

std::optional<Figure> K8sCountFigures::figure(const K8sRow &row, K8sUsageFigure figure) const
{
    if (figure == K8sUsageFigure::accountBindings) {
        // The key has the form "shop/builder" and must match the one serviceAccountBindingCounts
        // uses. An account without an entry counts as 0.
        const qint64 bindings = m_accountBindings.value(row.namespaceName + u'/' + row.name);
        Figure shown = count(bindings);
        // Bound accounts take the name colour in place of the secondary one; a zero stays dimmed
        // and gets the heavier weight. Dereferencing the style is possible because count sets one
        // on both paths.
        if (bindings > 0)
            shown.style = K8sCellStyle{kinds::cell::name, 100, 105, K8sCellStyle::semibold, false};
        else
            shown.style->weight = K8sCellStyle::semibold;
        return shown;
    }
    // A namespace row's own name is the namespace.
    const NamespaceOperationalCounts counts = m_namespaces.value(row.name);
    switch (figure) {
    case K8sUsageFigure::namespacePods:
        return count(counts.pods);
    case K8sUsageFigure::namespaceDeployments:
        return count(counts.deployments);
    case K8sUsageFigure::namespaceUnhealthy:
        return count(counts.unhealthyWorkloads, true);
    case K8sUsageFigure::namespaceHpas:
        return count(counts.hpas);
    case K8sUsageFigure::namespacePdbs:
        return count(counts.pdbs);
    case K8sUsageFigure::namespaceNetworkPolicies:
        return count(counts.networkPolicies);
    case K8sUsageFigure::namespaceLimitRanges:
        return count(counts.limitRanges);
    case K8sUsageFigure::namespaceMarks:
        return namespaceMarks(counts);
    case K8sUsageFigure::namespaceQuota: {
        // Without a known pressure the cell gets no figure, unlike the counts above, which show a
        // dimmed 0.
        if (!counts.quotaPressurePercent)
            return std::nullopt;
        const double fraction = *counts.quotaPressurePercent;
        // The text comes from the same percent helper as the mark's tooltip, so the two show the
        // same number.
        return Figure{QStringLiteral("%1%").arg(quotaFigure::percent(fraction)), fraction, false,
                      K8sCellStyle{quotaFigure::color(fraction), 100, 105, K8sCellStyle::semibold, false}};
    }
    default:
        return std::nullopt;
    }
}

} // namespace obre
