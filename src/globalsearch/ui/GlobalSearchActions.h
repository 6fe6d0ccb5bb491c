#pragma once

#include "globalsearch/GlobalSearch.h"

#include <functional>

class QWidget;

namespace obre {

class WindowModel;
class KubernetesIssueList;
class KubernetesStore;
struct KubernetesIssueRef;

// What running a hit needs besides the window's model.
struct GlobalSearchActionContext {
    WindowModel &appState;
    KubernetesStore &kubernetes;
    // Collects metrics for the monitored hosts now; runs after the action has returned.
    std::function<void()> refreshMonitoring;
};

// Runs a hit: takes the user to the thing found.
void runGlobalSearchTarget(const GlobalSearchTarget &target, GlobalSearchActionContext &context);

// The search's view of the stores a window reads; the problems are the detected Kubernetes
// issues.
GlobalSearchSources globalSearchSources(const WindowModel &appState, const KubernetesStore &kubernetes,
                                        const KubernetesIssueList &issues);

// A detected Kubernetes issue as a problem hit: opening it leads to the issue's cluster.
GlobalSearchProblem searchProblem(const KubernetesIssueRef &issue);

class GlobalSearchModal;
// The window's search over its model and the shared stores; it deletes itself once closed.
GlobalSearchModal *makeWindowGlobalSearch(WindowModel &appState, QWidget *parent);

} // namespace obre
