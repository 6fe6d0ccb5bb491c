/*
 * Decides which page a workspace shows, which rows pass its namespace and search filters, and what
 * number stands beside a page. Filtering runs from rowPasses through namespaceMatches and a
 * K8sSearchText, which falls back to matchesSearch when its quick ASCII comparison cannot settle
 * the answer. Counting runs from resourceCount through countRule, then reads a ready number or
 * calls the objects function of its inputs. The functions keep no state between calls.
 */
#include "kubernetes/workspace/WorkspaceRules.h"
#include "kubernetes/models/NamespaceChoice.h"

#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"

#include <string_view>

namespace obre {

QHash<QString, qint64> namespacePodCounts(const KubernetesClusterRuntimeState &state)
{
    QHash<QString, qint64> counts;
    const auto &pods = state.list<kube::Pod>();
    for (const kube::Pod &pod : pods)
        ++counts[kube::namespaceOrDefault(pod.metadata)];
    // The total stands under its own key beside the others: two pods in "default" and one in "web"
    // give 2, 1 and a total of 3. Adding up the values would count pods twice.
    counts.insert(kube::everyNamespace, pods.size());
    return counts;
}

K8sResource selectedResource(const std::optional<KubernetesNavigationSelection> &navigation, const QUuid &clusterId)
{
    if (navigation && navigation->clusterId == clusterId)
        return navigation->resource;
    return K8sResource::overview;
}

bool namespaceMatches(const QString &selectedNamespace, const QString &objectNamespace)
{
    return kube::isEveryNamespace(selectedNamespace) || selectedNamespace == objectNamespace;
}

bool matchesSearch(const QString &name, const QString &search)
{
    if (search.isEmpty())
        return true;
    // Qt compares case-insensitively by folding each character's case.
    return name.contains(search, Qt::CaseInsensitive);
}

K8sSearchText::K8sSearchText(const QString &text)
    : m_text(text)
{
    m_folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            // One character beyond ASCII drops the whole folded text; matches() takes the empty
            // text as the sign to use Qt's full comparison.
            m_folded.clear();
            return;
        }
        // Adding 32 turns a capital into its small letter, so "Nginx" is kept as "nginx".
        m_folded.append(unit >= u'A' && unit <= u'Z' ? QChar(unit + (u'a' - u'A')) : c);
    }
}

bool K8sSearchText::matches(const QString &name) const
{
    if (m_text.isEmpty())
        return true;
    if (m_folded.isEmpty())
        return matchesSearch(name, m_text);
    // The standard library's search: Qt's costs more per call than a short name takes to scan.
    const std::u16string_view haystack(reinterpret_cast<const char16_t *>(name.constData()), std::size_t(name.size()));
    // A hit here is final, since the name holds the folded text letter for letter. A miss is not:
    // "Web-1" does not contain "web" until it is folded.
    if (haystack.find(std::u16string_view(reinterpret_cast<const char16_t *>(m_folded.constData()), std::size_t(m_folded.size()))) != haystack.npos)
        return true;
    // Only a name with capitals, or with characters beyond ASCII (which may fold to ASCII
    // ones), can still match once folded.
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        // The Kelvin sign, for one, folds to "k", so such a name needs the full comparison.
        if (unit >= 0x80 || (unit >= u'A' && unit <= u'Z'))
            return matchesSearch(name, m_text);
    }
    return false;
}

bool rowPasses(K8sFilterRule rule, const K8sRow &row, const QString &selectedNamespace, const K8sSearchText &search)
{
    return rowPasses(rule, row.namespaceName, row.name, row.searchAlias, selectedNamespace, search);
}

bool rowPasses(K8sFilterRule rule, const QString &namespaceName, const QString &name, const QString &searchAlias,
               const QString &selectedNamespace, const K8sSearchText &search)
{
    switch (rule) {
    case K8sFilterRule::namespaceAndSearch:
        return namespaceMatches(selectedNamespace, namespaceName) && search.matches(name);
    case K8sFilterRule::searchOnly:
        return search.matches(name);
    // Events are filtered by namespace alone; the search text is not looked at.
    case K8sFilterRule::events:
        return namespaceMatches(selectedNamespace, namespaceName);
    case K8sFilterRule::serviceSearch:
        // The alias is a second chance for the search, not for the namespace, which has to match
        // either way.
        return namespaceMatches(selectedNamespace, namespaceName)
            && (search.matches(name) || (!searchAlias.isEmpty() && search.matches(searchAlias)));
    }
    return false;
}

K8sCountRule countRule(K8sResource resource)
{
    using R = K8sResource;
    switch (resource) {
    case R::overview:
    case R::applications:
    case R::helmCharts:
    case R::crdDefinitions:
        return K8sCountRule::none;
    case R::priorityClasses:
    case R::runtimeClasses:
    case R::mutatingWebhooks:
    case R::validatingWebhooks:
    case R::ingressClasses:
    case R::pvs:
    case R::storageClasses:
    case R::nodes:
    case R::namespaces:
    case R::clusterRoles:
    case R::clusterRoleBindings:
    case R::events:
        return K8sCountRule::all;
    case R::portForwards:
        return K8sCountRule::portForwards;
    case R::issues:
        return K8sCountRule::issues;
    default: {
        // A cluster-scoped kind is counted whole.
        const K8sKindDescriptor *kind = K8sKindRegistry::shared().find(resource);
        // A kind the registry does not know is counted by namespace.
        return kind && !kind->api.namespaced ? K8sCountRule::all : K8sCountRule::inNamespace;
    }
    }
}

qsizetype resourceCount(K8sResource resource, const K8sCountInputs &inputs)
{
    switch (countRule(resource)) {
    case K8sCountRule::none:
        return 0;
    case K8sCountRule::portForwards:
        return inputs.portForwards;
    case K8sCountRule::issues:
        return inputs.issues;
    case K8sCountRule::all:
        // No namespace given asks for the count over the whole cluster.
        return inputs.objects ? inputs.objects(resource, std::nullopt) : 0;
    case K8sCountRule::inNamespace:
        if (!inputs.objects)
            return 0;
        // This selection has to become "no namespace given"; passed on as text, it would ask for
        // the objects of a single namespace.
        if (kube::isEveryNamespace(inputs.selectedNamespace))
            return inputs.objects(resource, std::nullopt);
        return inputs.objects(resource, inputs.selectedNamespace);
    }
    return 0;
}

} // namespace obre
