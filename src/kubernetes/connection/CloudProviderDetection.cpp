/*
 * Guesses which managed provider a cluster belongs to from patterns in its names, address and exec
 * command, and maps a provider to an icon name. The rules run from GKE through EKS and AKS to
 * OpenShift and the first match returns, so their order settles a cluster that fits several. A
 * saved record goes through the same rules only while its own provider is generic.
 */
#include "kubernetes/connection/CloudProviderDetection.h"

namespace obre {

KubernetesClusterRecord::CloudProvider detectCloudProvider(const QString &context, const QString &cluster,
                                                           const QString &server,
                                                           const std::optional<QString> &execCommand)
{
    using P = KubernetesClusterRecord::CloudProvider;
    const QString c = context.toLower();
    const QString k = cluster.toLower();
    const QString s = server.toLower();
    // Keeps what follows the last slash, so /usr/local/bin/aws and aws both compare as aws.
    // Without a command this is empty and matches no exec rule.
    const QString exec = execCommand ? execCommand->section(QLatin1Char('/'), -1).toLower() : QString();
    const auto has = [](const QString &text, const char *part) { return text.contains(QLatin1StringView(part)); };

    if (c.startsWith(QLatin1StringView("gke_")) || exec == QLatin1StringView("gke-gcloud-auth-plugin")
        || has(s, ".googleapis.com"))
        return P::gke;
    if (has(s, ".eks.amazonaws.com") || exec == QLatin1StringView("aws")
        || exec == QLatin1StringView("aws-iam-authenticator") || has(c, ":eks:"))
        return P::eks;
    if (has(s, ".azmk8s.io") || exec == QLatin1StringView("kubelogin") || has(c, "-aks") || has(k, "-aks"))
        return P::aks;
    if (exec == QLatin1StringView("oc") || has(s, "openshift") || has(c, "openshift"))
        return P::openshift;
    return P::generic;
}

KubernetesClusterRecord::CloudProvider resolvedCloudProvider(const KubernetesClusterRecord &record)
{
    if (record.cloudProvider != KubernetesClusterRecord::CloudProvider::generic)
        return record.cloudProvider;
    // No exec command is passed, so a cluster that only its credential plug-in would reveal stays
    // generic here.
    return detectCloudProvider(record.contextName, record.clusterName, record.serverURL, std::nullopt);
}

QString providerIconName(KubernetesClusterRecord::CloudProvider provider)
{
    using P = KubernetesClusterRecord::CloudProvider;
    switch (provider) {
    case P::eks:
        return QStringLiteral("aws");
    case P::gke:
        return QStringLiteral("GoogleCloud");
    case P::aks:
        return QStringLiteral("azure");
    case P::openshift:
        return QStringLiteral("openshift");
    case P::generic:
        break;
    }
    return {};
}

} // namespace obre
