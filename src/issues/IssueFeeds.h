#pragma once

#include "monitoring/AppIssue.h"

#include <memory>

namespace obre {

class AppState;
class DiagnosticsDetector;
class IssuesStore;
class KubernetesIssueList;
class ProdAccessState;
class SessionStatusEngine;
struct KubernetesIssueRef;

// Feeds the store with what the whole process shares: tunnel processes and local ports, and
// the detected Kubernetes issues. Rescans after changes of the tunnels, their processes, the
// host metrics, PROD access, the Kubernetes issues and the sessions' status dots.
void feedSharedIssues(IssuesStore &store, std::shared_ptr<const DiagnosticsDetector> detector,
                      KubernetesIssueList &kubernetes, const ProdAccessState &prodAccess,
                      const SessionStatusEngine *statuses = nullptr);

// Feeds the store with one window's state: its SSH hosts' metrics, PROD access over its
// sessions, its web tabs and its RDP connections. The feeds end with the window's state, and
// every window's state is followed. Rescans after changes of its sessions and tabs.
void feedWindowIssues(IssuesStore &store, AppState &state, std::shared_ptr<const DiagnosticsDetector> detector);

// A detected Kubernetes issue as the store lists it, detected at the time of the scan that
// listed it (KubernetesIssueList::scannedAt).
AppIssue kubernetesAppIssue(const KubernetesIssueRef &issue, const QDateTime &detectedAt = {});

} // namespace obre
