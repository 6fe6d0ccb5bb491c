/*
 * Splits the checks a provider report did not find into required and optional ones, then combines
 * them with the Google sign-in state to decide whether the import card shows and whether it is
 * blocking.
 */
#include "kubernetes/workspace/KubernetesImportPrerequisites.h"

#include "kubernetes/runtime/K8sProviders.h"

namespace obre {

KubernetesImportPrerequisites importPrerequisites(const K8sProviderDiagnosticReport &report)
{
    KubernetesImportPrerequisites card;
    for (const K8sDepCheck &check : report.depChecks) {
        if (check.isFound())
            continue;
        (check.required ? card.missingRequired : card.missingOptional).append(check);
    }
    const auto &google = report.gcpAuthState;
    card.noActiveGoogleAccount = google && !google->activeAccount;
    card.blocking = !card.missingRequired.isEmpty() || card.noActiveGoogleAccount;
    // An active account without ADC shows the card without blocking: with no tool missing, shown
    // is true and blocking false.
    card.shown = card.blocking || !card.missingOptional.isEmpty() || (google && google->activeAccount && !google->hasADC);
    card.installCommands = installCommands(report);
    return card;
}

} // namespace obre
