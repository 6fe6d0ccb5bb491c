#pragma once

#include "kubernetes/models/NetworkPolicy.h"

// What a network policy's inspector says of its rules, in words.
namespace obre::kube {

// A selector in words: "app=web,tier=fe" and its expressions ("env In (a,b)"); empty for
// a selector that picks everything.
QString selectorTermsText(const LabelSelector &selector);
// One peer: "cidr=10.0.0.0/8 except 10.1.0.0/16", "pods=app=web", "ns=team=a"; an empty
// pod selector reads "all pods", an empty namespace selector "all namespaces".
QString peerText(const NetworkPolicyPeer &peer);
// "<any>" without peers; otherwise the peers joined with " | ".
QString peersText(const std::optional<QList<NetworkPolicyPeer>> &peers);
// "443/TCP", "8000-9000/TCP", "dns/UDP"; "?" for a port that is neither number nor name.
QString portText(const NetworkPolicyPort &port);
QString portsText(const std::optional<QList<NetworkPolicyPort>> &ports);

} // namespace obre::kube
