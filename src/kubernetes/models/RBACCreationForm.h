#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The values behind the forms that create roles and bindings, and the rules that judge them.
namespace obre::kube {

// The new RoleBinding or ClusterRoleBinding.
struct RBACCreationFormModel {
    struct RoleRefEntry {
        QString kind; // "Role" or "ClusterRole"
        QString name;
        bool operator==(const RoleRefEntry &) const = default;
    };
    struct SARef {
        QString name;
        QString saNamespace;
        QString id() const { return saNamespace + u'/' + name; } // "ci/builder"
        bool operator==(const SARef &) const = default;
    };
    // An absent message means the field is fine.
    struct ValidationResult {
        std::optional<QString> nameError;
        std::optional<QString> roleRefError;
        std::optional<QString> subjectsError;
        std::optional<QString> namespaceError;
        bool isValid() const { return !nameError && !roleRefError && !subjectsError && !namespaceError; }
    };

    QString bindingName;
    QString namespaceName = QStringLiteral("default"); // ignored for a cluster role binding
    std::optional<RoleRefEntry> roleRef;
    QStringList users;
    QStringList groups;
    QList<SARef> serviceAccounts;

    ValidationResult validate(bool clusterScoped) const;

    // An object name: 1 to 253 characters of a-z, 0-9 and "-", beginning and ending with a
    // letter or digit.
    static bool isValidName(const QString &name);
    // A namespace name: the same characters, at most 63.
    static bool isValidNamespace(const QString &name);
    // "Pod Reader" -> "pod-reader"; at most 63 characters.
    static QString autoName(const QString &roleName);
};

// The new Role or ClusterRole.
struct RoleCreationFormModel {
    struct PolicyRuleEntry {
        QUuid id = QUuid::createUuid();
        QStringList apiGroups{QString()}; // the core group
        QStringList resources;
        QStringList verbs;
        QStringList resourceNames;
    };
    struct VerbPreset {
        QString title;
        QStringList verbs;
    };

    QString name;
    QString namespaceName = QStringLiteral("default"); // ignored for a cluster role
    QList<PolicyRuleEntry> rules{PolicyRuleEntry()};

    // "Read-only", "Read-write", "Full access".
    static const QList<VerbPreset> &verbPresets();
};

// The new ServiceAccount.
struct ServiceAccountCreationFormModel {
    struct KVEntry {
        QUuid id = QUuid::createUuid();
        QString key;
        QString value;
    };
    struct ValidationResult {
        std::optional<QString> nameError;
        std::optional<QString> namespaceError;
        bool isValid() const { return !nameError && !namespaceError; }
    };

    QString name;
    QString namespaceName = QStringLiteral("default");
    QStringList imagePullSecrets;
    bool automountServiceAccountToken = true;
    QList<KVEntry> labels;
    QList<KVEntry> annotations;

    ValidationResult validate() const;
};

namespace RoleCreationValidation {
struct RuleResult {
    std::optional<QString> resourcesError;
    std::optional<QString> verbsError;
};
struct Result {
    std::optional<QString> nameError;
    std::optional<QString> namespaceError;
    std::optional<QString> rulesError;
    QMap<QUuid, RuleResult> ruleResults;
    bool isValid() const;
};
Result validate(const RoleCreationFormModel &form, bool clusterScoped);
} // namespace RoleCreationValidation

// One API resource the rule editor offers (the catalog is in kubernetes/ui/rbac, over the kinds).
namespace K8sResourceCatalog {
struct Entry {
    QString name; // as written in a rule: "pods", "pods/exec"
    QString apiGroup;
    QString label;
    QString category;
    const QString &id() const { return name; }
};
} // namespace K8sResourceCatalog

} // namespace obre::kube
