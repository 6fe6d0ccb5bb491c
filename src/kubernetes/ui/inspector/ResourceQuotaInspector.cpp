/*
 * Turns a ResourceQuota into the header and rows of its inspector, and makes the descriptor for
 * the resourceQuotas resource. The verdict gives the header its dot and chip. The hard limits
 * decide which dimensions are listed, and each is paired with its used amount by name.
 */
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/ui/inspector/InspQuotaRow.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::ResourceQuota;


// The chip and the dot have separate colours because "over" uses two: the chip is in the exceeded
// colour and the dot in the error colour. The other verdicts use one colour for both.
struct ResourceQuotaVerdict {
    QString word;
    QColor chip;
    QColor dot;
};

// Over beyond a hard limit, pressure from 95 %, judged on the CPU, memory, pod and storage
// dimensions only; a quota that limits none of those reads "ok".
ResourceQuotaVerdict verdictOf(const ResourceQuota &quota)
{
    // The stronger verdict is tested first, so a quota that meets both conditions reads "over",
    // not "pressure".
    if (quota.hasExhaustedUsage())
        return {QStringLiteral("over"), InspStyle::exceeded, InspStyle::error};
    if (quota.hasHighUsage())
        return {QStringLiteral("pressure"), InspStyle::error, InspStyle::error};
    return {QStringLiteral("ok"), InspStyle::passing, InspStyle::passing};
}

InspectorContent quotaContent(const ResourceQuota &quota, const K8sInspectorContext &context)
{
    const ResourceQuotaVerdict verdict = verdictOf(quota);
    // Rows follow this map. A name that appears only among the used amounts gets no row and is not
    // counted in "Dimensions tracked".
    const kube::Labels hard = quota.hardMap();
    const kube::Labels used = quota.usedMap();

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(quota.metadata);
    content.header.statusDotColor = verdict.dot;
    content.header.iconSystemName = QStringLiteral("gauge");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{kube::namespaceOrDefault(quota.metadata), InspStyle::accent}, {verdict.word, verdict.chip}};
    insp::setHeaderAge(content.header, quota.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, quota.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Dimensions tracked"), QString::number(hard.size())));
    blocks.append(InspSectionTitle{QStringLiteral("DIMENSIONS")});
    // QMap keeps the names in plain code-point order.
    for (auto it = hard.cbegin(); it != hard.cend(); ++it) {
        const kube::QuotaUsage usage = quota.usage(it.key());
        const QString resource = it.key();
        // A limit with no reported use shows "0": a hard "pods" of 10 without a used entry gives
        // the texts "0" and "10".
        const QString usedText = used.value(resource, QStringLiteral("0"));
        const QString hardText = it.value();
        // Everything the row needs is captured by value, so the callback can build the widget
        // after this function has returned and its maps are gone. Capturing by reference would
        // leave it pointing at dead locals.
        blocks.append(InspWidgetBlock{[resource, usedText, hardText, fraction = usage.percent](const InspBuild &build) {
            return new InspQuotaRow(resource, usedText, hardText, fraction, build.parent);
        }});
    }
    // A missing list and an empty one are treated alike, so the title never stands without rows
    // under it.
    if (quota.spec && quota.spec->scopes && !quota.spec->scopes->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("SCOPES")});
        for (const QString &scope : *quota.spec->scopes)
            blocks.append(insp::entryRow(QStringLiteral("scope"), scope));
    }
    insp::appendMetadataMaps(blocks, quota.metadata);
    blocks.append(insp::eventsOf(ResourceQuota::kind, quota.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor resourceQuotaInspector()
{
    return inspectorOf<ResourceQuota>(K8sResource::resourceQuotas, &quotaContent);
}

} // namespace obre
