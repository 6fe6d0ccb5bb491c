#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/RBACCreationForm.h"
#include "kubernetes/ui/rbac/K8sNamespacePicker.h"
#include "kubernetes/ui/rbac/RBACCreationSheet.h"

#include <QFrame>
#include <QLineEdit>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace obre {

class FlowLayout;
class RBACResourcePicker;
class RBACTokenizedInput;

// A compact field of a name the caller keeps: Return hands its text, without the blanks at its
// ends, to `onCommit` and empties the field. A blank text is not handed on; whether the name is
// already kept is the caller's concern.
class RBACInlineTokenInput : public QLineEdit {
    Q_OBJECT
public:
    RBACInlineTokenInput(const QString &placeholder, std::function<void(const QString &)> onCommit,
                         QWidget *parent = nullptr);

    void commit();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintOutline();

    std::function<void(const QString &)> m_onCommit;
};

// The card of one policy rule: its API groups, resources, verbs and, folded away at first, its
// resource names. It edits its own copy and reports each change; the sheet owns the rule.
class RBACRuleEditor : public QFrame {
    Q_OBJECT
public:
    using Rule = kube::RoleCreationFormModel::PolicyRuleEntry;

    explicit RBACRuleEditor(const Rule &rule, QWidget *parent = nullptr);

    const Rule &rule() const { return m_rule; }
    void setIndex(int index);
    void setValidation(const std::optional<kube::RoleCreationValidation::RuleResult> &validation);
    bool showsResourceNames() const { return m_showResourceNames; }
    QLabel *title() const { return m_title; }
    QLabel *resourcesMessage() const { return m_resourcesMessage; }
    QLabel *verbsMessage() const { return m_verbsMessage; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *allResourcesButton() const { return m_allResources; }
    QPushButton *resourceNamesButton() const { return m_namesButton; }
    RBACResourcePicker *resourcePicker() const { return m_picker; }
    RBACInlineTokenInput *otherGroupField() const { return m_otherGroup; }
    RBACTokenizedInput *resourceNames() const { return m_names; }
    // The quick group, verb and preset buttons by their text.
    QPushButton *groupButton(const QString &display) const;
    QPushButton *verbButton(const QString &verb) const;
    QPushButton *presetButton(const QString &label) const;
    // The texts of the chips of the API groups or the resources, as shown.
    QStringList groupChips() const;
    QStringList resourceChips() const;

signals:
    void ruleChanged(const Rule &rule);
    void deleteRequested(const QUuid &id);

private:
    void edit(const std::function<void(Rule &)> &change);
    void refresh();
    void rebuildChips(QWidget *area, FlowLayout *flow, const QStringList &entries, bool resources);
    // Gives a flow area the height its rows take at its width.
    static void fitFlow(QWidget *area, FlowLayout *flow);
    void resizeEvent(QResizeEvent *event) override;

    Rule m_rule;
    bool m_showResourceNames = false;
    QLabel *m_title;
    QPushButton *m_delete;
    QWidget *m_groupChips;
    FlowLayout *m_groupFlow;
    QList<QPushButton *> m_groupButtons;
    RBACInlineTokenInput *m_otherGroup;
    QWidget *m_resourceChips;
    FlowLayout *m_resourceFlow;
    QLabel *m_resourcesMessage;
    RBACResourcePicker *m_picker;
    QPushButton *m_allResources;
    QLabel *m_verbsMessage;
    QWidget *m_verbArea;
    FlowLayout *m_verbFlow;
    QList<QPushButton *> m_verbButtons;
    QList<QPushButton *> m_presetButtons;
    QPushButton *m_namesButton;
    QLabel *m_namesChevron;
    QLabel *m_namesCount;
    RBACTokenizedInput *m_names;
};

// The sheet that creates one Role (or ClusterRole) from a name, a namespace and its rules.
class RoleCreationSheet : public RBACSheetFrame {
    Q_OBJECT
public:
    RoleCreationSheet(K8sResource resource, QUuid clusterId, RBACSheetServices services, QWidget *parent = nullptr);

    bool isClusterScoped() const { return m_clusterScoped; }
    const kube::RoleCreationFormModel &form() const { return m_form; }
    QString manifest() const;
    QLineEdit *nameField() const { return m_name; }
    QComboBox *namespacePicker() const { return m_namespace; }
    QPushButton *addRuleButton() const { return m_addRule; }
    QLabel *rulesMessage() const { return m_rulesMessage; }
    // The cards in the order of the rules.
    QList<RBACRuleEditor *> cards() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addCard(const kube::RoleCreationFormModel::PolicyRuleEntry &rule);
    void removeRule(const QUuid &id);
    void refreshChoices();
    void revalidate();

    K8sResource m_resource;
    QUuid m_clusterId;
    RBACSheetServices m_services;
    bool m_clusterScoped;
    kube::RoleCreationFormModel m_form;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameMessage = nullptr;
    QLabel *m_namespaceMessage = nullptr;
    K8sNamespacePicker *m_namespace = nullptr;
    QLabel *m_rulesMessage = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QHash<QUuid, RBACRuleEditor *> m_cardById;
    QPushButton *m_addRule = nullptr;
};

} // namespace obre
