#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace YAML {
class Node;
}

namespace obre {

struct KubeCluster {
    QString server;
    std::optional<QString> certificateAuthorityData; // Base64 as written
    std::optional<QString> certificateAuthorityPath;
    bool insecureSkipTLSVerify = false;
};

struct KubeNamedCluster {
    QString name;
    KubeCluster cluster;
};

struct KubeContext {
    QString cluster;
    QString user;
    QString namespace_ = QStringLiteral("default");
};

struct KubeNamedContext {
    QString name;
    KubeContext context;
};

// An exec credential plug-in.
struct KubeExecConfig {
    QString command;
    QStringList args;
    QMap<QString, QString> env;
    QString apiVersion;
};

struct KubeUser {
    std::optional<QString> token;
    std::optional<QString> clientCertificateData;
    std::optional<QString> clientCertificatePath;
    std::optional<QString> clientKeyData;
    std::optional<QString> clientKeyPath;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<KubeExecConfig> exec;
};

struct KubeNamedUser {
    QString name;
    KubeUser user;
};

struct KubeConfigError {
    enum class Kind { invalidFormat, serverMissing, noContexts };
    Kind kind = Kind::invalidFormat;
    QString payload; // the message (invalidFormat) or the cluster name (serverMissing)

    static KubeConfigError invalidFormat(const QString &message) { return {Kind::invalidFormat, message}; }
    static KubeConfigError serverMissing(const QString &cluster) { return {Kind::serverMissing, cluster}; }

    QString description() const;
    bool operator==(const KubeConfigError &) const = default;
};

// One kubeconfig's clusters, contexts and users, with the fields the program uses. Unusable
// entries are dropped; lookups take the first entry with a matching name.
struct KubeConfig {
    QString apiVersion = QStringLiteral("v1");
    QString currentContext;
    QList<KubeNamedCluster> clusters;
    QList<KubeNamedContext> contexts;
    QList<KubeNamedUser> users;

    // Fails only for a document kind other than "Config". Relative file paths are resolved
    // against `folder` (the kubeconfig's own folder) when it is given.
    static std::expected<KubeConfig, KubeConfigError> parse(const QString &yaml, const QString &folder = {});
    static std::expected<KubeConfig, KubeConfigError> fromTree(const YAML::Node &root);

    const KubeNamedContext *context(const QString &name) const;
    const KubeNamedCluster *cluster(const QString &name) const;
    const KubeNamedUser *user(const QString &name) const;
};

} // namespace obre
