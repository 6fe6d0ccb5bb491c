/*
 * Builds the inspector content of an IngressClass: a header with chips for scope and default
 * state, then properties and metadata. The kind is cluster-scoped, so a fixed chip takes the place
 * of a namespace and the property rows are put together here, without one. The default state is
 * read once from an annotation and decides both the chip and the row.
 */
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

// Shared by the chip and the row of a default class, so that both stand out in the same colour.
const QColor defaultColor{0xF9, 0x73, 0x16};

InspectorContent ingressClassContent(const kube::IngressClass &ingressClass, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(ingressClass.metadata);
    // Only the exact "true" makes a class the default, as the API server reads it.
    const bool isDefault = ingressClass.metadata && ingressClass.metadata->annotations
        && ingressClass.metadata->annotations->value(QStringLiteral("ingressclass.kubernetes.io/is-default-class"))
            == u"true";
    // A missing spec and a missing controller both become empty text, so the single isEmpty test
    // below is enough to choose the dash.
    const QString controller =
        ingressClass.spec ? ingressClass.spec->controller.value_or(QString()) : QString();
    const QString parameters = ingressClass.parametersText();

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("arrow.turn.down.right");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{QStringLiteral("cluster-scoped"), InspStyle::tertiary},
                            isDefault ? InspChip{QStringLiteral("default"), defaultColor}
                                      : InspChip{QStringLiteral("non-default"), InspStyle::tertiary}};
    insp::setHeaderAge(content.header, ingressClass.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(insp::createdRow(ingressClass.metadata, context.now));
    blocks.append(insp::row(QStringLiteral("Name"), name));
    blocks.append(insp::monoRow(QStringLiteral("Controller"), controller.isEmpty() ? QStringLiteral("\u2014") : controller));
    // Only a default class gets a coloured row; "no" is the ordinary case and stays plain.
    blocks.append(isDefault ? insp::colouredRow(QStringLiteral("Default"), QStringLiteral("yes"), defaultColor)
                            : insp::row(QStringLiteral("Default"), QStringLiteral("no")));
    blocks.append(insp::monoRow(QStringLiteral("Parameters"), parameters.isEmpty() ? QStringLiteral("\u2014") : parameters));
    insp::appendMetadataMaps(blocks, ingressClass.metadata);
    return content;
}

} // namespace

K8sInspectorDescriptor ingressClassInspector()
{
    return inspectorOf<kube::IngressClass>(K8sResource::ingressClasses, &ingressClassContent);
}

} // namespace obre
