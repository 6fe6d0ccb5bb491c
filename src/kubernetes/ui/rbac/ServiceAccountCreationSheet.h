#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/RBACCreationForm.h"
#include "kubernetes/ui/rbac/K8sNamespacePicker.h"
#include "kubernetes/ui/rbac/RBACCreationSheet.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace obre {

class RevealArea;
class SwitchToggle;

class KVPairEditor;

// The sheet that creates one ServiceAccount: name, namespace and, folded away at first, image
// pull secrets, the token automount switch, labels and annotations.
class ServiceAccountCreationSheet : public RBACSheetFrame {
    Q_OBJECT
public:
    ServiceAccountCreationSheet(K8sResource resource, QUuid clusterId, RBACSheetServices services,
                                QWidget *parent = nullptr);

    const kube::ServiceAccountCreationFormModel &form() const { return m_form; }
    QString manifest() const;
    QLineEdit *nameField() const { return m_name; }
    QComboBox *namespacePicker() const { return m_namespace; }
    QPushButton *advancedButton() const { return m_advancedButton; }
    // Hidden once folded away.
    RevealArea *advancedSection() const { return m_advanced; }
    // "chevron.down" while the section is open, "chevron.right" while it is closed.
    QLabel *advancedChevron() const { return m_chevron; }
    RBACTokenizedInput *pullSecrets() const { return m_pullSecrets; }
    SwitchToggle *automount() const { return m_automount; }
    KVPairEditor *labels() const { return m_labels; }
    KVPairEditor *annotations() const { return m_annotations; }
    // The suggestion chip of a secret, or null when it is not suggested.
    QPushButton *suggestion(const QString &secret) const;
    QStringList suggestions() const { return m_suggested; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshChoices();
    void refreshSuggestions();
    void revalidate();
    void setAdvancedOpen(bool open);

    K8sResource m_resource;
    QUuid m_clusterId;
    RBACSheetServices m_services;
    kube::ServiceAccountCreationFormModel m_form;
    QStringList m_suggested;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameMessage = nullptr;
    QLabel *m_namespaceMessage = nullptr;
    K8sNamespacePicker *m_namespace = nullptr;
    QPushButton *m_advancedButton = nullptr;
    QLabel *m_chevron = nullptr;
    RevealArea *m_advanced = nullptr;
    RBACTokenizedInput *m_pullSecrets = nullptr;
    QWidget *m_chipStrip = nullptr;
    QHBoxLayout *m_chips = nullptr;
    SwitchToggle *m_automount = nullptr;
    KVPairEditor *m_labels = nullptr;
    KVPairEditor *m_annotations = nullptr;
};

} // namespace obre
