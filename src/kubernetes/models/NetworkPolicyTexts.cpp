#include "kubernetes/models/NetworkPolicyTexts.h"

namespace obre::kube {

namespace {

bool isEmpty(const LabelSelector &selector)
{
    return (!selector.matchLabels || selector.matchLabels->isEmpty())
        && (!selector.matchExpressions || selector.matchExpressions->isEmpty());
}

} // namespace

NetworkPolicyVerdict networkPolicyVerdict(const NetworkPolicy &policy)
{
    NetworkPolicyVerdict verdict;
    const QStringList types = policy.effectivePolicyTypes();
    const auto &spec = policy.spec;
    verdict.allPods = !spec || !spec->podSelector || isEmpty(*spec->podSelector);
    const bool ingressRules = spec && spec->ingress && !spec->ingress->isEmpty();
    const bool egressRules = spec && spec->egress && !spec->egress->isEmpty();
    const bool governsIngress = types.contains(u"Ingress");
    const bool governsEgress = types.contains(u"Egress");
    // A governed kind with no rule is blocked; a kind with rules allows what they name.
    if (governsIngress && !ingressRules)
        verdict.blockedTypes << QStringLiteral("Ingress");
    if (governsEgress && !egressRules)
        verdict.blockedTypes << QStringLiteral("Egress");
    const bool anyAllowed = (governsIngress && ingressRules) || (governsEgress && egressRules);
    verdict.deniesAll = !anyAllowed && !verdict.blockedTypes.isEmpty();
    return verdict;
}

QString denyVerdictText(const NetworkPolicyVerdict &verdict)
{
    if (!verdict.deniesAll)
        return {};
    QString traffic = QStringLiteral("traffic");
    if (verdict.blockedTypes == QStringList{QStringLiteral("Ingress")})
        traffic = QStringLiteral("ingress traffic");
    else if (verdict.blockedTypes == QStringList{QStringLiteral("Egress")})
        traffic = QStringLiteral("egress traffic");
    return verdict.allPods ? QStringLiteral("Deny ALL %1 \u2014 empty selector + no rules").arg(traffic)
                           : QStringLiteral("Deny ALL %1 of the selected pods \u2014 no rules").arg(traffic);
}

QString selectorTermsText(const LabelSelector &selector)
{
    QStringList terms;
    if (selector.matchLabels)
        for (auto it = selector.matchLabels->cbegin(); it != selector.matchLabels->cend(); ++it)
            terms << it.key() + u'=' + it.value();
    if (selector.matchExpressions)
        for (const LabelSelectorRequirement &requirement : *selector.matchExpressions) {
            QString term = requirement.key.value_or(QStringLiteral("?")) + u' '
                + requirement.operatorName.value_or(QStringLiteral("?"));
            if (requirement.values && !requirement.values->isEmpty())
                term += QStringLiteral(" (") + requirement.values->join(u',') + u')';
            terms << term;
        }
    return terms.join(u',');
}

QString peerText(const NetworkPolicyPeer &peer)
{
    QStringList parts;
    if (peer.ipBlock && peer.ipBlock->cidr) {
        QString block = QStringLiteral("cidr=") + *peer.ipBlock->cidr;
        // The exceptions narrow the range: leaving them out would show it wider than it is.
        if (peer.ipBlock->except && !peer.ipBlock->except->isEmpty())
            block += QStringLiteral(" except ") + peer.ipBlock->except->join(u',');
        parts << block;
    }
    if (peer.podSelector) {
        const QString terms = selectorTermsText(*peer.podSelector);
        parts << (terms.isEmpty() ? QStringLiteral("all pods") : QStringLiteral("pods=") + terms);
    }
    if (peer.namespaceSelector) {
        const QString terms = selectorTermsText(*peer.namespaceSelector);
        parts << (terms.isEmpty() ? QStringLiteral("all namespaces") : QStringLiteral("ns=") + terms);
    }
    return parts.isEmpty() ? QStringLiteral("<empty peer>") : parts.join(QStringLiteral(", "));
}

QString peersText(const std::optional<QList<NetworkPolicyPeer>> &peers)
{
    if (!peers || peers->isEmpty())
        return QStringLiteral("<any>");
    QStringList texts;
    for (const NetworkPolicyPeer &peer : *peers)
        texts << peerText(peer);
    return texts.join(QStringLiteral(" | "));
}

QString portText(const NetworkPolicyPort &port)
{
    QString text = QStringLiteral("?");
    if (port.port) {
        if (const auto *number = std::get_if<qint64>(&port.port->value))
            text = QString::number(*number);
        else if (const auto *name = std::get_if<QString>(&port.port->value))
            text = *name;
    }
    if (port.endPort)
        text += u'-' + QString::number(*port.endPort);
    return text + u'/' + port.protocol.value_or(QStringLiteral("TCP"));
}

QString portsText(const std::optional<QList<NetworkPolicyPort>> &ports)
{
    QStringList texts;
    if (ports)
        for (const NetworkPolicyPort &port : *ports)
            texts << portText(port);
    return texts.join(QStringLiteral(", "));
}

} // namespace obre::kube
