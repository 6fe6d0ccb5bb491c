#pragma once

#include "globalsearch/GlobalSearch.h"

#include <QDateTime>

#include <functional>

class QWidget;

namespace obre {

class HostMetricsService;
class IssuesStore;
class KubernetesIssueList;
class KubernetesStore;
class MonitoringThresholdStore;
class RunbookProjectStore;
class WindowModel;
struct AppIssue;
struct AppStateServices;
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

// The stores the search reads besides the window's model. One that is missing leaves its
// hits out (no metrics: every monitor reads Unknown); without the issues store the detected
// Kubernetes issues alone are the problems.
struct GlobalSearchFeeds {
    const KubernetesStore *kubernetes = nullptr;
    const IssuesStore *issues = nullptr;
    const KubernetesIssueList *kubernetesIssues = nullptr;
    const HostMetricsService *metrics = nullptr;
    const MonitoringThresholdStore *thresholds = nullptr;
    const RunbookProjectStore *runbooks = nullptr;

    static GlobalSearchFeeds of(const AppStateServices &services);
};

// The search's view of the window's model and the stores, read now; a host's health is its
// snapshot at `now` over the issues that are not ignored.
GlobalSearchSources globalSearchSources(const WindowModel &appState, const GlobalSearchFeeds &feeds,
                                        const QDateTime &now = QDateTime::currentDateTimeUtc());

// A detected issue as a problem hit, with where opening it leads.
GlobalSearchProblem searchProblem(const AppIssue &issue);
GlobalSearchProblem searchProblem(const KubernetesIssueRef &issue);

class GlobalSearchModal;
// The window's search over its model and the shared stores; it deletes itself once closed.
GlobalSearchModal *makeWindowGlobalSearch(WindowModel &appState, QWidget *parent);

} // namespace obre
