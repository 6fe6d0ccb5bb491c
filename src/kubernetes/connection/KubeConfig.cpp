/*
 * Reads kubeconfig YAML into plain lists of clusters, contexts and users. Text is loaded into a
 * tree, file paths in the tree are resolved if a folder is known, and the tree is then copied
 * field by field into a KubeConfig. Entries that lack a required part are skipped without an
 * error, so a broken entry shows up later as a name that a lookup does not find.
 */
#include "kubernetes/connection/KubeConfig.h"

#include "kubernetes/connection/KubeYAMLParser.h"
#include "kubernetes/connection/KubeconfigFiles.h"

namespace obre {

namespace Y = KubeYAMLParser;

namespace {

// The pointer refers to an element of the list itself, so it holds only while the KubeConfig lives
// and that list is not changed. With two entries of the same name, the later one is never reached.
template<typename T>
const T *firstNamed(const QList<T> &list, const QString &name)
{
    for (const T &entry : list)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

std::optional<KubeExecConfig> readExec(const YAML::Node &user)
{
    const auto exec = Y::mapping(user, "exec");
    if (!exec)
        return std::nullopt;
    // The command is the one required field: without it the whole exec entry counts as absent,
    // whatever args or env it has.
    const auto command = Y::text(*exec, "command");
    if (!command)
        return std::nullopt;
    KubeExecConfig config;
    config.command = *command;
    config.args = Y::texts(*exec, "args");
    for (const YAML::Node &variable : Y::mappings(*exec, "env")) {
        const auto name = Y::text(variable, "name");
        const auto value = Y::text(variable, "value");
        // A variable needs both name and value to be kept. If a name occurs twice, the later value
        // replaces the earlier one in the map.
        if (name && value)
            config.env.insert(*name, *value);
    }
    config.apiVersion = Y::text(*exec, "apiVersion").value_or(QString());
    return config;
}

} // namespace

QString KubeConfigError::description() const
{
    switch (kind) {
    case Kind::invalidFormat:
        return QStringLiteral("Invalid kubeconfig: ") + payload;
    case Kind::serverMissing:
        return QStringLiteral("Cluster '%1' has no server URL").arg(payload);
    case Kind::noContexts:
        return QStringLiteral("Kubeconfig has no contexts");
    }
    return {};
}

std::expected<KubeConfig, KubeConfigError> KubeConfig::parse(const QString &yaml, const QString &folder)
{
    auto root = Y::load(yaml);
    if (!root)
        return std::unexpected(KubeConfigError::invalidFormat(root.error()));
    // Must come before fromTree, which copies the path strings out of the tree. With an empty
    // folder, relative paths stay as written.
    if (!folder.isEmpty())
        KubeconfigFiles::resolvePaths(*root, folder);
    return fromTree(*root);
}

std::expected<KubeConfig, KubeConfigError> KubeConfig::fromTree(const YAML::Node &root)
{
    // A document without a kind is accepted, and case is ignored: config passes, while Secret is
    // refused with its name in the message.
    const QString kind = Y::text(root, "kind").value_or(QString());
    if (!kind.isEmpty() && kind.compare(u"Config", Qt::CaseInsensitive) != 0)
        return std::unexpected(
            KubeConfigError::invalidFormat(QStringLiteral("kind must be Config (got '%1')").arg(kind)));

    KubeConfig config;
    config.currentContext = Y::text(root, "current-context").value_or(QString());
    for (const YAML::Node &entry : Y::mappings(root, "clusters")) {
        const auto name = Y::text(entry, "name");
        const auto cluster = Y::mapping(entry, "cluster");
        const auto server = cluster ? Y::text(*cluster, "server") : std::nullopt;
        // The server is required here, so a cluster without one is dropped and looking up its name
        // gives null.
        if (!name || !server)
            continue;
        config.clusters.append(
            {*name,
             {*server, Y::text(*cluster, "certificate-authority-data"), Y::text(*cluster, "certificate-authority"),
              Y::boolean(*cluster, "insecure-skip-tls-verify").value_or(false)}});
    }
    for (const YAML::Node &entry : Y::mappings(root, "contexts")) {
        const auto name = Y::text(entry, "name");
        const auto context = Y::mapping(entry, "context");
        if (!name || !context)
            continue;
        // A context without a cluster or user is kept with empty names, and one without a
        // namespace gets default.
        config.contexts.append(
            {*name,
             {Y::text(*context, "cluster").value_or(QString()), Y::text(*context, "user").value_or(QString()),
              Y::text(*context, "namespace").value_or(QStringLiteral("default"))}});
    }
    for (const YAML::Node &entry : Y::mappings(root, "users")) {
        const auto name = Y::text(entry, "name");
        const auto user = Y::mapping(entry, "user");
        if (!name || !user)
            continue;
        KubeUser u;
        u.token = Y::text(*user, "token");
        u.clientCertificateData = Y::text(*user, "client-certificate-data");
        u.clientCertificatePath = Y::text(*user, "client-certificate");
        u.clientKeyData = Y::text(*user, "client-key-data");
        u.clientKeyPath = Y::text(*user, "client-key");
        u.username = Y::text(*user, "username");
        u.password = Y::text(*user, "password");
        u.exec = readExec(*user);
        // A user is kept even when no credential field was found; which credential applies is not
        // decided here.
        config.users.append({*name, u});
    }
    config.apiVersion = Y::text(root, "apiVersion").value_or(QStringLiteral("v1"));
    return config;
}

const KubeNamedContext *KubeConfig::context(const QString &name) const
{
    return firstNamed(contexts, name);
}

const KubeNamedCluster *KubeConfig::cluster(const QString &name) const
{
    return firstNamed(clusters, name);
}

const KubeNamedUser *KubeConfig::user(const QString &name) const
{
    return firstNamed(users, name);
}

} // namespace obre
