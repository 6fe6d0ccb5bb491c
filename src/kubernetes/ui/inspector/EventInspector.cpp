/*
 * Builds the inspector content of a cluster event: a title from its reason, a subtitle naming the
 * object concerned, then sections for properties, source, involved object and message. Nested
 * objects that are absent are replaced by empty ones, so the rows can read their fields without
 * further checks, and each missing field ends up as the shared placeholder. The section layout is
 * therefore the same for each event, however little it carries.
 */
#include "core/OBRETime.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

// Replaces only an absent value; a text that is present but empty is passed through unchanged.
QString orDash(const std::optional<QString> &text)
{
    return text.value_or(OBRETime::missing);
}

// Shows the time relative to now, with the full form in the tooltip. Both come from the same
// source text and the same now, so they describe one instant; a missing time goes to the formatter
// as empty text.
InspRowData timeRow(const QString &label, const std::optional<QString> &time, const QDateTime &now)
{
    InspRowData made = insp::row(label, OBRETime::text(time.value_or(QString()), OBRETime::Style::relative, now));
    made.tooltip = OBRETime::text(time.value_or(QString()), OBRETime::Style::full, now);
    return made;
}

// Read-only: no actions, no navigation, nothing sent to the cluster.
InspectorContent eventContent(const kube::KubeEvent &event, const K8sInspectorContext &context)
{
    const bool warning = isWarning(event);
    // A default-constructed reference stands in for a missing one, and the source below is treated
    // likewise.
    const kube::ObjectReference involved = event.involvedObject.value_or(kube::ObjectReference());
    const kube::EventSource source = event.source.value_or(kube::EventSource());

    InspectorContent content;
    content.header.title = QStringLiteral("Event: ") + event.reason.value_or(QStringLiteral("Unknown"));
    QStringList about;
    // Absent and empty parts are dropped before joining, so no stray separators remain: a Pod
    // web-0 in default gives "Pod / default / web-0", and a Node n1 without a namespace gives
    // "Node / n1".
    for (const std::optional<QString> &part : {involved.kind, involved.namespaceName, involved.name})
        if (part && !part->isEmpty())
            about << *part;
    if (!about.isEmpty())
        content.header.subtitle = about.join(QStringLiteral(" / "));
    content.header.statusDotColor = warning ? InspStyle::error : InspStyle::accent;
    content.header.iconSystemName =
        warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle.fill");

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    // The row is built as a plain one and coloured afterwards only for a warning, so other types
    // keep the default look.
    InspRowData type = insp::row(QStringLiteral("Type"), orDash(event.type));
    if (warning)
        type.color = InspStyle::error;
    blocks.append(type);
    blocks.append(insp::row(QStringLiteral("Reason"), orDash(event.reason)));
    blocks.append(timeRow(QStringLiteral("First Seen"), event.firstTimestamp, context.now));
    blocks.append(timeRow(QStringLiteral("Last Seen"), event.lastTimestamp, context.now));
    // An event without a count shows the placeholder rather than 0, which would read as never
    // having happened.
    blocks.append(insp::row(QStringLiteral("Count"), event.count ? QString::number(*event.count) : OBRETime::missing));

    blocks.append(InspSectionTitle{QStringLiteral("SOURCE")});
    blocks.append(insp::row(QStringLiteral("Component"), orDash(source.component)));
    blocks.append(insp::row(QStringLiteral("Host"), orDash(source.host)));

    blocks.append(InspSectionTitle{QStringLiteral("INVOLVED OBJECT")});
    blocks.append(insp::row(QStringLiteral("Kind"), orDash(involved.kind)));
    blocks.append(insp::row(QStringLiteral("Name"), orDash(involved.name)));
    blocks.append(insp::row(QStringLiteral("Namespace"), orDash(involved.namespaceName)));
    InspRowData uid = insp::row(QStringLiteral("UID"), orDash(involved.uid));
    uid.monospaced = true;
    blocks.append(uid);
    blocks.append(insp::row(QStringLiteral("API Version"), orDash(involved.apiVersion)));
    InspRowData version = insp::row(QStringLiteral("Resource Version"), orDash(involved.resourceVersion));
    version.monospaced = true;
    blocks.append(version);

    blocks.append(InspSectionTitle{QStringLiteral("MESSAGE")});
    // The label is empty because the section title above already names the row. Messages can be
    // long, hence the allowance of twelve lines.
    InspRowData message = insp::row(QString(), orDash(event.message));
    message.valueLines = 12;
    blocks.append(message);
    content.trailingSpace = 0;
    return content;
}

} // namespace

K8sInspectorDescriptor eventInspector()
{
    return inspectorOf<kube::KubeEvent>(K8sResource::events, &eventContent);
}

} // namespace obre
