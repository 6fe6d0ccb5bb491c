/*
 * Registers, for five resource kinds, what their create action opens. When a hook runs, it reads
 * the workspace's current cluster record, wraps the store and workspace services into callbacks,
 * and opens a sheet that deletes itself on closing. The sheets thus apply, preview and relist
 * through these callbacks.
 */
#include "kubernetes/ui/rbac/RBACWorkspaceHooks.h"

#include "kubernetes/runtime/RBACCreationService.h"
#include "kubernetes/ui/workspace/K8sWorkspaceHooks.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/KubernetesClusterWorkspaceView.h"
#include "kubernetes/ui/rbac/RBACCreationSheet.h"
#include "kubernetes/ui/rbac/RoleCreationSheet.h"
#include "kubernetes/ui/rbac/ServiceAccountCreationSheet.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The callbacks keep copies of the record or its id, but the store is a plain pointer and must
// outlive the sheet.
RBACSheetServices sheetServices(KubernetesClusterWorkspaceView &workspace, K8sResource resource,
                                const KubernetesClusterRecord &record)
{
    const auto &services = workspace.services();
    KubernetesStore *store = services.store;
    RBACSheetServices sheet;
    sheet.store = store;
    sheet.operations = services.operations;
    // Captures live in the lambda object, not in the coroutine's frame, so whoever holds this
    // function must keep it until the task ends.
    sheet.apply = [record, policy = services.securityPolicy](QString yaml) -> QCoro::Task<QString> {
        RBACCreationService::Services apply;
        apply.policy = policy;
        const RBACApplyResult result = co_await RBACCreationService::apply(std::move(yaml), record, apply);
        if (!result.error)
            co_return QString();
        // An empty result means success to the caller, so a failure without text is given a
        // general message.
        co_return result.error->isEmpty() ? u"The manifest could not be applied."_s : *result.error;
    };
    // The drawer's YAML tab with the manifest as an object still to be created.
    sheet.preview = [store, resource, id = record.id](const QString &yaml) {
        store->openYAMLCreateSession(id, resource, yaml);
    };
    const auto refresh = services.refresh;
    // The workspace's own refresh is preferred; the store is asked directly when none was
    // supplied.
    sheet.relist = [refresh, store, id = record.id] {
        if (refresh)
            refresh(id);
        else
            (void)store->refresh(id);
    };
    return sheet;
}

template<typename Sheet>
void addSheet(K8sWorkspaceHooks &hooks, K8sResource resource)
{
    hooks.addCreate(resource, [resource](KubernetesClusterWorkspaceView &workspace) {
        // The record is read when the hook runs, not when it is registered. Without one no sheet
        // opens.
        const auto record = workspace.state().record();
        if (!record)
            return;
        auto *sheet = new Sheet(resource, record->id, sheetServices(workspace, resource, *record), &workspace);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
}

} // namespace

// Roles and cluster roles share a sheet, as do the two bindings; the resource passed along tells
// the sheet which it is.
void addRBACCreationHooks(K8sWorkspaceHooks &hooks)
{
    addSheet<RoleCreationSheet>(hooks, K8sResource::roles);
    addSheet<RoleCreationSheet>(hooks, K8sResource::clusterRoles);
    addSheet<RBACCreationSheet>(hooks, K8sResource::roleBindings);
    addSheet<RBACCreationSheet>(hooks, K8sResource::clusterRoleBindings);
    addSheet<ServiceAccountCreationSheet>(hooks, K8sResource::serviceAccounts);
}

} // namespace obre
