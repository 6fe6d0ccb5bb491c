#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterRoleBinding.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/ServiceAccount.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/inspector/BindingSubjectViews.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace netinsp {

// What a content lists: section titles, and rows as "label=value".
QStringList listed(const InspectorContent &content)
{
    QStringList shown;
    for (const InspBlock &block : content.blocks) {
        if (const auto *title = std::get_if<InspSectionTitle>(&block))
            shown << title->title;
        else if (const auto *row = std::get_if<InspRowData>(&block))
            shown << row->label + u'=' + row->value;
    }
    return shown;
}

QStringList chipsWithColours(const InspectorContent &content)
{
    QStringList chips;
    for (const InspChip &chip : content.header.chips)
        chips << chip.text + u' ' + chip.color.name().toUpper();
    return chips;
}

template<class T>
InspectorContent contentOf(K8sResource resource, const QByteArray &json,
                           const KubernetesClusterRuntimeState *state = nullptr)
{
    const T object = decodedObject<T>(json);
    K8sInspectorContext context;
    context.state = state;
    return K8sInspectorRegistry::builtIn().find(resource)->content(&object, context);
}

// A cluster with a Service and its slice, roles, bindings and an account, in the workspace.
struct AccessFixture {
    WorkspaceFixture f;
    AccessFixture()
    {
        const QUuid id = f.record.id;
        f.store.mergeListing(id, QList<kube::EndpointSlice>{decodedObject<kube::EndpointSlice>(
                                     R"({"metadata":{"name":"api-x1","namespace":"shop","uid":"es1",
                                         "labels":{"kubernetes.io/service-name":"api"}},
                                         "endpoints":[{"addresses":["10.1.0.4"],"conditions":{"ready":true}},
                                                      {"addresses":["10.1.0.5"],"conditions":{"ready":false}}]})")});
        f.store.mergeListing(id, QList<kube::Service>{decodedObject<kube::Service>(
                                     R"({"metadata":{"name":"api","namespace":"shop","uid":"svc-api"},
                                         "spec":{"selector":{"app":"api"},"ports":[{"name":"http","port":80,
                                         "targetPort":"web","nodePort":30080}]}})")});
        f.store.mergeListing(id, QList<kube::Role>{decodedObject<kube::Role>(
                                     R"({"metadata":{"name":"reader","namespace":"shop","uid":"r1"},
                                         "rules":[{"verbs":["get"],"resources":["pods"]}]})")});
        f.store.mergeListing(id, QList<kube::ClusterRole>{decodedObject<kube::ClusterRole>(
                                     R"({"metadata":{"name":"ops","uid":"cr1"},
                                         "rules":[{"verbs":["get","list","bind"],"apiGroups":[""],
                                                   "resources":["secrets","pods"],"resourceNames":["tls"]},
                                                  {"verbs":["create"],"apiGroups":["","apps"],"resources":["pods"]},
                                                  {"verbs":["get"],"nonResourceURLs":["/metrics"]}]})")});
        f.store.mergeListing(id, QList<kube::ServiceAccount>{decodedObject<kube::ServiceAccount>(
                                     R"({"metadata":{"name":"builder","namespace":"shop","uid":"sa1"},
                                         "automountServiceAccountToken":false,
                                         "secrets":[{"name":"builder-token"},{}]})")});
        f.store.mergeListing(id, QList<kube::RoleBinding>{
                                     decodedObject<kube::RoleBinding>(
                                         R"({"metadata":{"name":"read-pods","namespace":"shop","uid":"rb1"},
                                             "roleRef":{"kind":"Role","name":"reader"},
                                             "subjects":[{"kind":"ServiceAccount","name":"builder"},
                                                         {"kind":"User","name":"alice"}]})"),
                                     decodedObject<kube::RoleBinding>(
                                         R"({"metadata":{"name":"dangling","namespace":"shop","uid":"rb2"},
                                             "roleRef":{"kind":"Role","name":"gone"},
                                             "subjects":[{"kind":"Group","name":"system:serviceaccounts:shop"}]})"),
                                     decodedObject<kube::RoleBinding>(
                                         R"({"metadata":{"name":"elsewhere","namespace":"web","uid":"rb3"},
                                             "roleRef":{"kind":"Role","name":"reader"},
                                             "subjects":[{"kind":"ServiceAccount","name":"builder"}]})")});
        f.store.mergeListing(id, QList<kube::ClusterRoleBinding>{
                                     decodedObject<kube::ClusterRoleBinding>(
                                         R"({"metadata":{"name":"ops-all","uid":"crb1"},
                                             "roleRef":{"kind":"ClusterRole","name":"ops"},
                                             "subjects":[{"kind":"Group","name":"system:authenticated"}]})"),
                                     decodedObject<kube::ClusterRoleBinding>(
                                         R"({"metadata":{"name":"named-nowhere","uid":"crb2"},
                                             "roleRef":{"kind":"ClusterRole","name":"ops"},
                                             "subjects":[{"kind":"ServiceAccount","name":"builder"}]})")});
        f.store.flushQueuedChanges();
    }
    const KubernetesClusterRuntimeState &state() const { return f.store.state(f.record.id); }

    InspectorPanel *show(K8sResource resource, const QString &id)
    {
        auto &view = f.view ? *f.view : f.open();
        view.show();
        view.openInInspector(resource, id);
        // The panel shown before goes once the event loop runs; the pictures come sooner.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        return view.inspectorPane()->panel();
    }
};

// The last row of a label (the role reference's "Name" follows the object's own).
InspRow *lastRow(InspectorPanel *panel, const QString &label)
{
    InspRow *found = nullptr;
    for (InspRow *row : panel->body()->findChildren<InspRow *>())
        if (row->label()->text() == label)
            found = row;
    return found;
}

// The name of what the inspector shows.
QString inspectedName(const K8sInspectorStore &inspector)
{
    return inspector.inspected() ? inspector.inspected()->id : QString();
}

} // namespace netinsp

using namespace netinsp;

// The network and access inspectors: their verdicts and texts, their links through the
// live state, and the rights an account and a role are found to have.
class NetworkAccessInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void networkPolicyVerdictAndPeers()
    {
        const InspectorContent deny =
            contentOf<kube::NetworkPolicy>(K8sResource::networkPolicies,
                                           R"({"metadata":{"name":"lock","namespace":"shop"},
                                               "spec":{"podSelector":{"matchLabels":{"app":"db"}},
                                                       "policyTypes":["Ingress","Egress"]}})");
        QCOMPARE(chipsWithColours(deny), (QStringList{u"shop #3B82F6"_s, u"Ingress, Egress #6E6E6E"_s, u"DENY-ALL #F87171"_s}));
        QVERIFY(listed(deny).contains(u"Effective=Deny ALL traffic of the selected pods \u2014 no rules"_s));
        const InspectorContent expressions = contentOf<kube::NetworkPolicy>(
            K8sResource::networkPolicies,
            R"({"spec":{"podSelector":{"matchLabels":{"app":"db"},"matchExpressions":[{"key":"env","operator":"NotIn",
                "values":["dev"]}]}}})");
        QVERIFY(listed(expressions).contains(u"Pod selector=app=db,env NotIn (dev)"_s));

        const InspectorContent rules = contentOf<kube::NetworkPolicy>(
            K8sResource::networkPolicies,
            R"({"metadata":{"name":"web"},"spec":{"podSelector":{},"egress":[{"to":[{"namespaceSelector":{}},
                {"ipBlock":{"cidr":"10.0.0.0/8","except":["10.9.0.0/16"]}}],"ports":[{"port":53,"protocol":"UDP"}]}],
                "ingress":[{}]}})");
        QCOMPARE(chipsWithColours(rules).last(), u"rules #34C759"_s);
        QCOMPARE(listed(rules).mid(listed(rules).indexOf(u"Policy types"_s + u"=Ingress, Egress"_s)),
                 (QStringList{u"Policy types=Ingress, Egress"_s, u"Pod selector=<all pods>"_s, u"Ingress rules=1"_s,
                              u"Egress rules=1"_s, u"INGRESS RULES"_s, u"rule 1=from: <any>"_s, u"EGRESS RULES"_s,
                              u"rule 1=to: all namespaces | cidr=10.0.0.0/8 except 10.9.0.0/16"_s,
                              u"=ports: 53/UDP"_s}));
    }

    void networkPolicyPanel()
    {
        AccessFixture a;
        const kube::NetworkPolicy policy = decodedObject<kube::NetworkPolicy>(
            R"({"metadata":{"name":"default-deny","namespace":"shop","uid":"np1","creationTimestamp":"2026-12-01T10:00:00Z"},
                "spec":{"podSelector":{},"policyTypes":["Ingress"]}})");
        const kube::NetworkPolicy open = decodedObject<kube::NetworkPolicy>(
            R"({"metadata":{"name":"api-in","namespace":"shop","uid":"np2"},
                "spec":{"podSelector":{"matchLabels":{"app":"api"}},"ingress":[{"from":[{"podSelector":{"matchLabels":
                {"tier":"fe","app":"web"}},"namespaceSelector":{}},{"ipBlock":{"cidr":"10.0.0.0/8","except":["10.9.0.0/16"]}}],
                "ports":[{"port":"http"},{"port":8000,"endPort":9000}]}]}})");
        a.f.store.mergeListing(a.f.record.id, QList<kube::NetworkPolicy>{policy, open});
        a.f.store.flushQueuedChanges();
        InspectorPanel *panel = a.show(K8sResource::networkPolicies, policy.id());
        QVERIFY(panel);
        QCOMPARE(panel->row(u"Effective"_s)->value()->text(), u"Deny ALL ingress traffic \u2014 empty selector + no rules"_s);
        QCOMPARE(panel->row(u"Pod selector"_s)->value()->color(), InspStyle::warning);
        saveShot(*a.f.view->inspectorPane(), u"inspector-networkpolicy-deny"_s);
        saveShot(*panel->body(), u"inspector-networkpolicy-deny-body"_s);
        panel = a.show(K8sResource::networkPolicies, open.id());
        QCOMPARE(panel->row(u"rule 1"_s)->value()->text(),
                 u"from: pods=app=web,tier=fe, all namespaces | cidr=10.0.0.0/8 except 10.9.0.0/16"_s);
        saveShot(*a.f.view->inspectorPane(), u"inspector-networkpolicy"_s);
        saveShot(*panel->body(), u"inspector-networkpolicy-body"_s);
    }

    // Each link opens its target from the live state; a target the state lacks opens nothing.
    void linksFollowTheLiveState()
    {
        AccessFixture a;
        auto click = [&a](InspectorPanel *panel, const QString &label) {
            InspRow *row = lastRow(panel, label);
            QVERIFY2(row && row->isLink(), qPrintable(label));
            const int before = a.f.inspectorShown;
            QTest::mouseClick(row->value(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(a.f.inspectorShown, before + 1, hang);
        };
        InspectorPanel *panel = a.show(K8sResource::services, u"svc-api"_s);
        QCOMPARE(panel->row(u"http"_s)->value()->text(), u"80/TCP\u2192 web  node:30080"_s);
        QCOMPARE(panel->row(u"api-x1"_s)->value()->text(), u"1/2 ready  \u00B7  IPv4"_s);
        click(panel, u"api-x1"_s);
        QCOMPARE(inspectedName(a.f.inspector), u"es1"_s);
        click(a.f.view->inspectorPane()->panel(), u"Service"_s);
        QCOMPARE(inspectedName(a.f.inspector), u"svc-api"_s);

        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        click(panel, u"Name"_s); // the role reference
        QCOMPARE(inspectedName(a.f.inspector), u"r1"_s);
        auto *namespaceRow = a.f.view->inspectorPane()->panel()->body()->findChild<InspNavRow *>(u"link:Namespace"_s);
        QVERIFY(namespaceRow);
        QTest::mouseClick(namespaceRow->valuePart(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(a.f.inspector.object<kube::KubeNamespace>(), hang);

        // The account subject is taken as one of the binding's namespace.
        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        const QList<SubjectRow *> subjects = panel->body()->findChildren<SubjectRow *>();
        QCOMPARE(subjects.size(), 2);
        QCOMPARE(subjects[0]->texts(), (QStringList{u"ServiceAccount"_s, u"shop"_s, u"/"_s, u"builder"_s}));
        QCOMPARE(subjects[1]->texts(), (QStringList{u"User"_s, u"alice"_s, u"  cluster-scoped"_s}));
        const int before = a.f.inspectorShown;
        QTest::mouseClick(subjects[0]->links().last(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(a.f.inspectorShown, before + 1, hang);
        QCOMPARE(inspectedName(a.f.inspector), u"sa1"_s);

        // The strip's namespace and an account subject's are namespace links, with their menu.
        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        auto *stripNamespace = panel->body()->findChild<BindingSummaryStrip *>()->findChild<NamespaceLink *>();
        QVERIFY(stripNamespace);
        auto *subjectNamespace = panel->body()->findChildren<SubjectRow *>().first()->findChild<NamespaceLink *>();
        QVERIFY(subjectNamespace);
        for (NamespaceLink *link : {stripNamespace, subjectNamespace}) {
            QCOMPARE(link->text(), u"shop"_s);
            QCOMPARE(link->toolTip(), u"View namespace 'shop'"_s);
            QCOMPARE(link->menuActions().size(), 2);
        }
        QTest::mouseClick(stripNamespace, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(a.f.inspector.object<kube::KubeNamespace>(), hang);
        QCOMPARE(kube::nameOrEmpty(a.f.inspector.object<kube::KubeNamespace>()->metadata), u"shop"_s);

        // A role the cluster does not have: shown as not found, and no link.
        panel = a.show(K8sResource::roleBindings, u"rb2"_s);
        QCOMPARE(lastRow(panel, u"Name"_s)->value()->text(), u"gone (not found)"_s);
        QVERIFY(!lastRow(panel, u"Name"_s)->isLink());
        const auto *strip = panel->body()->findChild<BindingSummaryStrip *>();
        QVERIFY(strip);
        QCOMPARE(strip->values(), (QStringList{u"shop"_s, u"Role"_s, u"gone (not found)"_s, u"1"_s, u"\u2014"_s}));
        saveShot(*a.f.view->inspectorPane(), u"inspector-rolebinding"_s);
    }

    // The rights an account has: bindings naming it, its namespace's accounts, every
    // signed-in caller; a cluster binding naming it without a namespace names no account.
    void serviceAccountBindings()
    {
        AccessFixture a;
        InspectorPanel *panel = a.show(K8sResource::serviceAccounts, u"sa1"_s);
        QVERIFY(panel);
        const InspectorContent content =
            K8sInspectorRegistry::builtIn().find(K8sResource::serviceAccounts)
                ->content(a.f.inspector.objectPointer(), [&a] {
                    K8sInspectorContext context;
                    context.state = &a.state();
                    return context;
                }());
        QCOMPARE(chipsWithColours(content), (QStringList{u"automount off #F59E0B"_s, u"3 bindings #34C759"_s}));
        const QStringList shown = listed(content);
        QCOMPARE(shown.mid(shown.indexOf(u"SECRETS"_s)),
                 (QStringList{u"SECRETS"_s, u"secret=builder-token"_s, u"BINDINGS"_s,
                              u"RoleBinding=shop/read-pods \u2192 Role/reader"_s,
                              u"RoleBinding=shop/dangling \u2192 Role/gone  (via Group/system:serviceaccounts:shop)"_s,
                              u"ClusterRoleBinding=ops-all \u2192 ClusterRole/ops  (via Group/system:authenticated)"_s}));
        QCOMPARE(panel->row(u"Automount token"_s)->value()->text(), u"disabled"_s);
        saveShot(*a.f.view->inspectorPane(), u"inspector-serviceaccount"_s);
    }

    // The role inspectors read the same hint as the roles tables, and show what raises it.
    void clusterRoleRisk()
    {
        AccessFixture a;
        InspectorPanel *panel = a.show(K8sResource::clusterRoles, u"cr1"_s);
        QVERIFY(panel);
        const kube::ClusterRole *role = a.f.inspector.object<kube::ClusterRole>();
        QVERIFY(role);
        const K8sKindTable *table = K8sKindRegistry::shared().table(K8sResource::clusterRoles);
        const K8sRow row = table->row(role, QDateTime::currentDateTimeUtc());
        int risk = -1;
        for (int c = 0; c < table->columns.size(); ++c)
            if (table->columns[c].id == u"warn")
                risk = c;
        QCOMPARE(row.texts.value(risk), u"dangerous"_s);
        QCOMPARE(panel->row(u"Risk hint"_s)->value()->text(), row.texts.value(risk));
        QCOMPARE(panel->row(u"Dangerous verbs"_s)->value()->text(), u"bind"_s);
        QCOMPARE(panel->row(u"Sensitive resource"_s)->value()->text(),
                 u"yes \u2014 secrets (names: tls)"_s);
        QCOMPARE(panel->row(u"Non-resource URLs"_s)->value()->text(), u"/metrics"_s);
        QVERIFY(!panel->row(u"Wildcard"_s));

        const QList<PolicyRuleRow *> rules = panel->body()->findChildren<PolicyRuleRow *>();
        QCOMPARE(rules.size(), 3);
        QStringList verbs;
        for (const InspTag *tag : rules[0]->verbTags())
            verbs << tag->text() + u' ' + tag->color().name().toUpper();
        QCOMPARE(verbs, (QStringList{u"get #6E6E6E"_s, u"list #6E6E6E"_s, u"bind #F87171"_s}));
        QCOMPARE(rules[0]->detailLines(), (QStringList{u"core  /  secrets, pods"_s, u"names tls"_s}));
        QCOMPARE(rules[1]->detailLines(), (QStringList{u"core, apps  /  pods"_s}));
        QCOMPARE(rules[2]->detailLines(), (QStringList{u"core  /  \u2014"_s, u"URLs /metrics"_s}));
        // Each rule's label starts 20 pt in from the leading edge and 1 pt down from the top.
        for (const PolicyRuleRow *rule : rules) {
            const InspText *label = nullptr;
            for (const InspText *text : rule->findChildren<InspText *>())
                if (text->text().startsWith(u"rule "_s))
                    label = text;
            QVERIFY(label);
            QCOMPARE(label->mapTo(rule, label->contentsRect().topLeft()), QPoint(20, 1));
            QCOMPARE(label->width(), InspStyle::labelWidth + 6);
        }
        // Bound to every signed-in caller: listed among its bindings.
        QCOMPARE(panel->row(u"ops-all"_s)->value()->text(), u"Group/system:authenticated"_s);
        // A RoleBinding granting the ClusterRole in one namespace is listed too; one naming a
        // Role of the same name is not.
        a.f.store.queueUpsert(a.f.record.id, decodedObject<kube::RoleBinding>(
                                                 R"({"metadata":{"name":"ops-here","namespace":"shop","uid":"rb9"},
                                                     "roleRef":{"kind":"ClusterRole","name":"ops"},
                                                     "subjects":[{"kind":"User","name":"ada"}]})"));
        a.f.store.queueUpsert(a.f.record.id, decodedObject<kube::RoleBinding>(
                                                 R"({"metadata":{"name":"role-ops","namespace":"shop","uid":"rb10"},
                                                     "roleRef":{"kind":"Role","name":"ops"},
                                                     "subjects":[{"kind":"User","name":"bob"}]})"));
        a.f.store.flushQueuedChanges();
        panel = a.show(K8sResource::clusterRoles, u"cr1"_s);
        QVERIFY(panel);
        QTRY_VERIFY(panel->row(u"shop/ops-here"_s));
        QCOMPARE(panel->row(u"shop/ops-here"_s)->value()->text(), u"User/ada"_s);
        QVERIFY(!panel->row(u"shop/role-ops"_s));
        saveShot(*a.f.view->inspectorPane(), u"inspector-clusterrole"_s);
    }

    void roleAndBindingFallbacks()
    {
        AccessFixture a;
        const InspectorContent role =
            contentOf<kube::Role>(K8sResource::roles, R"({"metadata":{"name":"reader","namespace":"shop"}})", &a.state());
        QCOMPARE(listed(role).mid(listed(role).indexOf(u"RULES"_s)),
                 (QStringList{u"RULES"_s, u"\u2014=no rules"_s, u"REFERENCING ROLEBINDINGS"_s,
                              u"read-pods=ServiceAccount/builder, User/alice"_s}));
        const InspectorContent bare = contentOf<kube::ClusterRoleBinding>(K8sResource::clusterRoleBindings, "{}");
        QCOMPARE(chipsWithColours(bare), (QStringList{u"ClusterRoleBinding #3B82F6"_s, u"\u2192 ClusterRole/ #A855F7"_s,
                                             u"0 subjects #F87171"_s}));
        QVERIFY(listed(bare).contains(u"Role kind=ClusterRole"_s));
        QVERIFY(listed(bare).contains(u"\u2014=no subjects \u2014 binding grants no access"_s));
        QVERIFY(listed(bare).contains(u"API group=rbac.authorization.k8s.io"_s));
    }

    // Every kind opens its panel in the workspace's inspector column.
    void panelsInTheWorkspace()
    {
        AccessFixture a;
        const QUuid id = a.f.record.id;
        a.f.store.mergeListing(id, QList<kube::Ingress>{decodedObject<kube::Ingress>(
                                       R"({"metadata":{"name":"shop","namespace":"shop","uid":"in1"},
                                           "spec":{"ingressClassName":"nginx","rules":[{"host":"shop.io","http":
                                           {"paths":[{"path":"/api","pathType":"Prefix","backend":{"service":
                                           {"name":"api","port":{"number":80}}}}]}}],"tls":[{"hosts":["shop.io"],
                                           "secretName":"shop-tls"}]},"status":{"loadBalancer":{"ingress":[{"ip":"1.2.3.4"}]}}})")});
        a.f.store.mergeListing(id, QList<kube::IngressClass>{decodedObject<kube::IngressClass>(
                                       R"({"metadata":{"name":"nginx","uid":"ic1","annotations":
                                           {"ingressclass.kubernetes.io/is-default-class":"true"}},
                                           "spec":{"controller":"k8s.io/ingress-nginx"}})")});
        a.f.store.mergeListing(id, QList<kube::Endpoints>{decodedObject<kube::Endpoints>(
                                       R"({"metadata":{"name":"api","namespace":"shop","uid":"ep1"},
                                           "subsets":[{"ports":[{"port":80}],"addresses":[{"ip":"10.1.0.4",
                                           "targetRef":{"name":"api-0"}}],"notReadyAddresses":[{"ip":"10.1.0.5"}]}]})")});
        a.f.store.flushQueuedChanges();
        const QList<std::tuple<K8sResource, QString, QString>> panels{
            {K8sResource::services, u"svc-api"_s, u"api"_s},
            {K8sResource::endpointSlices, u"es1"_s, u"api-x1"_s},
            {K8sResource::endpoints, u"ep1"_s, u"api"_s},
            {K8sResource::ingresses, u"in1"_s, u"shop"_s},
            {K8sResource::ingressClasses, u"ic1"_s, u"nginx"_s},
            {K8sResource::roles, u"r1"_s, u"Role: reader"_s},
            {K8sResource::clusterRoleBindings, u"crb2"_s, u"ClusterRoleBinding: named-nowhere"_s}};
        for (const auto &[resource, objectId, title] : panels) {
            InspectorPanel *panel = a.show(resource, objectId);
            QVERIFY(panel);
            QCOMPARE(panel->header()->findChild<InspText *>(u"title"_s)->text(), title);
            saveShot(*a.f.view->inspectorPane(), u"inspector-"_s + toRaw(resource));
        }
    }

    void serviceIngressAndEndpointTexts()
    {
        const InspectorContent service = contentOf<kube::Service>(
            K8sResource::services, R"({"spec":{"clusterIP":"None","ports":[{"port":53,"protocol":"UDP","targetPort":1.5},{}]}})");
        QCOMPARE(chipsWithColours(service), (QStringList{u"default #3B82F6"_s, u"Headless #6E6E6E"_s}));
        QVERIFY(listed(service).contains(u"Type=Headless (ClusterIP)"_s));
        QCOMPARE(listed(service).mid(listed(service).indexOf(u"PORTS"_s), 3),
                 (QStringList{u"PORTS"_s, u"53=53/UDP"_s, u"?=?/TCP"_s}));
        // Addresses, ports, selector entries and slices are set in the monospaced face.
        AccessFixture a;
        const InspectorContent addressed = contentOf<kube::Service>(
            K8sResource::services, R"({"metadata":{"name":"api","namespace":"shop"},"spec":{"clusterIP":"10.0.0.1","externalIPs":["1.2.3.4"],
                "externalName":"x.io","ports":[{"port":80}],"selector":{"app":"api"}}})", &a.state());
        QStringList monospaced;
        for (const InspBlock &block : addressed.blocks)
            if (const auto *row = std::get_if<InspRowData>(&block); row && row->monospaced)
                monospaced << row->label;
        QCOMPARE(monospaced, (QStringList{u"Cluster IP"_s, u"External IP"_s, u"External name"_s, u"80"_s, u"app"_s,
                                          u"api-x1"_s}));

        const InspectorContent ingress = contentOf<kube::Ingress>(
            K8sResource::ingresses,
            R"({"spec":{"rules":[{"http":{"paths":[{"path":"/api","pathType":"Prefix","backend":{"service":
                {"name":"api","port":{"number":8080,"name":"web"}}}},{"backend":{"resource":{}}}]}},{"host":"a.io"}],
                "tls":[]},"status":{"loadBalancer":{"ingress":[{}]}}})");
        QCOMPARE(ingress.header.statusDotColor, std::optional(InspStyle::warning));
        QCOMPARE(chipsWithColours(ingress).last(), u"plaintext #6E6E6E"_s);
        QCOMPARE(listed(ingress).mid(listed(ingress).indexOf(u"Address"_s + u"=\u2014"_s)),
                 (QStringList{u"Address=\u2014"_s, u"Hosts=a.io"_s, u"Rules=2"_s, u"Paths=2"_s, u"RULES"_s,
                              u"<any> /api=\u2192 api:8080  (Prefix)"_s, u"<any> /=\u2192 ?:?"_s}));

        const InspectorContent ingressClass = contentOf<kube::IngressClass>(
            K8sResource::ingressClasses,
            R"({"metadata":{"annotations":{"ingressclass.kubernetes.io/is-default-class":"True"}},
                "spec":{"parameters":{"kind":"Params","name":"p"}}})");
        QCOMPARE(chipsWithColours(ingressClass).last(), u"non-default #6E6E6E"_s);
        QVERIFY(listed(ingressClass).contains(u"Parameters=Params/p"_s));

        const InspectorContent endpoints = contentOf<kube::Endpoints>(
            K8sResource::endpoints,
            R"({"metadata":{"name":"api"},"subsets":[{"ports":[{"port":80},{"name":"x"}],"addresses":[{},{"ip":"10.0.0.5",
                "targetRef":{"name":"web-1"}}]},{"notReadyAddresses":[{"ip":"10.0.0.6"}]}]})");
        QCOMPARE(chipsWithColours(endpoints).last(), u"1 ready #34C759"_s);
        QCOMPARE(listed(endpoints).mid(listed(endpoints).indexOf(u"Ready=1"_s)),
                 (QStringList{u"Ready=1"_s, u"Not ready=1"_s, u"Linked service=Service/api"_s, u"SUBSETS"_s,
                              u"Subset 1 ports=80/TCP"_s, u"ready=?"_s, u"ready=10.0.0.5  \u2192  web-1"_s,
                              u"Subset 2 ports=\u2014"_s, u"not-ready=10.0.0.6"_s}));

        const InspectorContent slice = contentOf<kube::EndpointSlice>(
            K8sResource::endpointSlices,
            R"({"endpoints":[{"addresses":["10.1.2.3"],"targetRef":{"name":"web-0"},"zone":"eu-1a",
                "conditions":{"ready":false}}],"ports":[{}]})");
        QCOMPARE(chipsWithColours(slice), (QStringList{u"default #3B82F6"_s, u"IPv4 #A855F7"_s, u"0/1 ready #F59E0B"_s}));
        QCOMPARE(listed(slice).mid(listed(slice).indexOf(u"Service=\u2014"_s)),
                 (QStringList{u"Service=\u2014"_s, u"Managed by=\u2014"_s, u"Topology hints=\u2014"_s, u"PORTS"_s,
                              u"?=?/TCP"_s, u"ENDPOINTS"_s, u"not-ready=10.1.2.3  \u2192  ?/web-0  \u00B7  zone eu-1a"_s}));
    }
};

OBRE_TEST(NetworkAccessInspectorTest)
#include "NetworkAccessInspectorTest.moc"
