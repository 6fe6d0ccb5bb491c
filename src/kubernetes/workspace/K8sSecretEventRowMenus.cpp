#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/workspace/K8sRowMenuParts.h"

// The row menus of secrets and events.
namespace obre {

using namespace Qt::StringLiterals;
using namespace rowmenu;

QString redactedSecretCommand(const QString &name, const QString &namespaceName)
{
    // `-o jsonpath='{.data}'` would print every value (base64 is no redaction): the template
    // prints the keys alone, one a line.
    return u"kubectl get secret "_s + name + u" -n "_s + namespaceName
        + uR"( -o go-template='{{range $key, $value := .data}}{{$key}}{{"\n"}}{{end}}')"_s;
}

QList<K8sMenuDef> secretRowMenu(const kube::Secret &secret, const K8sRowHooks &hooks)
{
    // Only the metadata is taken: no entry holds a value of the secret.
    const QString name = nameOf(secret.metadata);
    const QString ns = namespaceOf(secret.metadata);
    return {
        K8sMenuDef::action(u"Copy Name"_s, copy(hooks, name)),
        K8sMenuDef::action(u"Copy kubectl get (redacted)"_s, copy(hooks, redactedSecretCommand(name, ns))),
        K8sMenuDef::separator(),
        deleteEntry(hooks, u"Secret"_s, ns, name),
    };
}

QList<K8sMenuDef> eventRowMenu(const kube::KubeEvent &event, const K8sRowHooks &hooks)
{
    QList<K8sMenuDef> entries{K8sMenuDef::action(
        u"Copy Reason"_s, copy(hooks, event.reason.value_or(event.type.value_or(u"—"_s))))};
    const auto &involved = event.involvedObject;
    if (involved && involved->name)
        entries << K8sMenuDef::action(u"Copy Object Name"_s, copy(hooks, *involved->name));
    if (event.message && !event.message->isEmpty())
        entries << K8sMenuDef::action(u"Copy Message"_s, copy(hooks, *event.message));
    if (involved && involved->name && involved->namespaceName)
        entries << K8sMenuDef::separator()
                << K8sMenuDef::action(u"Copy kubectl get events"_s,
                                      copy(hooks, u"kubectl get events -n "_s + *involved->namespaceName
                                                      + u" --field-selector involvedObject.name="_s + *involved->name));
    return entries;
}

} // namespace obre
