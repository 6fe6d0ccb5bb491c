/*
 * Turns the selectors, peers and ports of a network policy into short display texts. Control runs
 * from the list functions down: peersText calls peerText for each peer, which calls
 * selectorTermsText for its selectors, and portsText calls portText. Parts that must hold together
 * are joined with a comma, alternative peers with a bar. The functions keep no state.
 */
#include "kubernetes/models/NetworkPolicyTexts.h"

namespace obre::kube {

QString selectorTermsText(const LabelSelector &selector)
{
    QStringList terms;
    if (selector.matchLabels)
        for (auto it = selector.matchLabels->cbegin(); it != selector.matchLabels->cend(); ++it)
            terms << it.key() + u'=' + it.value();
    // Labels come first, in key order, then the expressions in the order given. Each entry adds a
    // text that is never empty, so an empty result means the selector has no terms at all;
    // peerText relies on this.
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
    // A block without a cidr adds no part, so a peer with nothing else ends as "<empty peer>".
    if (peer.ipBlock && peer.ipBlock->cidr) {
        QString block = QStringLiteral("cidr=") + *peer.ipBlock->cidr;
        // The exceptions narrow the range: leaving them out would show it wider than it is.
        if (peer.ipBlock->except && !peer.ipBlock->except->isEmpty())
            block += QStringLiteral(" except ") + peer.ipBlock->except->join(u',');
        parts << block;
    }
    // An empty selector admits every pod (or namespace) and a selector of expressions alone
    // admits some: read as "<empty peer>" either would hide what a security rule lets in.
    if (peer.podSelector) {
        const QString terms = selectorTermsText(*peer.podSelector);
        parts << (terms.isEmpty() ? QStringLiteral("all pods") : QStringLiteral("pods=") + terms);
    }
    // With both selectors set the peer reads "pods=app=web, ns=team=a": pods matching the first,
    // in namespaces matching the second.
    if (peer.namespaceSelector) {
        const QString terms = selectorTermsText(*peer.namespaceSelector);
        parts << (terms.isEmpty() ? QStringLiteral("all namespaces") : QStringLiteral("ns=") + terms);
    }
    return parts.isEmpty() ? QStringLiteral("<empty peer>") : parts.join(QStringLiteral(", "));
}

QString peersText(const std::optional<QList<NetworkPolicyPeer>> &peers)
{
    // Kubernetes reads a missing list and an empty one alike, as no restriction on the peer.
    if (!peers || peers->isEmpty())
        return QStringLiteral("<any>");
    QStringList texts;
    for (const NetworkPolicyPeer &peer : *peers)
        texts << peerText(peer);
    return texts.join(QStringLiteral(" | "));
}

QString portText(const NetworkPolicyPort &port)
{
    // Stays "?" when the port is missing, or holds a flag or null.
    QString text = QStringLiteral("?");
    if (port.port) {
        if (const auto *number = std::get_if<qint64>(&port.port->value))
            text = QString::number(*number);
        else if (const auto *name = std::get_if<QString>(&port.port->value))
            text = *name;
    }
    if (port.endPort)
        text += u'-' + QString::number(*port.endPort);
    // TCP is the Kubernetes default when a port names no protocol.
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
