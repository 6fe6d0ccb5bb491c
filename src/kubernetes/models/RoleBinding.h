#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct RoleRef {
    std::optional<QString> apiGroup;
    std::optional<QString> kind;
    std::optional<QString> name;
    static constexpr auto fields()
    {
        return std::tuple{field("apiGroup", &RoleRef::apiGroup), field("kind", &RoleRef::kind),
                          field("name", &RoleRef::name)};
    }
};

// A user, group or service account a binding grants its role to.
struct RBACSubject {
    std::optional<QString> kind;
    std::optional<QString> apiGroup;
    std::optional<QString> name;
    std::optional<QString> namespaceName; // "namespace"
    static constexpr auto fields()
    {
        using T = RBACSubject;
        return std::tuple{field("kind", &T::kind), field("apiGroup", &T::apiGroup), field("name", &T::name),
                          field("namespace", &T::namespaceName)};
    }
};

// "User/alice, Group/ops, ServiceAccount/builder": the first three, "?" for what is missing.
QString subjectsSummary(const std::optional<QList<RBACSubject>> &subjects);

// How a binding's subjects take in a service account: by name, or through one of the groups
// the API server puts every account in ("system:serviceaccounts:<namespace>",
// "system:serviceaccounts", "system:authenticated"). The closest way wins.
enum class AccountMatch { none, direct, namespaceGroup, accountsGroup, authenticated };
// `bindingNamespace`: where a RoleBinding lives (an account subject without a namespace is
// one of it); empty for a ClusterRoleBinding. Exact, case-sensitive comparisons.
AccountMatch accountMatch(const std::optional<QList<RBACSubject>> &subjects, const QString &bindingNamespace,
                          const QString &accountName, const QString &accountNamespace);
// "" for a direct match, else "via Group/<name>".
QString accountMatchText(AccountMatch match, const QString &accountNamespace);

// A role binding and a cluster role binding have the same shape.
template<K8sResource Resource>
struct BindingOf {
    static constexpr auto kind = Resource == K8sResource::roleBindings ? "RoleBinding" : "ClusterRoleBinding";
    static constexpr auto resource = Resource;

    std::optional<ObjectMeta> metadata;
    std::optional<QList<RBACSubject>> subjects;
    std::optional<RoleRef> roleRef;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    QString subjectsSummary() const { return kube::subjectsSummary(subjects); }

    static constexpr auto fields()
    {
        using T = BindingOf;
        return std::tuple{field("metadata", &T::metadata), field("subjects", &T::subjects),
                          field("roleRef", &T::roleRef)};
    }
};

using RoleBinding = BindingOf<K8sResource::roleBindings>;

// Whether a RoleBinding grants the Role of that namespace and name: it lives in that
// namespace ("default" when it names none) and its reference's kind is "Role" or not given.
bool grantsRole(const RoleBinding &binding, const QString &roleNamespace, const QString &roleName);

} // namespace obre::kube
