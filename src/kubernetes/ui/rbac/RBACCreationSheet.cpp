/*
 * Builds the form for one role binding and runs the preview and the apply of a manifest. Input
 * signals write into m_form and then call revalidate, which checks the whole form and pushes
 * messages, styles and the valid flag back to the widgets. Cluster data enters through the store's
 * kindRowsChanged, which leads to refreshChoices and refills the pickers. The YAML is built from
 * m_form at the moment a preview or an apply is requested, and the apply runs as a coroutine that
 * holds its own copies of what it needs.
 */
#include "kubernetes/ui/rbac/RBACCreationSheet.h"

#include "kubernetes/models/RBACManifest.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/rbac/RBACPickers.h"
#include "kubernetes/ui/rbac/RBACTokenizedInput.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "platform/ui/SheetParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

RBACCreationSheet::RBACCreationSheet(K8sResource resource, QUuid clusterId, RBACSheetServices services,
                                     QWidget *parent)
    : RBACSheetFrame(resource == K8sResource::clusterRoleBindings ? u"link.badge.plus"_s : u"link"_s,
                     resource == K8sResource::clusterRoleBindings ? u"Create ClusterRoleBinding"_s
                                                                  : u"Create RoleBinding"_s,
                     520, parent)
    , m_resource(resource)
    , m_clusterId(clusterId)
    , m_services(std::move(services))
    , m_clusterScoped(resource == K8sResource::clusterRoleBindings)
{
    // A ClusterRoleBinding has no namespace: m_namespace then stays null, and the other methods
    // test it before use.
    if (!m_clusterScoped) {
        m_namespace = new K8sNamespacePicker;
        // This slot reaches m_rolePicker, m_name and other widgets that are built further down.
        // The picker's text must therefore not change before they exist; its first items come with
        // refreshChoices at the end.
        connect(m_namespace, &QComboBox::currentTextChanged, this, [this](const QString &name) {
            m_form.namespaceName = name;
            // The Roles on offer are those of the binding's namespace: a Role chosen in another
            // one would name a Role of this namespace, or none.
            refreshRoleChoices();
            // A chosen ClusterRole is kept, as it belongs to no namespace. The test has to follow
            // refreshRoleChoices, or it would look in the list of the previous namespace.
            if (m_form.roleRef && m_form.roleRef->kind == u"Role"
                && !m_roleChoices.contains(*m_form.roleRef))
                m_form.roleRef.reset();
            revalidate();
        });
        addSection(u"NAMESPACE"_s, m_namespace);
    }

    m_rolePicker = new RBACRolePicker(m_clusterScoped);
    m_roleMessage = addSection(m_clusterScoped ? u"CLUSTER ROLE"_s : u"ROLE REFERENCE"_s, m_rolePicker);
    connect(m_rolePicker, &RBACRolePicker::chosen, this, [this](const rbacPick::Role &role) {
        m_proposal.chooseRole(m_form, role);
        // The proposal may have put a new name into the form. setText sends no textEdited, so this
        // does not count as the user's own edit, and skipping an equal text leaves the cursor and
        // the undo history alone.
        if (m_name->text() != m_form.bindingName)
            m_name->setText(m_form.bindingName);
        revalidate();
    });

    auto *nameBlock = new QWidget;
    auto *nameColumn = new QVBoxLayout(nameBlock);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(5);
    m_name = new QLineEdit;
    m_name->setObjectName(u"RBACBindingName"_s);
    m_name->setPlaceholderText(u"e.g. pod-reader-binding"_s);
    m_name->setFrame(false);
    nameColumn->addWidget(m_name);
    m_hint = new QWidget;
    auto *hint = new QHBoxLayout(m_hint);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(4);
    hint->addWidget(sheetParts::symbol(u"sparkles"_s, u"#6E6E6E"_s, 10));
    hint->addWidget(sheetParts::text(u"Suggested from role name"_s, 10, u"#6E6E6E"_s));
    hint->addStretch();
    nameColumn->addWidget(m_hint);
    m_nameMessage = addSection(u"BINDING NAME"_s, nameBlock);
    // Runs for the user's typing only. The proposal hears of it here, apart from the names it puts
    // into the form itself through chooseRole.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.bindingName = text;
        m_proposal.nameEdited(text);
        revalidate();
    });

    auto *subjects = new QWidget;
    auto *subjectColumn = new QVBoxLayout(subjects);
    subjectColumn->setContentsMargins(0, 0, 0, 0);
    subjectColumn->setSpacing(14);
    subjectColumn->addWidget(hairlineCaption(capsText(u"  SUBJECTS  "_s, 9, u"#6E6E6E"_s)));
    auto *messageRow = new QWidget;
    auto *message = new QHBoxLayout(messageRow);
    message->setContentsMargins(0, 0, 0, 0);
    message->setSpacing(4);
    // Icon and text share messageRow, so that revalidate can hide both through the label's parent.
    message->addWidget(sheetParts::symbol(u"exclamationmark.circle"_s, u"#F87171"_s, 10));
    m_subjectsMessage = sheetParts::text(QString(), 10, u"#F87171"_s);
    m_subjectsMessage->setObjectName(u"RBACSubjectsMessage"_s);
    message->addWidget(m_subjectsMessage);
    message->addStretch();
    subjectColumn->addWidget(messageRow);
    const auto subsection = [&](const QString &title, QWidget *content) {
        subjectColumn->addWidget(section(title, content));
    };
    m_users = new RBACTokenizedInput(u"Type username, press Return to add\u2026"_s);
    m_users->setObjectName(u"RBACUsers"_s);
    subsection(u"USERS"_s, m_users);
    m_groups = new RBACTokenizedInput(u"Type group name, press Return to add\u2026"_s);
    m_groups->setObjectName(u"RBACGroups"_s);
    subsection(u"GROUPS"_s, m_groups);
    m_accounts = new RBACServiceAccountPicker;
    subsection(u"SERVICE ACCOUNTS"_s, m_accounts);
    addBlock(subjects);
    connect(m_users, &RBACTokenizedInput::tokensChanged, this, [this](const QStringList &users) {
        m_form.users = users;
        revalidate();
    });
    connect(m_groups, &RBACTokenizedInput::tokensChanged, this, [this](const QStringList &groups) {
        m_form.groups = groups;
        revalidate();
    });
    connect(m_accounts, &RBACServiceAccountPicker::selectionChanged, this,
            [this](const QList<rbacPick::Account> &accounts) {
                m_form.serviceAccounts = accounts;
                revalidate();
            });

    // manifest() is called inside the slot, so the preview holds the form as it stands at the
    // click.
    connect(this, &RBACSheetFrame::previewRequested, this, [this] { runRBACPreview(this, m_services, manifest()); });
    connect(this, &RBACSheetFrame::createRequested, this, &RBACCreationSheet::create);
    if (m_services.store)
        connect(m_services.store, &KubernetesStore::kindRowsChanged, this, [this](const QUuid &id, K8sResource kind) {
            // Only these four kinds feed the pickers; news of other kinds or of another cluster
            // would rebuild the lists for nothing.
            if (id == m_clusterId
                && (kind == K8sResource::namespaces || kind == K8sResource::roles || kind == K8sResource::clusterRoles
                    || kind == K8sResource::serviceAccounts))
                refreshChoices();
        });
    // These two come last because they touch the widgets made above. The first fills the choices,
    // the second shows the state of a form nobody has edited yet.
    refreshChoices();
    revalidate();
    resize(520, 640);
}

