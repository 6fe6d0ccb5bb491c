#pragma once

#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// One command-line tool a managed cluster needs, as the prerequisite check found it.
struct K8sDepCheck {
    QUuid id = QUuid::createUuid();
    QString name;
    QString description;
    bool required = false;
    std::optional<QString> foundPath; // nothing: missing
    std::optional<QString> installCmd;
    QString docsURL;

    bool isFound() const { return foundPath.has_value(); }
    bool operator==(const K8sDepCheck &) const = default;
};

struct K8sGCPAuthState {
    QStringList accounts;
    std::optional<QString> activeAccount;
    bool hasADC = false;
    std::optional<QString> adcPath;

    bool operator==(const K8sGCPAuthState &) const = default;
};

// What the prerequisite check of a managed provider found.
struct K8sProviderDiagnosticReport {
    KubernetesClusterRecord::CloudProvider provider = KubernetesClusterRecord::CloudProvider::generic;
    QString providerDisplayName;
    QList<K8sDepCheck> depChecks;
    std::optional<K8sGCPAuthState> gcpAuthState;
    std::optional<QString> loginShellPath;
    std::optional<QString> packageManagerPath; // apt-get where present

    // A required tool is missing, or Google Cloud has no active account.
    bool isBlocking() const;
    bool operator==(const K8sProviderDiagnosticReport &) const = default;
};

} // namespace obre
