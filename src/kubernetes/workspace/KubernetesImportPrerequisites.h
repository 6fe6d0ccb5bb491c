#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"

#include <QList>
#include <QString>

#include <optional>

namespace obre {

// What the import sheet's prerequisites card shows of a provider's check.
struct KubernetesImportPrerequisites {
    QList<K8sDepCheck> missingRequired; // in the report's order
    QList<K8sDepCheck> missingOptional;
    // Google Cloud knows no signed-in account.
    bool noActiveGoogleAccount = false;
    // A required tool is missing or no Google account is active: the card is red.
    bool blocking = false;
    // Whether there is a card at all (amber when not blocking).
    bool shown = false;
    // The install commands of the missing required tools, each once, one per line.
    std::optional<QString> installCommands;
};

KubernetesImportPrerequisites importPrerequisites(const K8sProviderDiagnosticReport &report);

} // namespace obre
