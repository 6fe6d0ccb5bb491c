#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/RBACCreationForm.h"
#include "kubernetes/ui/rbac/K8sNamespacePicker.h"
#include "kubernetes/ui/rbac/RBACSheetChoices.h"
#include "kubernetes/ui/rbac/RBACSheetFrame.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace obre {

class K8sOperations;
class KubernetesStore;
class RBACRolePicker;
class RBACServiceAccountPicker;
class RBACTokenizedInput;

// What a creation sheet needs from the workspace: the cluster's live state, the apply (kubectl
// through the creation service, gated and audited there), the YAML drawer for a preview, the
// relist after a success and the operations list for an apply that outlives its sheet.
struct RBACSheetServices {
    KubernetesStore *store = nullptr;
    // Empty text on success, else the reason.
    std::function<QCoro::Task<QString>(QString yaml)> apply;
    std::function<void(const QString &yaml)> preview;
    std::function<void()> relist;
    K8sOperations *operations = nullptr;
};

// Closes the sheet and opens its manifest in the YAML drawer as an object still to be created.
void runRBACPreview(RBACSheetFrame *sheet, const RBACSheetServices &services, const QString &yaml);

// Applies a sheet's manifest: "Creating…" while it runs, the banner on failure, on success the
// sheet closes and the cluster is relisted. The outcome is recorded under `title` in the
// operations list, also when the sheet has gone by then.
void runRBACApply(RBACSheetFrame *sheet, const RBACSheetServices &services, const QString &yaml, const QString &title,
                  const QString &kind);

// The sheet that creates one RoleBinding (or ClusterRoleBinding) from a form.
class RBACCreationSheet : public RBACSheetFrame {
    Q_OBJECT
public:
    RBACCreationSheet(K8sResource resource, QUuid clusterId, RBACSheetServices services, QWidget *parent = nullptr);

    bool isClusterScoped() const { return m_clusterScoped; }
    const kube::RBACCreationFormModel &form() const { return m_form; }
    QString manifest() const;
    RBACRolePicker *rolePicker() const { return m_rolePicker; }
    RBACServiceAccountPicker *accountPicker() const { return m_accounts; }
    RBACTokenizedInput *users() const { return m_users; }
    RBACTokenizedInput *groups() const { return m_groups; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *namespacePicker() const { return m_namespace; }
    bool showsNameHint() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshChoices();
    void refreshRoleChoices();
    void revalidate();
    void create();

    K8sResource m_resource;
    QUuid m_clusterId;
    RBACSheetServices m_services;
    bool m_clusterScoped;
    kube::RBACCreationFormModel m_form;
    RBACBindingNameProposal m_proposal;
    K8sNamespacePicker *m_namespace = nullptr;
    RBACRolePicker *m_rolePicker = nullptr;
    QList<kube::RBACCreationFormModel::RoleRefEntry> m_roleChoices;
    QLineEdit *m_name = nullptr;
    QWidget *m_hint = nullptr;
    QLabel *m_subjectsMessage = nullptr;
    QLabel *m_nameMessage = nullptr;
    QLabel *m_roleMessage = nullptr;
    RBACTokenizedInput *m_users = nullptr;
    RBACTokenizedInput *m_groups = nullptr;
    RBACServiceAccountPicker *m_accounts = nullptr;
};

} // namespace obre