QString RBACCreationSheet::manifest() const
{
    // The builders may yield no manifest; the callers then get an empty string.
    return (m_clusterScoped ? kube::RBACManifestBuilder::clusterRoleBindingYAML(m_form) : kube::RBACManifestBuilder::roleBindingYAML(m_form)).value_or(QString());
}

bool RBACCreationSheet::showsNameHint() const
{
    return m_proposal.showsHint(m_form);
}

void RBACCreationSheet::showEvent(QShowEvent *event)
{
    RBACSheetFrame::showEvent(event);
    // The chosen namespace must be one the cluster offers, once per showing.
    if (!m_services.store)
        return;
    // On true, the picker is brought in line with the form's namespace. A changed text already
    // runs the namespace slot, but the two calls below are still needed for a sheet without a
    // picker and for a text that was the same before.
    if (rbacChoices::ensureNamespaceOption(m_services.store->state(m_clusterId), m_form.namespaceName)) {
        if (m_namespace)
            m_namespace->setCurrentText(m_form.namespaceName);
        refreshRoleChoices();
        revalidate();
    }
}

void RBACCreationSheet::refreshChoices()
{
    const KubernetesClusterRuntimeState &state = rbacChoices::clusterState(m_services.store, m_clusterId);
    if (m_namespace)
        rbacChoices::fillNamespaceChoices(m_namespace, state, m_form.namespaceName);
    refreshRoleChoices();
    m_accounts->setOptions(rbacChoices::serviceAccountOptions(state));
}

