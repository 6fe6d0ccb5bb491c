#include "kubernetes/models/LimitRange.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

using kube::LimitRange;
using kube::LimitRangeItem;

void limitRangeName(K8sRow &row, const LimitRange &range, const QDateTime &)
{
    QList<kinds::Hint> hints;
    if (range.hasLowContainerDefaults())
        hints.append({QStringLiteral("restrictive"), kinds::cell::warning,
                      QStringLiteral("Default CPU < 50m or memory < 64Mi \u2014 workloads may be unscheduleable")});
    if (range.hasDefaultLimitWithoutRequest())
        hints.append({QStringLiteral("overcommit"), kinds::cell::error,
                      QStringLiteral("Has default limit but no defaultRequest \u2014 pods may burst beyond requests")});
    kinds::addNameWithHints(row, hints);
}

// A figure as the range holds it; a long one is shown whole, over more lines.
void styleValue(K8sRow &row, QRgb color, int opacity = 100)
{
    kinds::style(row, color, 105, K8sCellStyle::regular, opacity);
    row.styles.last().wraps = true;
}

// The muted "—" of a figure cell, at the size of the figures beside it.
void valueDash(K8sRow &row, const QVariant &key = {})
{
    kinds::addDash(row, key);
    styleValue(row, kinds::cell::muted, 50);
}

// A figure of the item that governs containers as the map holds it, sorted by its quantity;
// the muted "—" when it has none.
template<std::optional<kube::Labels> LimitRangeItem::*map>
void limitCell(K8sRow &row, const LimitRange &range, const char *resource)
{
    const std::optional<LimitRangeItem> item = range.containerItem();
    const QString key = QLatin1StringView(resource);
    if (!item || !(*item.*map) || !(*item.*map)->contains(key)) {
        valueDash(row, 0.0);
        return;
    }
    const QString value = (*item.*map)->value(key);
    kinds::add(row, value, kinds::quantitySortValue(value));
    styleValue(row, kinds::cell::secondary);
}

template<std::optional<kube::Labels> LimitRangeItem::*map, char resource>
kinds::Cell<LimitRange> valueCell(const char *id, const char *label, double width, double minWidth)
{
    return {kinds::column(id, label, width, minWidth), +[](K8sRow &row, const LimitRange &range, const QDateTime &) {
                limitCell<map>(row, range, resource == 'c' ? "cpu" : "memory");
            }};
}

} // namespace

K8sKindDescriptor limitRangesKind()
{
    return describeKind<LimitRange>(
        {.resource = K8sResource::limitRanges,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("limitranges")},
         .logName = QStringLiteral("limitRanges"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<LimitRange>(
             QStringLiteral("limitranges"), QStringLiteral("No LimitRanges found"), K8sFilterRule::namespaceAndSearch,
             {{kinds::flexName(), &limitRangeName},
              kinds::namespaceCell<LimitRange>(),
              {kinds::column("types", "TYPES", 110, 70),
               +[](K8sRow &row, const LimitRange &range, const QDateTime &) {
                   const QString types = range.typesText();
                   kinds::add(row, types.isEmpty() ? QStringLiteral("\u2014") : types, types);
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              valueCell<&LimitRangeItem::defaultLimits, 'c'>("defaultCPU", "DEF CPU", 70, 56),
              valueCell<&LimitRangeItem::defaultLimits, 'm'>("defaultMem", "DEF MEM", 80, 60),
              valueCell<&LimitRangeItem::max, 'c'>("maxCPU", "MAX CPU", 70, 56),
              valueCell<&LimitRangeItem::max, 'm'>("maxMem", "MAX MEM", 80, 60),
              valueCell<&LimitRangeItem::min, 'c'>("minCPU", "MIN CPU", 70, 56),
              valueCell<&LimitRangeItem::min, 'm'>("minMem", "MIN MEM", 80, 60),
              {kinds::unsortable("maxRatio", "MAX RATIO", 92, 70),
               +[](K8sRow &row, const LimitRange &range, const QDateTime &) {
                   const QString ratio = range.maxRatioText();
                   if (ratio == u"\u2014") {
                       valueDash(row);
                       return;
                   }
                   kinds::add(row, ratio);
                   styleValue(row, kinds::cell::secondary);
               }},
              kinds::ageCell<LimitRange>()})});
}

} // namespace obre
