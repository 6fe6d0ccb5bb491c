/*
 * Lays out one LimitRange for the inspector: limitRangeContent derives two flags and the item list
 * from the object, then fills the header, the summary rows, a warning row for each flag that is
 * set and, through appendItems, the limits item by item. Both flags feed the header chip as well
 * as the warning rows. limitRangeInspector ties the function to the limitRanges resource.
 */
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::LimitRange;
using kube::LimitRangeItem;


// "cpu=500m memory=256Mi", keys in code-point order.
QString mapText(const kube::Labels &map)
{
    QStringList pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    return pairs.join(u' ');
}

void appendItems(QList<InspBlock> &blocks, const QList<LimitRangeItem> &items)
{
    if (items.isEmpty())
        return;
    blocks.append(InspSectionTitle{QStringLiteral("ITEMS")});
    // Pairs each row label with the member it reads, so one loop serves the five maps and the
    // table's order is the row order. The leading spaces indent a map's row under its item.
    const std::pair<const char *, std::optional<kube::Labels> LimitRangeItem::*> maps[] = {
        {"  default", &LimitRangeItem::defaultLimits}, {"  defaultReq", &LimitRangeItem::defaultRequest},
        {"  min", &LimitRangeItem::min},               {"  max", &LimitRangeItem::max},
        {"  ratio", &LimitRangeItem::maxLimitRequestRatio}};
    for (qsizetype i = 0; i < items.size(); ++i) {
        const LimitRangeItem &item = items.at(i);
        // Numbered from 1, and an item without a type is shown as Container. A typeless first item
        // holding only a default of cpu=500m gives "item 1" with "Container", then "  default"
        // with "cpu=500m".
        blocks.append(insp::entryRow(QStringLiteral("item %1").arg(i + 1), item.type.value_or(QStringLiteral("Container"))));
        for (const auto &[key, map] : maps)
            if ((item.*map) && !(item.*map)->isEmpty())
                blocks.append(insp::entryRow(QLatin1StringView(key), mapText(*(item.*map))));
    }
}

InspectorContent limitRangeContent(const LimitRange &range, const K8sInspectorContext &context)
{
    // The flags of the limit ranges' table rows.
    const bool restrictive = range.hasLowContainerDefaults();
    const bool overcommit = range.hasDefaultLimitWithoutRequest();
    // A missing spec or limits list counts as 0 items, and appendItems then adds no title either.
    const QList<LimitRangeItem> items =
        range.spec && range.spec->limits ? *range.spec->limits : QList<LimitRangeItem>();
    const QString types = range.typesText();

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(range.metadata);
    content.header.statusDotColor = InspStyle::passing;
    content.header.iconSystemName = QStringLiteral("slider.horizontal.3");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    // Both flags can hold at once. The chip then reads "restrictive" in the error colour, because
    // the word tests restrictive first and the colour tests overcommit first.
    content.header.chips = {
        {kube::namespaceOrDefault(range.metadata), InspStyle::accent},
        {restrictive ? QStringLiteral("restrictive") : overcommit ? QStringLiteral("overcommit") : QStringLiteral("ok"),
         overcommit ? InspStyle::error : restrictive ? InspStyle::warning : InspStyle::passing}};
    insp::setHeaderAge(content.header, range.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, range.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Items"), QString::number(items.size())));
    blocks.append(insp::row(QStringLiteral("Types"), types.isEmpty() ? QStringLiteral("—") : types));
    if (restrictive) {
        // The thresholds are written into the text, so it has to change together with
        // hasLowContainerDefaults.
        InspRowData warning =
            insp::colouredRow(QStringLiteral("Warning"), QStringLiteral("Default CPU < 50m or memory < 64Mi"), InspStyle::warning);
        warning.valueLines = 2;
        blocks.append(warning);
    }
    // Not an else branch: a range with both flags gets both warning rows.
    if (overcommit) {
        InspRowData warning = insp::colouredRow(
            QStringLiteral("Warning"), QStringLiteral("Has default limit but no defaultRequest — overcommit risk"), InspStyle::error);
        warning.valueLines = 2;
        blocks.append(warning);
    }
    appendItems(blocks, items);
    insp::appendMetadataMaps(blocks, range.metadata);
    blocks.append(insp::eventsOf(LimitRange::kind, range.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor limitRangeInspector()
{
    return inspectorOf<LimitRange>(K8sResource::limitRanges, &limitRangeContent);
}

} // namespace obre