void RBACCreationSheet::refreshRoleChoices()
{
    // Stands in when there is no store or the store has nothing for this cluster, so the role list
    // is built from an empty state. Static, so that it outlives the reference to it.
    static const KubernetesClusterRuntimeState none;
    const KubernetesClusterRuntimeState &state = m_services.store && m_services.store->hasState(m_clusterId)
        ? m_services.store->state(m_clusterId)
        : none;
    // Kept as a member because the namespace slot checks the chosen Role against it.
    m_roleChoices = rbacChoices::roleOptions(state, m_clusterScoped, m_form.namespaceName);
    m_rolePicker->setOptions(m_roleChoices);
}

// The one way from the form back to the widgets, to be called after a change to m_form. It starts
// no loop: setting the picker's selection emits nothing, and the name field only gets a new style
// here.
void RBACCreationSheet::revalidate()
{
    const auto result = m_form.validate(m_clusterScoped);
    setMessage(m_nameMessage, result.nameError);
    setMessage(m_roleMessage, result.roleRefError);
    m_subjectsMessage->setText(result.subjectsError.value_or(QString()));
    // Hides the whole row, the icon with the text; an empty label alone would leave the icon
    // standing.
    m_subjectsMessage->parentWidget()->setVisible(result.subjectsError.has_value());
    m_name->setStyleSheet(textFieldStyle(result.nameError.has_value()));
    m_hint->setVisible(m_proposal.showsHint(m_form));
    m_rolePicker->setSelection(m_form.roleRef);
    setFormValid(result.isValid());
}

void RBACCreationSheet::create()
{
    // The name is trimmed for the title only; the builder gets the form as typed.
    const QString title = (m_clusterScoped ? u"Create ClusterRoleBinding "_s : u"Create RoleBinding "_s)
        + m_form.bindingName.trimmed();
    runRBACApply(this, m_services, manifest(), title, m_clusterScoped ? u"ClusterRoleBinding"_s : u"RoleBinding"_s);
}

void runRBACPreview(RBACSheetFrame *sheet, const RBACSheetServices &services, const QString &yaml)
{
    // The sheet closes even when no preview function is set.
    sheet->accept();
    if (services.preview)
        services.preview(yaml);
}

void runRBACApply(RBACSheetFrame *sheet, const RBACSheetServices &services, const QString &yaml, const QString &title,
                  const QString &kind)
{
    // Tested before setApplying: with no apply to wait for, nothing would take the sheet out of
    // that state again.
    if (!services.apply)
        return;
    sheet->setApplying(true);
    // The apply may outlive the sheet: its outcome then goes to the operations list.
    auto run = [](QPointer<RBACSheetFrame> sheet, RBACSheetServices services, QString yaml, QString title,
                  QString kind) -> QCoro::Task<> {
        // All that is used from here on came in as parameters by value, which a coroutine keeps in
        // its own frame. Captures would sit in `run`, which is gone when runRBACApply returns,
        // while the apply may still be waiting.
        const QUuid operation = services.operations ? services.operations->begin(title, kind) : QUuid();
        const QString error = co_await services.apply(yaml);
        // Recorded before the sheet is looked at, so success and failure both reach the list
        // whether or not the sheet still exists.
        if (services.operations)
            services.operations->finish(operation, error);
        if (error.isEmpty()) {
            if (sheet)
                sheet->accept();
            // Outside the test for the sheet: the cluster has changed even if nobody is looking at
            // the sheet any more.
            if (services.relist)
                services.relist();
            co_return;
        }
        // The QPointer turns null when the sheet is destroyed during the wait. Otherwise the sheet
        // stays open with its input, ready for another try.
        if (sheet) {
            sheet->setApplying(false);
            sheet->showFailure(error);
        }
    };
    // The sheet is merely the context of an empty callback here; the outcome is dealt with inside
    // the coroutine.
    QCoro::connect(run(sheet, services, yaml, title, kind), sheet, [] {});
}

} // namespace obre

#include "moc_RBACCreationSheet.cpp"
