#pragma once

#include "core/JsonReader.h"
#include "kubernetes/client/KubernetesConnectionParams.h"
#include "model/EnvironmentID.h"
#include "kubernetes/webui/KubernetesWebUIContext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// Per-cluster overrides used when web-UI addresses are derived from ingresses.
struct IngressExposure {
    std::optional<qint64> httpsPort;
    std::optional<qint64> httpPort;
    std::optional<QString> hostOverride;
    std::optional<WebUIScheme> forceScheme;

    bool operator==(const IngressExposure &) const = default;
    static IngressExposure read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// A saved Kubernetes cluster: one element of "clusters" in "kubernetes.json". It holds no
// credentials; it names a context of the cluster's kubeconfig snapshot.
struct KubernetesClusterRecord {
    using CloudProvider = KubeCloudProvider;

    QUuid id = QUuid::createUuid();
    QString contextName;
    QString clusterName;
    QString serverURL;
    std::optional<QString> nickname;
    QString namespace_ = QStringLiteral("default");
    EnvironmentID environmentId = EnvironmentID::dev;
    QString colorHex = QStringLiteral("#4A90D9");
    QString notes;
    bool isStarred = false;
    QDateTime addedAt = QDateTime::currentDateTimeUtc();
    QString subgroup;
    CloudProvider cloudProvider = CloudProvider::generic;
    std::optional<IngressExposure> ingressExposure;
    std::optional<QString> secretRef; // a Vault secret holding an API token

    // Nickname and addedAt take no part.
    bool operator==(const KubernetesClusterRecord &other) const;

    static KubernetesClusterRecord read(json::ObjectReader &r);
    static std::expected<KubernetesClusterRecord, json::DecodeError> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // The members of `toJson()` in the order a file lists them (a JSON object sorts its keys).
    static const QStringList &jsonMemberOrder();
};

QString toRaw(KubernetesClusterRecord::CloudProvider provider);
std::optional<KubernetesClusterRecord::CloudProvider> cloudProviderFromRaw(QStringView raw);

// The connection state of a cluster as the runtime and the store publish it.
struct ClusterConnectionStatus {
    enum class Kind { connected, unreachable, unknown, connecting, unauthorized, metricsUnavailable };

    Kind kind = Kind::unknown;
    QString text; // the server version (connected) or the reason (unreachable)

    static ClusterConnectionStatus connected(const QString &serverVersion) { return {Kind::connected, serverVersion}; }
    static ClusterConnectionStatus unreachable(const QString &reason) { return {Kind::unreachable, reason}; }
    static ClusterConnectionStatus of(Kind kind) { return {kind, {}}; }

    QString displayText() const;
    bool operator==(const ClusterConnectionStatus &other) const;
};

} // namespace obre
