// A kubeconfig file as a user imports it (often one someone else wrote): read into clusters,
// contexts and users, and cut down to one context's copy the way a saved cluster keeps it.
#include "FuzzTarget.h"
#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeYAMLParser.h"
#include "kubernetes/connection/KubeconfigFiles.h"

#include <QDir>

namespace obre::fuzz::kubeconfig {

namespace {

// Whether the tree names a file the copy would read in: the fuzzer would read this machine's.
bool namesFiles(const YAML::Node &node, int depth = 0)
{
    if (depth > KubeYAMLParser::maxDepth)
        return true;
    if (node.IsSequence())
        return std::ranges::any_of(node, [&](const YAML::Node &item) { return namesFiles(item, depth + 1); });
    if (!node.IsMap())
        return false;
    for (const auto &pair : node) {
        if (pair.first.IsScalar()) {
            const std::string &key = pair.first.Scalar();
            if (key == "certificate-authority" || key == "client-certificate" || key == "client-key" || key == "tokenFile")
                return true;
        }
        if (namesFiles(pair.second, depth + 1))
            return true;
    }
    return false;
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QString yaml = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto config = KubeConfig::parse(yaml, QStringLiteral("/home/operator/.kube"));
    const auto root = KubeYAMLParser::load(yaml);
    if (!root && config)
        return QStringLiteral("the reader took a tree the loader refused (%1)").arg(root.error());
    if (!config) {
        config.error().description();
        return {};
    }
    for (const KubeNamedUser &user : config->users)
        for (const auto &path : {user.user.clientCertificatePath, user.user.clientKeyPath})
            if (const auto local = path ? KubeconfigFiles::expandHome(*path) : std::nullopt;
                local && !QDir::isAbsolutePath(*local))
                return QStringLiteral("a path left relative: %1").arg(*local);
    if (!root || namesFiles(*root))
        return {};
    for (const KubeNamedContext &named : config->contexts) {
        const KubeNamedContext &context = *config->context(named.name); // the first of its name
        const KubeNamedCluster *cluster = config->cluster(context.context.cluster);
        const auto snapshot = KubeconfigFiles::minifiedFlattened(*root, context.name);
        if (bool(snapshot) != bool(cluster))
            return QStringLiteral("a copy of the context \"%1\" only one side has").arg(context.name);
        if (!snapshot)
            continue;
        // The copy takes the entries the connection takes, and reads the same written again.
        const auto reread = KubeConfig::parse(*snapshot);
        const KubeNamedContext *kept = reread ? reread->context(context.name) : nullptr;
        const KubeNamedCluster *keptCluster = kept ? reread->cluster(kept->context.cluster) : nullptr;
        if (!keptCluster || keptCluster->cluster.server != cluster->cluster.server)
            return QStringLiteral("the copy of \"%1\" names another server").arg(context.name);
        const KubeNamedUser *user = config->user(context.context.user);
        const KubeNamedUser *keptUser = reread->user(kept->context.user);
        if (bool(user) != bool(keptUser) || (user && user->user.token != keptUser->user.token))
            return QStringLiteral("the copy of \"%1\" holds another user").arg(context.name);
        const auto again = KubeYAMLParser::load(*snapshot);
        if (!again || KubeconfigFiles::minifiedFlattened(*again, context.name) != snapshot)
            return QStringLiteral("the copy of \"%1\" changes when written again").arg(context.name);
    }
    return {};
}

} // namespace obre::fuzz::kubeconfig

OBRE_FUZZ_TARGET(kubeconfig)
