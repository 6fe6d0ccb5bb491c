#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"

#include <QStringList>

#include <optional>

namespace obre {

class AppLogger;

// Where the prerequisite checks look for tools and how long a tool may run.
struct K8sToolSearch {
    std::optional<QString> loginShellPath; // colon-separated
    QStringList extraFolders;              // after the login-shell PATH
    QString packageManager = QStringLiteral("/usr/bin/apt-get");
    int sdkRootTimeoutMs = 5000; // "gcloud info", the one run of a quick check
    int toolTimeoutMs = 6000;    // each account listing of the sign-in check

    // The login-shell PATH and the folders the cloud tools install into on Linux.
    static K8sToolSearch standard(std::optional<QString> loginShellPath);
    std::optional<QString> find(const QString &name) const;
};

// The display name of a managed provider ("Google Kubernetes Engine"); nothing for the others.
std::optional<QString> providerDisplayName(KubernetesClusterRecord::CloudProvider provider);
// "Google Kubernetes Engine (GKE)", as the connect log names it.
QString providerConnectName(KubernetesClusterRecord::CloudProvider provider);

// The command-line prerequisites of a managed cluster; nothing for OpenShift and generic ones.
// `full` adds the Google Cloud sign-in check. Blocks while tools run: call it off the UI thread.
std::optional<K8sProviderDiagnosticReport> diagnoseProvider(KubernetesClusterRecord::CloudProvider provider,
                                                            const K8sToolSearch &search, bool full = true);

// The install commands of the missing required tools, one per line; nothing without a package
// manager or without commands.
std::optional<QString> installCommands(const K8sProviderDiagnosticReport &report);

// After an exec credential plug-in of a managed cluster failed: where the provider's tools are
// and what to run to fix it, as console lines "[<tag>] [GKEDeps] …" (EKSDeps, AKSDeps). Looks
// for files only; nothing for OpenShift and generic clusters. The shared console without a logger.
void logExecFailure(KubernetesClusterRecord::CloudProvider provider, const QString &tag, const QString &command,
                    const std::optional<QString> &error, const K8sToolSearch &search, AppLogger *logger = nullptr);

} // namespace obre
