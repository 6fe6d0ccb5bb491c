#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace obre {

// How a kubeconfig user authenticates.
struct KubernetesAuth {
    struct BearerToken {
        QString token;
        bool operator==(const BearerToken &) const = default;
    };
    struct ClientCert {
        QByteArray certData; // PEM (a certificate and its chain) or DER
        QByteArray keyData;  // PEM (PKCS#1, SEC1, PKCS#8) or DER
        bool operator==(const ClientCert &) const = default;
    };
    struct Basic {
        QString username;
        QString password;
        bool operator==(const Basic &) const = default;
    };
    struct Exec {
        QString command;
        QStringList args;
        QMap<QString, QString> env;
        QString apiVersion;
        bool operator==(const Exec &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };

    std::variant<BearerToken, ClientCert, Basic, Exec, None> value = None{};

    // "bearerToken", "clientCert", "basic", "exec" or "none".
    QString kindName() const;
    bool operator==(const KubernetesAuth &) const = default;
};

// The managed offering a cluster runs on, as its saved record names it.
enum class KubeCloudProvider { eks, gke, aks, openshift, generic };

// What a client is made from: one cluster of a kubeconfig with its user.
struct KubernetesConnectionParams {
    QUuid recordId;
    QUrl serverURL;
    KubernetesAuth auth;
    std::optional<QByteArray> caCertData;
    bool skipTLSVerify = false;
    QString defaultNamespace = QStringLiteral("default");
    KubeCloudProvider cloudProvider = KubeCloudProvider::generic;
    std::optional<QString> secretRef; // a Vault secret holding the bearer token
    // How long a request may go without a byte of its answer.
    int requestTimeoutMs = 60'000;

    bool operator==(const KubernetesConnectionParams &) const = default;
};

} // namespace obre
