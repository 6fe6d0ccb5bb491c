/*
 * Sums up the subjects of a binding, tests whether it grants a given role, and finds the closest
 * way its subjects take in a service account. That ranking relies on the order of the AccountMatch
 * values, and accountMatchText() words the result. For matching, a missing kind or name is read as
 * empty text, which leaves the comparisons to decide.
 */
#include "kubernetes/models/RoleBinding.h"

namespace obre::kube {

QString subjectsSummary(const std::optional<QList<RBACSubject>> &subjects)
{
    QStringList parts;
    // A shorter list gives what it has, and subjects after the third leave no trace in the text.
    if (subjects)
        for (const RBACSubject &subject : subjects->mid(0, 3))
            parts.append(subject.kind.value_or(QStringLiteral("?")) + u'/'
                         + subject.name.value_or(QStringLiteral("?")));
    return parts.join(QStringLiteral(", "));
}

bool grantsRole(const RoleBinding &binding, const QString &roleNamespace, const QString &roleName)
{
    // Without a reference both texts are empty. The empty kind is accepted below, so it is the
    // name that turns such a binding away, as long as roleName is not empty.
    const QString kind = binding.roleRef ? binding.roleRef->kind.value_or(QString()) : QString();
    const QString name = binding.roleRef ? binding.roleRef->name.value_or(QString()) : QString();
    // A reference of kind "ClusterRole" is refused even if its name is the same, because it points
    // to another object.
    return namespaceOrDefault(binding.metadata) == roleNamespace && (kind.isEmpty() || kind == u"Role")
        && name == roleName;
}

AccountMatch accountMatch(const std::optional<QList<RBACSubject>> &subjects, const QString &bindingNamespace,
                          const QString &accountName, const QString &accountNamespace)
{
    AccountMatch best = AccountMatch::none;
    if (!subjects)
        return best;
    const QString namespaceGroup = QStringLiteral("system:serviceaccounts:") + accountNamespace;
    for (const RBACSubject &subject : *subjects) {
        // A subject without a kind fits no branch below and stays at none.
        const QString kind = subject.kind.value_or(QString());
        const QString name = subject.name.value_or(QString());
        AccountMatch match = AccountMatch::none;
        if (kind == u"ServiceAccount") {
            // As the authorizer reads it: an account subject without a namespace is one of
            // the RoleBinding's namespace; a ClusterRoleBinding must name it.
            const QString subjectNamespace = subject.namespaceName && !subject.namespaceName->isEmpty()
                ? *subject.namespaceName
                : bindingNamespace;
            // Without the emptiness test, a cluster-wide binding's subject with no namespace would
            // match an account whose namespace was passed as empty.
            if (name == accountName && !subjectNamespace.isEmpty() && subjectNamespace == accountNamespace)
                match = AccountMatch::direct;
        } else if (kind == u"User") {
            // The user name the account authenticates as.
            if (name == QStringLiteral("system:serviceaccount:") + accountNamespace + u':' + accountName)
                match = AccountMatch::direct;
        } else if (kind == u"Group") {
            if (name == namespaceGroup)
                match = AccountMatch::namespaceGroup;
            else if (name == u"system:serviceaccounts")
                match = AccountMatch::accountsGroup;
            else if (name == u"system:authenticated")
                match = AccountMatch::authenticated;
        }
        // none has the lowest value, so it needs its own test or nothing could replace it. With a
        // subject for "system:authenticated" (4) followed by the account itself (1), best goes
        // from 4 to 1, and a later namespace group (2) leaves it there.
        if (match != AccountMatch::none && (best == AccountMatch::none || int(match) < int(best)))
            best = match;
    }
    return best;
}

QString accountMatchText(AccountMatch match, const QString &accountNamespace)
{
    // none and direct share the empty text, so a caller has to tell them apart by the value.
    // Leaving out a default lets the compiler warn about a new value that is not handled.
    switch (match) {
    case AccountMatch::namespaceGroup:
        return QStringLiteral("via Group/system:serviceaccounts:") + accountNamespace;
    case AccountMatch::accountsGroup:
        return QStringLiteral("via Group/system:serviceaccounts");
    case AccountMatch::authenticated:
        return QStringLiteral("via Group/system:authenticated");
    case AccountMatch::none:
    case AccountMatch::direct:
        break;
    }
    return {};
}

} // namespace obre::kube
