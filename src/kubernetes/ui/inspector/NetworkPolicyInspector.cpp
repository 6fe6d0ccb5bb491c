/*
 * Turns one NetworkPolicy into the inspector's header, summary rows and rule lists.
 * networkPolicyContent first settles the deny-all verdict, the selector's text and the rule
 * counts, then lays them out; the one verdict picks the dot's colour, the chip and the "Effective"
 * row, so these agree. Ingress and egress rules share appendRules, and the wording of peers and
 * ports is left to helpers in kube.
 */
#include "kubernetes/models/NetworkPolicyTexts.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

// "rule 1" with its peers, then its ports when it names any.
template<class Rule>
void appendRules(QList<InspBlock> &blocks, const QString &title, const QList<Rule> &rules, const QString &direction,
                 const std::optional<QList<kube::NetworkPolicyPeer>> Rule::*peers)
{
    // The two rule types name their peer list differently, from and to, which is why it comes in
    // as a member pointer. Their ports member has the same name in both, so it is read directly.
    blocks.append(InspSectionTitle{title});
    int number = 0;
    for (const Rule &rule : rules) {
        InspRowData peerRow =
            insp::entryRow(QStringLiteral("rule %1").arg(++number), direction + kube::peersText(rule.*peers), 2);
        // A range's exceptions make a long line: the whole of it stays readable.
        peerRow.tooltip = peerRow.value;
        blocks.append(peerRow);
        // The ports row has a blank label, so it reads as a second line of the rule above it. A
        // rule whose ports give no text gets the peer row alone.
        const QString ports = kube::portsText(rule.ports);
        if (!ports.isEmpty())
            blocks.append(insp::entryRow(QString(), QStringLiteral("ports: ") + ports));
    }
}

InspectorContent networkPolicyContent(const kube::NetworkPolicy &policy, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(policy.metadata);
    const QString namespaceName = kube::namespaceOrDefault(policy.metadata);
    // The same verdict as the table's DENY-ALL marker.
    const bool deniesAll = policy.isEmptyRuleSet();
    const QString types = policy.effectivePolicyTypes().join(QStringLiteral(", "));
    // A selector of expressions alone picks some pods, not all: show its terms.
    const bool expressions = policy.spec && policy.spec->podSelector && policy.spec->podSelector->matchExpressions
        && !policy.spec->podSelector->matchExpressions->isEmpty();
    // expressions being true already proves that spec and podSelector are set, so this branch
    // dereferences them without another test.
    const QString selector =
        expressions ? kube::selectorTermsText(*policy.spec->podSelector) : policy.podSelectorText();
    const auto &spec = policy.spec;
    // An absent list and an empty one both count as 0.
    const qint64 ingressRules = spec && spec->ingress ? spec->ingress->size() : 0;
    const qint64 egressRules = spec && spec->egress ? spec->egress->size() : 0;

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = deniesAll ? InspStyle::error : InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("shield.lefthalf.filled");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {types, InspStyle::tertiary},
                            deniesAll ? InspChip{QStringLiteral("DENY-ALL"), InspStyle::error}
                                      : InspChip{QStringLiteral("rules"), InspStyle::healthy}};
    insp::setHeaderAge(content.header, policy.metadata, context.now);
    content.header.compact = true;

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, policy.metadata, context.now, context.clusterId, context.navigator);
    blocks.append(insp::row(QStringLiteral("Policy types"), types));
    InspRowData selectorRow = insp::row(QStringLiteral("Pod selector"), selector);
    // Compares the displayed text: if podSelectorText ever words this case differently, the
    // warning colour is lost without any error. It marks a policy that applies to all pods of its
    // namespace.
    if (selector == u"<all pods>")
        selectorRow.color = InspStyle::warning;
    selectorRow.monospaced = true;
    selectorRow.valueLines = 3;
    blocks.append(selectorRow);
    blocks.append(insp::row(QStringLiteral("Ingress rules"), QString::number(ingressRules)));
    blocks.append(insp::row(QStringLiteral("Egress rules"), QString::number(egressRules)));
    if (deniesAll) {
        InspRowData effective =
            insp::colouredRow(QStringLiteral("Effective"),
                              QStringLiteral("Deny ALL traffic \u2014 empty selector + no rules"), InspStyle::error);
        effective.valueLines = 2;
        blocks.append(effective);
    }
    // A count above 0 means that spec and the list exist, so both can be dereferenced. Without
    // rules the whole section is left out, title included.
    if (ingressRules > 0)
        appendRules(blocks, QStringLiteral("INGRESS RULES"), *spec->ingress, QStringLiteral("from: "),
                    &kube::NetworkPolicyIngressRule::from);
    if (egressRules > 0)
        appendRules(blocks, QStringLiteral("EGRESS RULES"), *spec->egress, QStringLiteral("to: "),
                    &kube::NetworkPolicyEgressRule::to);
    insp::appendMetadataMaps(blocks, policy.metadata);
    blocks.append(insp::eventsOf(kube::NetworkPolicy::kind, policy.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor networkPolicyInspector()
{
    return inspectorOf<kube::NetworkPolicy>(K8sResource::networkPolicies, &networkPolicyContent);
}

} // namespace obre
