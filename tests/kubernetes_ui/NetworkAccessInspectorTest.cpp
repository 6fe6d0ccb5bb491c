/*
 * Feeds Kubernetes network and access objects to the inspector and compares the resulting texts,
 * colours, links and layout with exact expected values. Content tests decode JSON, run the builder
 * registered for the kind and flatten the returned blocks to strings. Panel tests load a small
 * cluster into AccessFixture, open an object by its uid and then read or click the live widgets.
 * Data-driven tests pair a `_data` method, which fills the table, with the method of the same
 * name, which runs once per row. Tests that add objects to an AccessFixture flush the store before
 * they open a panel or build content from the state.
 */
#include "RuleRows.h"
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
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace netinsp {

// What a content lists: section titles, and rows as "label=value".
QStringList listed(const InspectorContent &content)
{
    // Blocks of other types, such as subject lines and the events query, are passed over. That is
    // why a binding with one subject lists "SUBJECTS" directly followed by "ROLE REFERENCE".
    // Content order is kept, so tests can cut the list at a known title, and a row without a label
    // comes out as "=value".
    QStringList shown;
    for (const InspBlock &block : content.blocks) {
        if (const auto *title = std::get_if<InspSectionTitle>(&block))
            shown << title->title;
        else if (const auto *row = std::get_if<InspRowData>(&block))
            shown << row->label + u'=' + row->value;
    }
    return shown;
}

// Gives the header's chips in order, as "text #RRGGBB". QColor::name() returns lower-case hex
// without the alpha, so the text is upper-cased to match the expected values, and two colours that
// differ in alpha alone compare equal.
QStringList chipsWithColours(const InspectorContent &content)
{
    QStringList chips;
    for (const InspChip &chip : content.header.chips)
        chips << chip.text + u' ' + chip.color.name().toUpper();
    return chips;
}

// T has to be the model type of the given resource; nothing here checks that the two agree. With
// the default null state the builder works from the object alone, which is how the fallback tests
// see "0 bindings". The result of find() is used without a check, so the resource must be
// registered.
template<class T>
InspectorContent contentOf(K8sResource resource, const QByteArray &json,
                           const KubernetesClusterRuntimeState *state = nullptr)
{
    // The decoded object lives for this call alone, while the returned content outlives it.
    // Callers therefore read the stored texts and colours, and at most check that a tap handler is
    // present without running it.
    const T object = decodedObject<T>(json);
    K8sInspectorContext context;
    context.state = state;
    return K8sInspectorRegistry::builtIn().find(resource)->content(&object, context);
}

// The rows drawn in a colour of their own, as "label=#RRGGBB".
QStringList colouredRows(const InspectorContent &content)
{
    // The condition asks whether a colour was set, not which one, so a row drawn in the default
    // colour is left out even when its text is listed elsewhere.
    QStringList rows;
    for (const InspBlock &block : content.blocks)
        if (const auto *row = std::get_if<InspRowData>(&block); row && row->color)
            rows << row->label + u'=' + row->color->name().toUpper();
    return rows;
}

// A cluster with a Service and its slice, roles, bindings and an account, in the workspace.
struct AccessFixture {
    WorkspaceFixture f;
    // The listings refer to each other by name: the slice to the Service through its label, the
    // bindings to roles and to the account "builder". Changing a name or a namespace here changes
    // the counts and link targets that several tests expect.
    AccessFixture()
    {
        const QUuid id = f.record.id;
        // One of the two endpoints is ready, which the Service panel later shows as "1/2 ready".
        // No address type is given, so the text ends in the default, IPv4.
        f.store.mergeListing(id, QList<kube::EndpointSlice>{decodedObject<kube::EndpointSlice>(
                                     R"({"metadata":{"name":"api-x1","namespace":"shop","uid":"es1",
                                         "labels":{"kubernetes.io/service-name":"api"}},
                                         "endpoints":[{"addresses":["10.1.0.4"],"conditions":{"ready":true}},
                                                      {"addresses":["10.1.0.5"],"conditions":{"ready":false}}]})")});
        // The port leaves out its protocol, has a named target and a node port, so its row covers
        // three parts at once: the default TCP, the arrow with "web", and "node:30080".
        f.store.mergeListing(id, QList<kube::Service>{decodedObject<kube::Service>(
                                     R"({"metadata":{"name":"api","namespace":"shop","uid":"svc-api"},
                                         "spec":{"selector":{"app":"api"},"ports":[{"name":"http","port":80,
                                         "targetPort":"web","nodePort":30080}]}})")});
        // This Role exists in "shop" alone. The binding "elsewhere" in "web" also names a Role
        // "reader", and must not be taken for a reference to this one.
        f.store.mergeListing(id, QList<kube::Role>{decodedObject<kube::Role>(
                                     R"({"metadata":{"name":"reader","namespace":"shop","uid":"r1"},
                                         "rules":[{"verbs":["get"],"resources":["pods"]}]})")});
        // Three rules for three ways of showing them: one with a flagged verb and a sensitive
        // resource narrowed by name, one that writes the core group as an empty string beside
        // "apps", and one that has URLs but neither groups nor resources.
        f.store.mergeListing(id, QList<kube::ClusterRole>{decodedObject<kube::ClusterRole>(
                                     R"({"metadata":{"name":"ops","uid":"cr1"},
                                         "rules":[{"verbs":["get","list","bind"],"apiGroups":[""],
                                                   "resources":["secrets","pods"],"resourceNames":["tls"]},
                                                  {"verbs":["create"],"apiGroups":["","apps"],"resources":["pods"]},
                                                  {"verbs":["get"],"nonResourceURLs":["/metrics"]}]})")});
        // The second secret has no name. It gives no row under SECRETS, where the account's panel
        // lists just "builder-token".
        f.store.mergeListing(id, QList<kube::ServiceAccount>{decodedObject<kube::ServiceAccount>(
                                     R"({"metadata":{"name":"builder","namespace":"shop","uid":"sa1"},
                                         "automountServiceAccountToken":false,
                                         "secrets":[{"name":"builder-token"},{}]})")});
        // Three ways of relating to the account shop/builder. "read-pods" names it without a
        // namespace, which means the binding's own; "dangling" reaches it through the group of all
        // accounts in "shop", with a role that does not exist; "elsewhere" means the "builder" of
        // "web", a different account.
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
        // "ops-all" reaches the account through the group of authenticated callers.
        // "named-nowhere" names "builder" without a namespace, and a cluster binding has no
        // namespace of its own to fall back on, so it matches no account.
        f.store.mergeListing(id, QList<kube::ClusterRoleBinding>{
                                     decodedObject<kube::ClusterRoleBinding>(
                                         R"({"metadata":{"name":"ops-all","uid":"crb1"},
                                             "roleRef":{"kind":"ClusterRole","name":"ops"},
                                             "subjects":[{"kind":"Group","name":"system:authenticated"}]})"),
                                     decodedObject<kube::ClusterRoleBinding>(
                                         R"({"metadata":{"name":"named-nowhere","uid":"crb2"},
                                             "roleRef":{"kind":"ClusterRole","name":"ops"},
                                             "subjects":[{"kind":"ServiceAccount","name":"builder"}]})")});
        // Flushed here so that a test starts from the complete cluster. A test that queues or
        // merges more objects afterwards flushes again.
        f.store.flushQueuedChanges();
    }
    // Hands out a reference into the fixture's store. Contexts keep its address in their state
    // pointer, so the fixture has to outlive any context or content building that uses it.
    const KubernetesClusterRuntimeState &state() const { return f.store.state(f.record.id); }

    // Opens the workspace at the first call and reuses the same view later, then returns the
    // pane's current panel. Pointers to widgets of an earlier panel must not be used after another
    // call, because that panel is destroyed here; this is why tests fetch panel and rows anew. The
    // result can be null, which many callers check.
    InspectorPanel *show(K8sResource resource, const QString &id)
    {
        auto &view = f.view ? *f.view : f.open();
        view.show();
        view.openInInspector(resource, id);
        // The panel shown before goes once the event loop runs; the pictures come sooner.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deferred deletions were requested by type just before, because a plain
        // sendPostedEvents() may leave them queued when no event loop has returned in between.
        // This second call delivers the remaining posted events before the panel is fetched.
        QCoreApplication::sendPostedEvents();
        return view.inspectorPane()->panel();
    }
};

// The last row of a label (the role reference's "Name" follows the object's own).
InspRow *lastRow(InspectorPanel *panel, const QString &label)
{
    // Stays null when no row has exactly this label, so callers that expect a row either check the
    // result or rely on it being there.
    InspRow *found = nullptr;
    // Children come back in the order they were added and a later match replaces an earlier one.
    // For a binding, "Name" first finds the object's own row and ends at the role reference's.
    for (InspRow *row : panel->body()->findChildren<InspRow *>())
        if (row->label()->text() == label)
            found = row;
    return found;
}

// The name of what the inspector shows.
QString inspectedName(const K8sInspectorStore &inspector)
{
    // The text returned is the inspected object's id, which for the fixture's objects is the uid
    // from their JSON, such as "es1". It is empty while nothing is inspected, so a comparison with
    // a uid then fails instead of dereferencing nothing.
    return inspector.inspected() ? inspector.inspected()->id : QString();
}

} // namespace netinsp

using namespace netinsp;

// The network and access inspectors: their verdicts and texts, their links through the
// live state, and the rights an account and a role are found to have.
class NetworkAccessInspectorTest : public QObject {
    Q_OBJECT

private slots:
    // The deny-all verdict needs two things together: a pod selector that picks all pods, and no
    // rules in either direction. The cases change one of these at a time and expect the verdict,
    // its status colour and the "Effective" row to change with it.
    void networkPolicyVerdictAndPeers()
    {
        // An empty selector without rules denies everything whichever kinds the policy names.
        const InspectorContent deny =
            contentOf<kube::NetworkPolicy>(K8sResource::networkPolicies,
                                           R"({"metadata":{"name":"lock","namespace":"shop"},
                                               "spec":{"podSelector":{},"policyTypes":["Egress"]}})");
        // Chips come in a fixed order: namespace, policy types, verdict. Later checks rely on this
        // when they look at the last chip alone.
        QCOMPARE(chipsWithColours(deny), (QStringList{u"shop #3B82F6"_s, u"Egress #6E6E6E"_s, u"DENY-ALL #F87171"_s}));
        // The fallback is an invalid QColor, which differs from the error colour, so a header
        // without a status dot fails here as well.
        QCOMPARE(deny.header.statusDotColor.value_or(QColor()), InspStyle::error);
        QVERIFY(listed(deny).contains(u"Effective=Deny ALL traffic \u2014 empty selector + no rules"_s));
        // With no rules the sections are left out altogether rather than shown as empty headings.
        QVERIFY(!listed(deny).contains(u"INGRESS RULES"_s) && !listed(deny).contains(u"EGRESS RULES"_s));
        // A selector that picks some pods is not the deny-all verdict, as in the table.
        const InspectorContent selected =
            contentOf<kube::NetworkPolicy>(K8sResource::networkPolicies,
                                           R"({"spec":{"podSelector":{"matchLabels":{"app":"db"}},
                                                       "policyTypes":["Ingress","Egress"]}})");
        QCOMPARE(chipsWithColours(selected).last(), u"rules #34C759"_s);
        QCOMPARE(selected.header.statusDotColor.value_or(QColor()), InspStyle::healthy);
        // The rows are joined into one text so that an "Effective" row is found whatever verdict
        // follows the equals sign.
        QVERIFY(!listed(selected).join(u'\n').contains(u"Effective="_s));
        // Labels and expressions of one selector are merged into a single comma-separated value:
        // the label app=db gives "app=db" and the expression gives "env NotIn (dev)".
        const InspectorContent expressions = contentOf<kube::NetworkPolicy>(
            K8sResource::networkPolicies,
            R"({"spec":{"podSelector":{"matchLabels":{"app":"db"},"matchExpressions":[{"key":"env","operator":"NotIn",
                "values":["dev"]}]}}})");
        QVERIFY(listed(expressions).contains(u"Pod selector=app=db,env NotIn (dev)"_s));

        // The selector is empty as in the deny-all case, but the policy has rules, so the verdict
        // is "rules". The ingress list holds one empty rule, which counts as a rule and reads
        // "from: <any>"; an empty rule is not the same as no rule. The JSON puts egress first, yet
        // the ingress section is expected first.
        const InspectorContent rules = contentOf<kube::NetworkPolicy>(
            K8sResource::networkPolicies,
            R"({"metadata":{"name":"web"},"spec":{"podSelector":{},"egress":[{"to":[{"namespaceSelector":{}},
                {"ipBlock":{"cidr":"10.0.0.0/8","except":["10.9.0.0/16"]}}],"ports":[{"port":53,"protocol":"UDP"}]}],
                "ingress":[{}],"policyTypes":["Ingress","Egress"]}})");
        QCOMPARE(chipsWithColours(rules).last(), u"rules #34C759"_s);
        // Compares the rows from "Policy types" to the end. If that row were missing, indexOf()
        // would give -1 and mid(-1) the whole list, which then fails the comparison. The ports
        // line has no label of its own, hence the leading equals sign.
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
        // The first peer has both a pod and a namespace selector. These narrow one peer together
        // and are joined by a comma, while separate peers are divided by a bar. The labels are
        // written as tier, app but expected as "app=web,tier=fe", in key order.
        const kube::NetworkPolicy open = decodedObject<kube::NetworkPolicy>(
            R"({"metadata":{"name":"api-in","namespace":"shop","uid":"np2"},
                "spec":{"podSelector":{"matchLabels":{"app":"api"}},"ingress":[{"from":[{"podSelector":{"matchLabels":
                {"tier":"fe","app":"web"}},"namespaceSelector":{}},{"ipBlock":{"cidr":"10.0.0.0/8","except":["10.9.0.0/16"]}}],
                "ports":[{"port":"http"},{"port":8000,"endPort":9000}]}]}})");
        // Merged after the fixture's own flush, so another flush is needed before show() can find
        // the two policies by id.
        a.f.store.mergeListing(a.f.record.id, QList<kube::NetworkPolicy>{policy, open});
        a.f.store.flushQueuedChanges();
        InspectorPanel *panel = a.show(K8sResource::networkPolicies, policy.id());
        QVERIFY(panel);
        QCOMPARE(panel->row(u"Effective"_s)->value()->text(), u"Deny ALL traffic \u2014 empty selector + no rules"_s);
        // On the deny-all policy the selector row is drawn in the warning colour, since it is the
        // empty selector that makes the policy reach all pods of the namespace.
        QCOMPARE(panel->row(u"Pod selector"_s)->value()->color(), InspStyle::warning);
        saveShot(*a.f.view->inspectorPane(), u"inspector-networkpolicy-deny"_s);
        saveShot(*panel->body(), u"inspector-networkpolicy-deny-body"_s);
        // The pointer has to be taken again: opening the second policy destroys the panel of the
        // first.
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
        // Clicks the last row with this label and waits until the inspector has opened exactly one
        // more object. A failed check in here returns from the lambda and not from the test, so
        // the comparison of the inspected id after each call is what ties the click to its target.
        auto click = [&a](InspectorPanel *panel, const QString &label) {
            InspRow *row = lastRow(panel, label);
            QVERIFY2(row && row->isLink(), qPrintable(label));
            // Read before the click, since the opening may happen during the click or later in the
            // event loop; the wait below covers both.
            const int before = a.f.inspectorShown;
            QTest::mouseClick(row->value(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(a.f.inspectorShown, before + 1, hang);
        };
        InspectorPanel *panel = a.show(K8sResource::services, u"svc-api"_s);
        // Port 80 without a protocol becomes "80/TCP", the named target port follows the arrow,
        // and the node port comes last.
        QCOMPARE(panel->row(u"http"_s)->value()->text(), u"80/TCP\u2192 web  node:30080"_s);
        QCOMPARE(panel->row(u"api-x1"_s)->value()->text(), u"1/2 ready  \u00B7  IPv4"_s);
        click(panel, u"api-x1"_s);
        QCOMPARE(inspectedName(a.f.inspector), u"es1"_s);
        // The panel is asked for anew because the click above replaced it with the slice's. This
        // link leads back from the slice to the Service named in its label.
        click(a.f.view->inspectorPane()->panel(), u"Service"_s);
        QCOMPARE(inspectedName(a.f.inspector), u"svc-api"_s);

        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        // A binding's panel has two rows labelled "Name". The helper takes the later one, which
        // leads to the Role "reader" of the binding's own namespace.
        click(panel, u"Name"_s); // the role reference
        QCOMPARE(inspectedName(a.f.inspector), u"r1"_s);
        // Looked up by object name, because this row is an InspNavRow and so is not among the
        // InspRow widgets that the label helper searches.
        auto *namespaceRow = a.f.view->inspectorPane()->panel()->body()->findChild<InspNavRow *>(u"link:Namespace"_s);
        QVERIFY(namespaceRow);
        QTest::mouseClick(namespaceRow->valuePart(), Qt::LeftButton);
        // The wait ends once the inspected object is a namespace; while the binding is still shown
        // there is none of that type to return.
        QTRY_VERIFY_WITH_TIMEOUT(a.f.inspector.object<kube::KubeNamespace>(), hang);

        // The account subject is taken as one of the binding's namespace.
        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        // The rows follow the order of the binding's subjects, so index 0 is the account and index
        // 1 the user.
        const QList<SubjectRow *> subjects = panel->body()->findChildren<SubjectRow *>();
        QCOMPARE(subjects.size(), 2);
        QCOMPARE(subjects[0]->texts(), (QStringList{u"ServiceAccount"_s, u"shop"_s, u"/"_s, u"builder"_s}));
        // A user is not a namespaced subject. Where its JSON gives no namespace the line says
        // "cluster-scoped" instead of borrowing the binding's namespace as the account does.
        QCOMPARE(subjects[1]->texts(), (QStringList{u"User"_s, u"alice"_s, u"  cluster-scoped"_s}));
        const int before = a.f.inspectorShown;
        // The account line has a namespace link and a name link. The last one is the name, and it
        // opens the account whose uid is "sa1".
        QTest::mouseClick(subjects[0]->links().last(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(a.f.inspectorShown, before + 1, hang);
        QCOMPARE(inspectedName(a.f.inspector), u"sa1"_s);

        // The strip's namespace and an account subject's are namespace links, with their menu.
        panel = a.show(K8sResource::roleBindings, u"rb1"_s);
        auto *stripNamespace = panel->body()->findChild<BindingSummaryStrip *>()->findChild<NamespaceLink *>();
        QVERIFY(stripNamespace);
        // The first subject is the account, which has a namespace to link to. The user on the
        // second line shows none.
        auto *subjectNamespace = panel->body()->findChildren<SubjectRow *>().first()->findChild<NamespaceLink *>();
        QVERIFY(subjectNamespace);
        for (NamespaceLink *link : {stripNamespace, subjectNamespace}) {
            QCOMPARE(link->text(), u"shop"_s);
            QCOMPARE(link->toolTip(), u"View namespace 'shop'"_s);
            QCOMPARE(link->menuActions().size(), 2);
        }
        // This click makes the inspector leave the binding, so neither of the two link pointers
        // may be used after it.
        QTest::mouseClick(stripNamespace, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(a.f.inspector.object<kube::KubeNamespace>(), hang);
        QCOMPARE(kube::nameOrEmpty(a.f.inspector.object<kube::KubeNamespace>()->metadata), u"shop"_s);

        // A role the cluster does not have: still named as a link, whose click opens nothing.
        panel = a.show(K8sResource::roleBindings, u"rb2"_s);
        QCOMPARE(lastRow(panel, u"Name"_s)->value()->text(), u"gone"_s);
        const auto *strip = panel->body()->findChild<BindingSummaryStrip *>();
        QVERIFY(strip);
        // The values are namespace, role kind, role name, number of subjects and age. The age is a
        // dash because the fixture's binding has no creation time.
        QCOMPARE(strip->values(), (QStringList{u"shop"_s, u"Role"_s, u"gone"_s, u"1"_s, u"\u2014"_s}));
        saveShot(*a.f.view->inspectorPane(), u"inspector-rolebinding"_s);
        // The counter is read before both clicks, on the reference row and on the strip's role
        // button. Posted events are delivered before it is compared, so an opening that was merely
        // queued would still be noticed.
        const int shown = a.f.inspectorShown;
        QTest::mouseClick(lastRow(panel, u"Name"_s)->value(), Qt::LeftButton);
        QTest::mouseClick(strip->roleButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(a.f.inspectorShown, shown);
        // The binding itself must still be the inspected object; an unresolved target neither
        // opens nor clears anything.
        QCOMPARE(inspectedName(a.f.inspector), u"rb2"_s);
    }

    // The rights an account has: bindings naming it, its namespace's accounts, every
    // signed-in caller; a cluster binding naming it without a namespace names no account.
    // The access inspectors show their chips and the age in a band of their own right under
    // the header, whose chip row stays away.
    void accessChipsStandInABand_data()
    {
        // The resource travels through the table as a plain int and is cast back in the test, so
        // this column needs nothing but Qt's built-in types.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("role") << int(K8sResource::roles) << u"r1"_s << QStringList{u"scoped"_s, u"1 rules"_s};
        QTest::newRow("cluster role") << int(K8sResource::clusterRoles) << u"cr1"_s
                                      << QStringList{u"cluster-scoped"_s, u"static"_s, u"scoped"_s};
        // The count takes in all the binding's subjects, the user as well as the account, hence "2
        // subjects".
        QTest::newRow("role binding") << int(K8sResource::roleBindings) << u"rb1"_s
                                      << QStringList{u"RoleBinding"_s, u"\u2192 Role/reader"_s, u"2 subjects"_s};
        QTest::newRow("service account") << int(K8sResource::serviceAccounts) << u"sa1"_s
                                         << QStringList{u"automount off"_s, u"3 bindings"_s};
    }
    void accessChipsStandInABand()
    {
        QFETCH(int, kind);
        QFETCH(QString, id);
        QFETCH(QStringList, chips);
        AccessFixture a;
        InspectorPanel *panel = a.show(K8sResource(kind), id);
        QVERIFY(panel);
        InspChipBand *band = panel->chipBand();
        QVERIFY(band);
        QStringList shown;
        // Comparing the whole list fixes both the set of chips and their order from the leading
        // edge.
        for (const InspStatusChip *chip : band->findChildren<InspStatusChip *>())
            shown << chip->text();
        QCOMPARE(shown, chips);
        QVERIFY(band->findChild<InspText *>());
        // The header's own chip row is a widget named "chips". It must be missing here, otherwise
        // the same chips could appear twice.
        QVERIFY(!panel->header()->findChild<QWidget *>(u"chips"_s));
        // The positions below are compared once the band is visible, since a widget that has not
        // been laid out yet has no meaningful geometry.
        QTRY_VERIFY(band->isVisible());
        // QRect::bottom() is the last row inside the rectangle. A header with top 0 and height 40
        // has bottom 39, so a band starting at 40 touches it without gap or overlap.
        QCOMPARE(band->geometry().top(), panel->header()->geometry().bottom() + 1);
        QCOMPARE(band->width(), panel->width());
    }

    // Checks how an account's bindings are found: through a subject that names it, through the
    // group of its namespace's accounts and through the group of authenticated callers. The same
    // object is examined twice, as content built here and as the panel the workspace shows.
    void serviceAccountBindings()
    {
        AccessFixture a;
        InspectorPanel *panel = a.show(K8sResource::serviceAccounts, u"sa1"_s);
        QVERIFY(panel);
        // Builds the content again from the object the inspector holds, so show() has to run
        // first. The context comes from a lambda called on the spot and points at the live state,
        // without which no bindings would be found.
        const InspectorContent content =
            K8sInspectorRegistry::builtIn().find(K8sResource::serviceAccounts)
                ->content(a.f.inspector.objectPointer(), [&a] {
                    K8sInspectorContext context;
                    context.state = &a.state();
                    return context;
                }());
        // Of the fixture's five bindings three reach the account: "read-pods" by name, and
        // "dangling" and "ops-all" through a group. "elsewhere" means another namespace's account
        // and "named-nowhere" has no namespace, so neither counts.
        QCOMPARE(chipsWithColours(content), (QStringList{u"automount off #F59E0B"_s, u"3 bindings #34C759"_s}));
        const QStringList shown = listed(content);
        // RoleBindings come before ClusterRoleBindings. The former carry their namespace in the
        // text, and "(via ...)" is added where a group rather than the account itself made the
        // match. A binding whose role does not exist is still listed.
        QCOMPARE(shown.mid(shown.indexOf(u"SECRETS"_s)),
                 (QStringList{u"SECRETS"_s, u"secret=builder-token"_s, u"BINDINGS"_s,
                              u"RoleBinding=shop/read-pods \u2192 Role/reader"_s,
                              u"RoleBinding=shop/dangling \u2192 Role/gone  (via Group/system:serviceaccounts:shop)"_s,
                              u"ClusterRoleBinding=ops-all \u2192 ClusterRole/ops  (via Group/system:authenticated)"_s}));
        QCOMPARE(panel->row(u"Automount token"_s)->value()->text(), u"disabled"_s);
        saveShot(*a.f.view->inspectorPane(), u"inspector-serviceaccount"_s);
    }

    // An account's panel from its object alone, with no bindings known.
    void serviceAccountFallbacks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("rows");
        // All rows of this table expect this grey chip, because the content is built without a
        // state to look bindings up in.
        const QString bindings = u"0 bindings #6E6E6E"_s;
        // Without metadata the title still ends in its colon and space, the name row is empty, and
        // the namespace reads "default". No SECRETS section is expected, since there is nothing to
        // list.
        QTest::newRow("no metadata")
            << QByteArray("{}") << u"ServiceAccount: "_s << u"default"_s
            << QStringList{u"automount on #6E6E6E"_s, bindings}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name="_s, u"Namespace=default"_s,
                           u"Automount token=enabled (default)"_s, u"Secrets=0"_s, u"Image pull secrets=0"_s};
        // Entries without names are counted, 2 and 1, but give no rows, so the SECRETS section
        // disappears. An explicit true for the token reads the same as leaving the field out.
        QTest::newRow("secrets without names")
            << QByteArray(R"({"metadata":{"name":"ci","namespace":"team-a"},"automountServiceAccountToken":true,
                              "secrets":[{},{}],"imagePullSecrets":[{}]})")
            << u"ServiceAccount: ci"_s << u"team-a"_s << QStringList{u"automount on #6E6E6E"_s, bindings}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name=ci"_s, u"Namespace=team-a"_s,
                           u"Automount token=enabled (default)"_s, u"Secrets=2"_s, u"Image pull secrets=1"_s};
        // Pull secrets share the SECRETS section with ordinary ones and are told apart by the
        // label "image-pull". One named pull secret is enough to make the section appear.
        QTest::newRow("named pull secret, automount off")
            << QByteArray(R"({"metadata":{"name":"ci"},"automountServiceAccountToken":false,
                              "imagePullSecrets":[{"name":"registry"}]})")
            << u"ServiceAccount: ci"_s << u"default"_s << QStringList{u"automount off #F59E0B"_s, bindings}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name=ci"_s, u"Namespace=default"_s,
                           u"Automount token=disabled"_s, u"Secrets=0"_s, u"Image pull secrets=1"_s, u"SECRETS"_s,
                           u"image-pull=registry"_s};
    }
    void serviceAccountFallbacks()
    {
        QFETCH(QByteArray, json);
        const InspectorContent content = contentOf<kube::ServiceAccount>(K8sResource::serviceAccounts, json);
        QTEST(content.header.title, "title");
        // The placeholder "?" keeps a missing subtitle apart from an empty one; neither would
        // equal the expected namespace.
        QTEST(content.header.subtitle.value_or(u"?"_s), "subtitle");
        QTEST(chipsWithColours(content), "chips");
        QTEST(listed(content), "rows");
        QCOMPARE(content.header.actions.size(), 1);
        QCOMPARE(content.header.actions[0].icon, std::optional(u"doc.text"_s));
        // The events query has to be the last block: std::get throws when the last block is of
        // another type, and the test then fails.
        QVERIFY(std::get<InspEventsQuery>(content.blocks.last()).showEmptyState);
    }

    // Bindings listed once each, under the binding's own namespace, whatever their role.
    void serviceAccountBindingRows()
    {
        AccessFixture a;
        // The binding lies in "web" but its subject names the namespace "shop", which takes
        // precedence over the binding's own. The same account is listed twice and must give one
        // row, and the missing role reference leaves a bare "/" after the arrow.
        a.f.store.queueUpsert(a.f.record.id, decodedObject<kube::RoleBinding>(
                                                 R"({"metadata":{"name":"cross","namespace":"web","uid":"rb7"},
                                                     "subjects":[{"kind":"ServiceAccount","name":"builder","namespace":"shop"},
                                                                 {"kind":"ServiceAccount","name":"builder","namespace":"shop"}]})"));
        a.f.store.flushQueuedChanges();
        K8sInspectorContext context;
        context.state = &a.state();
        // This account is decoded here without a uid, so it can be matched by name and namespace
        // alone.
        const kube::ServiceAccount account = decodedObject<kube::ServiceAccount>(
            R"({"metadata":{"name":"builder","namespace":"shop"}})");
        const InspectorContent content =
            K8sInspectorRegistry::builtIn().find(K8sResource::serviceAccounts)->content(&account, context);
        const QStringList rows = listed(content);
        QCOMPARE(rows.count(u"RoleBinding=web/cross \u2192 /"_s), 1);
        // The fixture's three bindings plus the new one make 4. Counting the doubled subject twice
        // would give 5.
        QCOMPARE(chipsWithColours(content).last(), u"4 bindings #34C759"_s);
    }

    // The role inspectors read the same hint as the roles tables, and show what raises it.
    void clusterRoleRisk()
    {
        // Compares two places that judge the same role, the "warn" column of the roles table and
        // the risk rows of the panel, then goes through the rule lines and the list of bindings.
        AccessFixture a;
        InspectorPanel *panel = a.show(K8sResource::clusterRoles, u"cr1"_s);
        QVERIFY(panel);
        const kube::ClusterRole *role = a.f.inspector.object<kube::ClusterRole>();
        QVERIFY(role);
        const K8sKindTable *table = K8sKindRegistry::shared().table(K8sResource::clusterRoles);
        const K8sRow row = table->row(role, QDateTime::currentDateTimeUtc());
        // Stays -1 if the table has no "warn" column. value(-1) then returns an empty default, so
        // the comparison below fails instead of reading out of range.
        int risk = -1;
        for (int c = 0; c < table->columns.size(); ++c)
            if (table->columns[c].id == u"warn")
                risk = c;
        QCOMPARE(row.texts.value(risk), u"dangerous"_s);
        // The panel's risk rows are the rules' own: the verbs, and a plain "yes" for a sensitive
        // resource whatever names narrow it (the RULES section shows those, and the URLs).
        QCOMPARE(panel->row(u"Dangerous verbs"_s)->value()->text(), u"bind"_s);
        QCOMPARE(panel->row(u"Sensitive resource"_s)->value()->text(), u"yes"_s);
        QCOMPARE(panel->row(u"Sensitive resource"_s)->value()->color().name().toUpper(),
                 u"#F59E0B"_s);
        // These labels must not appear for this role: it uses no wildcard, and its non-resource
        // URL is shown with the rule rather than as a row of its own.
        for (const QString &label : {u"Wildcard"_s, u"Privilege level"_s, u"Risk hint"_s, u"Non-resource URLs"_s})
            QVERIFY2(!panel->row(label), qPrintable(label));

        const QList<PolicyRuleRow *> rules = panel->body()->findChildren<PolicyRuleRow *>();
        QCOMPARE(rules.size(), 3);
        QStringList verbs;
        // Of the first rule's verbs just "bind" is red. "get" and "list" stay grey even though the
        // rule covers secrets, because the colour belongs to the verb and not to the resource.
        for (const InspTag *tag : rules[0]->verbTags())
            verbs << tag->text() + u' ' + tag->color().name().toUpper();
        QCOMPARE(verbs, (QStringList{u"get #6E6E6E"_s, u"list #6E6E6E"_s, u"bind #F87171"_s}));
        // Groups are shown as the role writes them: the core group's empty text stays empty.
        QCOMPARE(rules[0]->detailLines(), (QStringList{u"  /  secrets, pods"_s, u"names tls"_s}));
        // The groups "" and "apps" are joined as they stand, which gives ", apps" with nothing
        // before the comma.
        QCOMPARE(rules[1]->detailLines(), (QStringList{u", apps  /  pods"_s}));
        // This rule has no group list at all, which reads "core", unlike a list holding an empty
        // string, which stays empty. It has no resources either, hence the dash, and its URLs get
        // a line of their own.
        QCOMPARE(rules[2]->detailLines(), (QStringList{u"core  /  \u2014"_s, u"URLs /metrics"_s}));
        // Each rule's label starts 20 pt in from the leading edge and 1 pt down from the top.
        for (PolicyRuleRow *rule : rules) {
            // The rule's label has no object name to search for, so it is recognised by its text,
            // "rule " and a number. The null start value makes a row without such a label fail the
            // check after the loop.
            const InspText *label = nullptr;
            for (const InspText *text : rule->findChildren<InspText *>())
                if (text->text().startsWith(u"rule "_s))
                    label = text;
            QVERIFY(label);
            // The corner of the label's contents is mapped into the rule's own coordinates, so the
            // check does not depend on how deeply the label is nested or how far the panel is
            // scrolled.
            QCOMPARE(label->mapTo(rule, label->contentsRect().topLeft()), QPoint(20, 1));
            QCOMPARE(label->width(), InspStyle::labelWidth + 6);
            // Rules stand apart by a half-point hairline: one device pixel on a dense screen.
            QCOMPARE(ruleDeviceRows(*rule), 1);
        }
        // Bound to every signed-in caller: listed among its bindings.
        QCOMPARE(panel->row(u"ops-all"_s)->value()->text(), u"Group/system:authenticated"_s);
        // Only ClusterRoleBindings are listed: a RoleBinding granting the ClusterRole within one
        // namespace is not, nor one naming a Role of the same name.
        a.f.store.queueUpsert(a.f.record.id, decodedObject<kube::RoleBinding>(
                                                 R"({"metadata":{"name":"ops-here","namespace":"shop","uid":"rb9"},
                                                     "roleRef":{"kind":"ClusterRole","name":"ops"},
                                                     "subjects":[{"kind":"User","name":"ada"}]})"));
        // The counterpart to the binding above: this one names a Role, not a ClusterRole, that
        // happens to be called "ops" too. Matching on the role's name alone would wrongly list it.
        a.f.store.queueUpsert(a.f.record.id, decodedObject<kube::RoleBinding>(
                                                 R"({"metadata":{"name":"role-ops","namespace":"shop","uid":"rb10"},
                                                     "roleRef":{"kind":"Role","name":"ops"},
                                                     "subjects":[{"kind":"User","name":"bob"}]})"));
        a.f.store.flushQueuedChanges();
        panel = a.show(K8sResource::clusterRoles, u"cr1"_s);
        QVERIFY(panel);
        // Waiting for a row that must be present comes first. Otherwise the checks for missing
        // rows below could pass on a panel that is not filled yet.
        QTRY_VERIFY(panel->row(u"ops-all"_s));
        // Both the qualified and the bare name are tried, so the check holds whichever of the two
        // forms a row would use as its label.
        for (const QString &key : {u"shop/ops-here"_s, u"ops-here"_s, u"shop/role-ops"_s, u"role-ops"_s})
            QVERIFY2(!panel->row(key), qPrintable(key));
        saveShot(*a.f.view->inspectorPane(), u"inspector-clusterrole"_s);
    }

    void roleAndBindingFallbacks()
    {
        AccessFixture a;
        // The role is decoded here without rules but with the live state. Its references are found
        // by name and namespace: "read-pods" is listed with its subjects, while "elsewhere" names
        // a Role "reader" in "web" and is left out.
        const InspectorContent role =
            contentOf<kube::Role>(K8sResource::roles, R"({"metadata":{"name":"reader","namespace":"shop"}})", &a.state());
        QCOMPARE(listed(role).mid(listed(role).indexOf(u"RULES"_s)),
                 (QStringList{u"RULES"_s, u"\u2014=no rules"_s, u"REFERENCING ROLEBINDINGS"_s,
                              u"read-pods=ServiceAccount/builder, User/alice"_s}));
        // Both role panels offer one action: their YAML, under the document symbol.
        const InspectorContent clusterRole = contentOf<kube::ClusterRole>(K8sResource::clusterRoles, "{}", &a.state());
        for (const InspectorContent *panel : {&role, &clusterRole}) {
            QCOMPARE(panel->header.actions.size(), 1);
            QCOMPARE(panel->header.actions[0].id, u"yaml"_s);
            QCOMPARE(panel->header.actions[0].title, u"YAML"_s);
            QCOMPARE(panel->header.actions[0].icon, std::optional(u"doc.text"_s));
        }
        // A cluster binding without a role reference still shows "ClusterRole" as the kind, with
        // an empty name after the slash. No subjects turns the count chip red, and a row says that
        // the binding grants no access.
        const InspectorContent bare = contentOf<kube::ClusterRoleBinding>(K8sResource::clusterRoleBindings, "{}");
        QCOMPARE(chipsWithColours(bare), (QStringList{u"ClusterRoleBinding #3B82F6"_s, u"\u2192 ClusterRole/ #A855F7"_s,
                                             u"0 subjects #F87171"_s}));
        QVERIFY(listed(bare).contains(u"Role kind=ClusterRole"_s));
        QVERIFY(listed(bare).contains(u"\u2014=no subjects \u2014 binding grants no access"_s));
        QVERIFY(listed(bare).contains(u"API group=rbac.authorization.k8s.io"_s));
    }

    // One subject line: its badge, what it shows, which names may lose their middle, and
    // where an account's link leads.
    void subjectRows_data()
    {
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<bool>("clusterBinding");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<QString>("help");
        // Too wide for the 300 point row of the test, so whether it is shortened depends on the
        // subject's kind alone.
        const QString longName = u"system:serviceaccount:a-rather-long-namespace:a-rather-long-account"_s;
        // Most rows expect an unshortened name, and those that are not accounts no tooltip, so
        // both have defaults and are given where they differ.
        auto add = [](const char *tag, const QByteArray &subject, bool cluster, const QStringList &texts,
                      const char *badge, bool elided = false, const QString &help = {}) {
            QTest::newRow(tag) << subject << cluster << texts << QString::fromLatin1(badge) << elided << help;
        };
        add("no kind", R"({"name":"x"})", false, {u"Unknown"_s, u"x"_s}, "#6E6E6E");
        // Kinds are compared with their case: "user" gets the grey badge of an unknown kind and
        // keeps its long name whole, while "User" further down is blue and has its name shortened.
        add("kind in lower case, name whole", R"({"kind":"user","name":")" + longName.toUtf8() + R"("})", false,
            {u"user"_s, longName}, "#6E6E6E");
        add("other kind, name whole", R"({"kind":"Robot","name":")" + longName.toUtf8() + R"("})", false,
            {u"Robot"_s, longName}, "#6E6E6E");
        // The empty namespace keeps the "cluster-scoped" note away, so the name is the last text
        // of the line.
        add("user name shortened", R"({"kind":"User","name":")" + longName.toUtf8() + R"(","namespace":""})", false,
            {u"User"_s, longName}, "#3B82F6", true);
        // This row and the next differ just in the namespace field. Left out, the line ends in
        // "cluster-scoped"; present but empty, it shows the name alone.
        add("user without namespace", R"({"kind":"User","name":"alice"})", false,
            {u"User"_s, u"alice"_s, u"  cluster-scoped"_s}, "#3B82F6");
        add("user with an empty namespace", R"({"kind":"User","name":"alice","namespace":""})", false,
            {u"User"_s, u"alice"_s}, "#3B82F6");
        // In a cluster binding a group counts as cluster-scoped even if its JSON gives a
        // namespace; "team-b" appears nowhere in the line.
        add("group of a cluster binding", R"({"kind":"Group","name":"ops","namespace":"team-b"})", true,
            {u"Group"_s, u"ops"_s, u"  cluster-scoped"_s}, "#A855F7");
        // The account takes the binding's namespace "team-a", and "<no name>" stands in for the
        // name both in the line and in the tooltip.
        add("account without name", R"({"kind":"ServiceAccount"})", false,
            {u"ServiceAccount"_s, u"team-a"_s, u"/"_s, u"<no name>"_s}, "#22C55E", false,
            u"Open ServiceAccount '<no name>' in team-a"_s);
        add("account of another namespace", R"({"kind":"ServiceAccount","name":"builder","namespace":"team-b"})",
            false, {u"ServiceAccount"_s, u"team-b"_s, u"/"_s, u"builder"_s}, "#22C55E", false,
            u"Open ServiceAccount 'builder' in team-b"_s);
        // For an account an empty namespace works like a missing one and falls back to "team-a",
        // whereas for a user the two cases differ.
        add("account with an empty namespace", R"({"kind":"ServiceAccount","name":"builder","namespace":""})", false,
            {u"ServiceAccount"_s, u"team-a"_s, u"/"_s, u"builder"_s}, "#22C55E", false,
            u"Open ServiceAccount 'builder' in team-a"_s);
        // There is no namespace to fall back on, so the line drops both the namespace and the
        // slash. The tooltip keeps its fixed wording and therefore ends right after "in ".
        add("account without namespace in a cluster binding", R"({"kind":"ServiceAccount","name":"builder"})", true,
            {u"ServiceAccount"_s, u"builder"_s}, "#22C55E", false, u"Open ServiceAccount 'builder' in "_s);
    }
    void subjectRows()
    {
        QFETCH(QByteArray, subject);
        QFETCH(bool, clusterBinding);
        QFETCH(QStringList, texts);
        QFETCH(QString, badge);
        QFETCH(bool, elided);
        QFETCH(QString, help);
        // The subject is decoded as part of a binding, so missing and empty fields reach the row
        // just as they would from a real listing.
        const auto binding = decodedObject<kube::RoleBinding>("{\"subjects\":[" + subject + "]}");
        // The fallback namespace is empty for a cluster binding and "team-a" otherwise. A null
        // cluster id and a null last argument are enough here because the test clicks nothing.
        SubjectRow row(binding.subjects->first(), clusterBinding ? QString() : u"team-a"_s, clusterBinding, QUuid(),
                       nullptr);
        row.resize(300, 28);
        // The row is never shown, so its layout has to be run by hand; without that the name would
        // have no final width and the shortening could not be judged.
        row.layout()->activate();
        QCOMPARE(row.texts(), texts);
        QCOMPARE(row.chip()->color().name().toUpper(), badge);
        const QString shown = row.nameText()->shownLines().join(u' ');
        // The drawn lines differ from the full text exactly when the name was shortened, so one
        // comparison covers the rows that expect it and those that do not.
        QCOMPARE(shown != row.nameText()->text(), elided);
        QCOMPARE(row.nameText()->toolTip(), help);
    }

    // The rule under a subject is a hairline: one device pixel on a screen of twice the density.
    void subjectRowRuleIsAHairline()
    {
        kube::RBACSubject subject;
        subject.kind = u"User"_s;
        subject.name = u"alice"_s;
        SubjectRow row(subject, u"team-a"_s, false, QUuid(), nullptr);
        row.resize(300, 28);
        // The row is 300 by 28 points and the image has two pixels to a point, hence 600 by 56
        // pixels. Without the ratio set below, the row would fill just a quarter of the image.
        QImage image(600, 56, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        // DrawChildren leaves out the window background, which would otherwise fill the
        // transparent image and make the alpha checks below meaningless.
        row.render(&image, {}, {}, QWidget::DrawChildren);
        const int x = 590; // in the row's trailing padding, where nothing else is drawn
        // Row 55 is the last of the 56 device rows and must be painted, while row 54 above it must
        // be empty. Together they fix the line at one pixel, flush with the bottom edge.
        QVERIFY(image.pixelColor(x, 55).alpha() > 0);
        QCOMPARE(image.pixelColor(x, 54).alpha(), 0);
    }

    // The strip under a binding's header, as its values come.
    void summaryStrip_data()
    {
        // The namespace is optional, so the table can tell a missing one from an empty one. Both
        // are expected to read "cluster-scoped".
        QTest::addColumn<std::optional<QString>>("namespaceName");
        QTest::addColumn<QString>("roleKind");
        QTest::addColumn<QString>("roleName");
        QTest::addColumn<qint64>("subjects");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("roleColour");
        QTest::addColumn<QString>("roleHelp");
        QTest::addColumn<QString>("subjectsColour");
        QTest::newRow("cluster binding") << std::optional<QString>() << u"ClusterRole"_s << u"view"_s << qint64(3)
                                         << QStringList{u"cluster-scoped"_s, u"ClusterRole"_s, u"view"_s, u"3"_s, u"5m"_s}
                                         << u"#3B82F6"_s << u"Open ClusterRole 'view'"_s << u"#E8E8E8"_s;
        QTest::newRow("empty namespace") << std::optional(QString()) << u"Role"_s << u"reader"_s << qint64(1)
                                         << QStringList{u"cluster-scoped"_s, u"Role"_s, u"reader"_s, u"1"_s, u"5m"_s}
                                         << u"#3B82F6"_s << u"Open Role 'reader'"_s << u"#E8E8E8"_s;
        // Without kind and name both values are dashes, and the button is grey without a tooltip.
        // A count of 0 turns the subjects red.
        QTest::newRow("no role, no subjects")
            << std::optional(u"team-a"_s) << QString() << QString() << qint64(0)
            << QStringList{u"team-a"_s, u"\u2014"_s, u"\u2014"_s, u"0"_s, u"5m"_s} << u"#6E6E6E"_s << QString()
            << u"#F87171"_s;
        // A name alone is enough for the link colour and a tooltip. The kind is shown as a dash
        // but enters the tooltip as empty text, which leaves two spaces in "Open  'view'".
        QTest::newRow("name without kind") << std::optional(u"team-a"_s) << QString() << u"view"_s << qint64(2)
                                           << QStringList{u"team-a"_s, u"\u2014"_s, u"view"_s, u"2"_s, u"5m"_s}
                                           << u"#3B82F6"_s << u"Open  'view'"_s << u"#E8E8E8"_s;
    }
    void summaryStrip()
    {
        QFETCH(std::optional<QString>, namespaceName);
        QFETCH(QString, roleKind);
        QFETCH(QString, roleName);
        QFETCH(qint64, subjects);
        int taps = 0;
        // The age is passed in as finished text and the click handler just counts, so the strip is
        // tested without a cluster or an inspector.
        BindingSummaryStrip strip(namespaceName, roleKind, roleName, subjects, u"5m"_s, QUuid(), nullptr,
                                  [&taps] { ++taps; });
        QCOMPARE(strip.captions(), (QStringList{u"NAMESPACE"_s, u"ROLE KIND"_s, u"ROLE NAME"_s, u"SUBJECTS"_s, u"AGE"_s}));
        QTEST(strip.values(), "values");
        QTEST(strip.roleButton()->color().name().toUpper(), "roleColour");
        QTEST(strip.roleButton()->toolTip(), "roleHelp");
        QTEST(strip.subjectsText()->color().name().toUpper(), "subjectsColour");
        // The role name is a button even when the binding names none.
        QTest::mouseClick(strip.roleButton(), Qt::LeftButton);
        // Delivers a tap that may have been posted instead of run during the click. The count must
        // then be exactly 1, so a handler run twice fails as well.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(taps, 1);
    }

    // A binding's panel from its object alone: header, chips, rows and their fallbacks.
    void bindingPanels_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("subtitle");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("rows");
        const QString group = u"API group=rbac.authorization.k8s.io"_s;
        // From an empty object the namespace falls back to "default" and the API group to the
        // standard one, while role kind and name read as dashes. The chip has no such fallback and
        // shows a bare "/".
        QTest::newRow("role binding without anything")
            << K8sResource::roleBindings << QByteArray("{}") << u"RoleBinding: "_s << std::optional(u"default"_s)
            << QStringList{u"RoleBinding #3B82F6"_s, u"\u2192 / #6E6E6E"_s, u"0 subjects #F87171"_s}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name="_s, u"Namespace=default"_s, u"Subjects=0"_s,
                           u"Role kind=\u2014"_s, u"Role name=\u2014"_s, u"SUBJECTS"_s,
                           u"\u2014=no subjects \u2014 binding grants no access"_s, u"ROLE REFERENCE"_s,
                           u"Kind=\u2014"_s, u"Name=\u2014"_s, group};
        // Fields that are present but empty are kept: the subtitle and the API group stay empty
        // instead of taking their defaults. The single subject is not a text row, so no line
        // appears between the two section titles.
        QTest::newRow("role binding with an empty namespace and group")
            << K8sResource::roleBindings
            << QByteArray(R"({"metadata":{"name":"rb","namespace":""},"subjects":[{"kind":"User","name":"a"}],
                              "roleRef":{"apiGroup":"","kind":"ClusterRole","name":"view"}})")
            << u"RoleBinding: rb"_s << std::optional(QString())
            << QStringList{u"RoleBinding #3B82F6"_s, u"\u2192 ClusterRole/view #6E6E6E"_s, u"1 subjects #6E6E6E"_s}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name=rb"_s, u"Namespace="_s, u"Subjects=1"_s,
                           u"Role kind=ClusterRole"_s, u"Role name=view"_s, u"SUBJECTS"_s, u"ROLE REFERENCE"_s,
                           u"Kind=ClusterRole"_s, u"Name=view"_s, u"API group="_s};
        // A cluster binding has no subtitle at all, and a "Scope" row stands where a RoleBinding
        // has "Namespace". The role kind defaults to ClusterRole, but the name does not default.
        QTest::newRow("cluster binding without a role")
            << K8sResource::clusterRoleBindings << QByteArray(R"({"metadata":{"name":"crb"}})")
            << u"ClusterRoleBinding: crb"_s << std::optional<QString>()
            << QStringList{u"ClusterRoleBinding #3B82F6"_s, u"\u2192 ClusterRole/ #A855F7"_s, u"0 subjects #F87171"_s}
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name=crb"_s, u"Scope=cluster-scoped"_s,
                           u"Subjects=0"_s, u"Role kind=ClusterRole"_s, u"Role name=\u2014"_s, u"SUBJECTS"_s,
                           u"\u2014=no subjects \u2014 binding grants no access"_s, u"ROLE REFERENCE"_s,
                           u"Kind=ClusterRole"_s, u"Name=\u2014"_s, group};
    }
    void bindingPanels()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        // The model type has to be chosen at compile time, hence the two branches. The table holds
        // just these two resources.
        const InspectorContent content = resource == K8sResource::roleBindings
            ? contentOf<kube::RoleBinding>(resource, json)
            : contentOf<kube::ClusterRoleBinding>(resource, json);
        QTEST(content.header.title, "title");
        QTEST(content.header.subtitle, "subtitle");
        QTEST(chipsWithColours(content), "chips");
        QTEST(listed(content), "rows");
        QCOMPARE(content.header.actions.size(), 1);
        QCOMPARE(content.header.actions[0].id, u"yaml"_s);
        QCOMPARE(content.header.actions[0].icon, std::optional(u"doc.text"_s));
        // The role reference's name is a link even when the binding names no role.
        for (const InspBlock &block : content.blocks)
            if (const auto *row = std::get_if<InspRowData>(&block); row && row->label == u"Name" && row->monospaced)
                QVERIFY(row->onTap);
        const auto events = std::get<InspEventsQuery>(content.blocks.last());
        QCOMPARE(events.showEmptyState, true);
        // Events are looked up in the namespace the subtitle shows, including the fallback
        // "default" and the empty one. For a cluster binding the subtitle has no value and must
        // not be read, so an empty name is expected.
        QCOMPARE(events.namespaceName, resource == K8sResource::roleBindings ? content.header.subtitle.value() : QString());
    }

    // The values set in the monospaced face, panel by panel.
    void monospacedValues_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("monospaced");
        // The dash is the label of the "no subjects" row. "Name" appears once, for the role
        // reference; the object's own name row is not monospaced.
        QTest::newRow("role binding") << K8sResource::roleBindings << QByteArray(R"({"roleRef":{"name":"r"}})")
                                      << QStringList{u"Role name"_s, u"\u2014"_s, u"Name"_s, u"API group"_s};
        QTest::newRow("endpoints") << K8sResource::endpoints
                                   << QByteArray(R"({"metadata":{"name":"api"},"subsets":[{"addresses":[{"ip":"10.0.0.5"}]}]})")
                                   << QStringList{u"Linked service"_s, u"Subset 1 ports"_s, u"ready"_s};
        QTest::newRow("endpoint slice")
            << K8sResource::endpointSlices
            << QByteArray(R"({"metadata":{"labels":{"kubernetes.io/service-name":"web"}},"ports":[{"port":80}],
                              "endpoints":[{"addresses":["10.1.2.3"],"conditions":{"ready":true}}]})")
            << QStringList{u"Service"_s, u"Managed by"_s, u"80"_s, u"ready"_s};
        // The second path is an empty object and still gives a row. Without a host and a path both
        // are labelled "<any> /", so the label appears twice.
        QTest::newRow("ingress")
            << K8sResource::ingresses
            << QByteArray(R"({"spec":{"defaultBackend":{"service":{"name":"web"}},"rules":[{"http":{"paths":[
                              {"backend":{"service":{"name":"api"}}},{}]}}],"tls":[{"secretName":"s"}]}})")
            << QStringList{u"Address"_s, u"Hosts"_s, u"Default backend"_s, u"<any> /"_s, u"<any> /"_s, u"s"_s};
        QTest::newRow("ingress class") << K8sResource::ingressClasses << QByteArray("{}")
                                       << QStringList{u"Controller"_s, u"Parameters"_s};
    }
    void monospacedValues()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        InspectorContent content;
        // Picks the model type for the row's resource. The default branch decodes an IngressClass,
        // so a further kind in the table needs its own case or its JSON would be read as the wrong
        // type.
        switch (resource) {
        case K8sResource::roleBindings: content = contentOf<kube::RoleBinding>(resource, json); break;
        case K8sResource::endpoints: content = contentOf<kube::Endpoints>(resource, json); break;
        case K8sResource::endpointSlices: content = contentOf<kube::EndpointSlice>(resource, json); break;
        case K8sResource::ingresses: content = contentOf<kube::Ingress>(resource, json); break;
        default: content = contentOf<kube::IngressClass>(resource, json); break;
        }
        QStringList monospaced;
        for (const InspBlock &block : content.blocks)
            if (const auto *row = std::get_if<InspRowData>(&block)) {
                if (row->monospaced)
                    monospaced << row->label;
                // Drawn in the proportional face, marked monospaced or not.
                const QFontMetricsF drawn(InspRow(*row).value()->font());
                // Four narrow and four wide letters take the same width in a fixed-pitch font, so
                // unequal widths prove that the row's actual font is proportional.
                QVERIFY(drawn.horizontalAdvance(u"iiii"_s) != drawn.horizontalAdvance(u"MMMM"_s));
            }
        QTEST(monospaced, "monospaced");
    }

    // Every kind opens its panel in the workspace's inspector column.
    void panelsInTheWorkspace()
    {
        // Adds the kinds the fixture lacks, then opens one object of each listed kind. This covers
        // the way from store to panel, which the content tests skip.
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
        // Resource, uid and expected title. The network kinds are titled with the bare name, while
        // roles and bindings put their kind in front, as in "Role: reader".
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
            // The raw resource name goes into the picture's name, so the pictures of different
            // kinds do not overwrite each other.
            saveShot(*a.f.view->inspectorPane(), u"inspector-"_s + toRaw(resource));
        }
    }

    // The network panels of one object each: chips, status, rows and their colours.
    void networkPanels_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("coloured");
        // The first rows shared by namespaced kinds when the object has no metadata. Ingress
        // classes and objects with metadata of their own spell theirs out.
        const QStringList identity{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name="_s, u"Namespace=default"_s};
        QTest::newRow("endpoints without subsets")
            << K8sResource::endpoints << QByteArray("{}")
            << QStringList{u"default #3B82F6"_s, u"no ready endpoints #F87171"_s} << u"#F87171"_s
            << identity + QStringList{u"Ready=0"_s, u"Linked service=Service/"_s}
            << QStringList{u"Namespace=#3B82F6"_s, u"Ready=#F87171"_s, u"Linked service=#3B82F6"_s};
        // The first address has no IP: it is listed as "ready=?" but not counted, so "Ready" stays
        // 0 and red. Both not-ready addresses count, with or without a target. A port that has a
        // name but no number leaves the ports row at a dash.
        QTest::newRow("endpoints only not ready")
            << K8sResource::endpoints
            << QByteArray(R"({"subsets":[{"ports":[{"name":"x"}],"addresses":[{"targetRef":{"name":"web-0"}}],
                              "notReadyAddresses":[{"ip":"10.0.0.6","targetRef":{"name":"web-1"}},{"ip":"10.0.0.7"}]}]})")
            << QStringList{u"default #3B82F6"_s, u"no ready endpoints #F87171"_s} << u"#F87171"_s
            << identity + QStringList{u"Ready=0"_s, u"Not ready=2"_s, u"Linked service=Service/"_s, u"SUBSETS"_s,
                                      u"Subset 1 ports=\u2014"_s, u"ready=?  \u2192  web-0"_s,
                                      u"not-ready=10.0.0.6  \u2192  web-1"_s, u"not-ready=10.0.0.7"_s}
            << QStringList{u"Namespace=#3B82F6"_s, u"Ready=#F87171"_s, u"Not ready=#F59E0B"_s,
                           u"Linked service=#3B82F6"_s};
        // A slice with no endpoints has nothing that is not ready, so "0/0 ready" is green. The
        // Service row is uncoloured because without the label there is no link.
        QTest::newRow("slice without endpoints")
            << K8sResource::endpointSlices << QByteArray("{}")
            << QStringList{u"default #3B82F6"_s, u"IPv4 #A855F7"_s, u"0/0 ready #34C759"_s} << u"#34C759"_s
            << identity + QStringList{u"Address type=IPv4"_s, u"Service=\u2014"_s, u"Managed by=\u2014"_s,
                                      u"Topology hints=\u2014"_s}
            << QStringList{u"Namespace=#3B82F6"_s};
        // One endpoint of two is ready, which turns the chip amber while the status dot stays
        // green. All addresses of an endpoint share one row, and a port without a name is labelled
        // by its number.
        QTest::newRow("slice with hints and a service")
            << K8sResource::endpointSlices
            << QByteArray(R"({"metadata":{"labels":{"kubernetes.io/service-name":"web",
                              "endpointslice.kubernetes.io/managed-by":"controller"}},"addressType":"IPv6",
                              "ports":[{"name":"https","port":443},{"port":80,"protocol":"UDP"}],
                              "endpoints":[{"addresses":["10.1.2.3","10.1.2.4"],"conditions":{"ready":true},
                                            "targetRef":{"kind":"Pod","name":"web-0"},"zone":"eu-west-1a",
                                            "hints":{"forZones":[{"name":"eu-west-1a"}]}},
                                           {"addresses":["10.1.2.5"],"conditions":{"ready":false}}]})")
            << QStringList{u"default #3B82F6"_s, u"IPv6 #A855F7"_s, u"1/2 ready #F59E0B"_s} << u"#34C759"_s
            << identity + QStringList{u"Address type=IPv6"_s, u"Service=Service/web"_s, u"Managed by=controller"_s,
                                      u"Topology hints=present"_s, u"PORTS"_s, u"https=443/TCP"_s, u"80=80/UDP"_s,
                                      u"ENDPOINTS"_s,
                                      u"ready=10.1.2.3, 10.1.2.4  \u2192  Pod/web-0  \u00B7  zone eu-west-1a"_s,
                                      u"not-ready=10.1.2.5"_s}
            << QStringList{u"Namespace=#3B82F6"_s, u"Service=#3B82F6"_s, u"Topology hints=#A855F7"_s};
        // An empty class counts as none. The default backend has a port but no service name and
        // gets no row. The repeated host is listed twice and not merged. Of the three load
        // balancer entries the empty one is skipped, and the one with both an IP and a hostname
        // shows the IP.
        QTest::newRow("ingress by host name, port by name")
            << K8sResource::ingresses
            << QByteArray(R"({"spec":{"ingressClassName":"","defaultBackend":{"service":{"port":{"number":80}}},
                              "rules":[{"host":"a.io","http":{"paths":[{"path":"/","backend":{"service":{"name":"web",
                              "port":{"name":"http"}}}}]}},{"host":"a.io"}],"tls":[{"hosts":["a.io"]},{"secretName":"tls"}]},
                              "status":{"loadBalancer":{"ingress":[{"hostname":"lb.io"},{},{"ip":"1.2.3.4","hostname":"x"}]}}})")
            << QStringList{u"default #3B82F6"_s, u"<no class> #F59E0B"_s, u"TLS #22C55E"_s} << u"#34C759"_s
            << identity + QStringList{u"Class=\u2014"_s, u"Address=lb.io, 1.2.3.4"_s, u"Hosts=a.io, a.io"_s,
                                      u"Rules=2"_s, u"Paths=1"_s, u"RULES"_s, u"a.io /=\u2192 web:http"_s, u"TLS"_s,
                                      u"<no secret>=a.io"_s, u"tls=\u2014"_s}
            << QStringList{u"Namespace=#3B82F6"_s, u"a.io /=#3B82F6"_s};
        // The counterpart to the case above: with neither TLS nor an address the chip reads
        // "plaintext" and the status dot is amber. No RULES section appears, but the named default
        // backend has its row and link colour.
        QTest::newRow("ingress with a default backend")
            << K8sResource::ingresses
            << QByteArray(R"({"metadata":{"namespace":"shop"},"spec":{"ingressClassName":"nginx",
                              "defaultBackend":{"service":{"name":"fallback"}}}})")
            << QStringList{u"shop #3B82F6"_s, u"nginx #6E6E6E"_s, u"plaintext #6E6E6E"_s} << u"#F59E0B"_s
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name="_s, u"Namespace=shop"_s, u"Class=nginx"_s,
                           u"Address=\u2014"_s, u"Hosts=\u2014"_s, u"Rules=0"_s, u"Paths=0"_s,
                           u"Default backend=Service/fallback"_s}
            << QStringList{u"Namespace=#3B82F6"_s, u"Default backend=#3B82F6"_s};
        // The parameters hold just an API group, which is written with its slash and nothing
        // behind it. The default class is marked twice in the same orange, as a chip and in its
        // row.
        QTest::newRow("default ingress class, group only")
            << K8sResource::ingressClasses
            << QByteArray(R"({"metadata":{"name":"nginx","annotations":{"ingressclass.kubernetes.io/is-default-class":"true"}},
                              "spec":{"controller":"k8s.io/ingress-nginx","parameters":{"apiGroup":"k8s.example.com"}}})")
            << QStringList{u"cluster-scoped #6E6E6E"_s, u"default #F97316"_s} << u"#34C759"_s
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name=nginx"_s, u"Controller=k8s.io/ingress-nginx"_s,
                           u"Default=yes"_s, u"Parameters=k8s.example.com/"_s}
            << QStringList{u"Default=#F97316"_s};
        QTest::newRow("ingress class without spec")
            << K8sResource::ingressClasses << QByteArray("{}")
            << QStringList{u"cluster-scoped #6E6E6E"_s, u"non-default #6E6E6E"_s} << u"#34C759"_s
            << QStringList{u"PROPERTIES"_s, u"Created=\u2014"_s, u"Name="_s, u"Controller=\u2014"_s, u"Default=no"_s,
                           u"Parameters=\u2014"_s}
            << QStringList{};
    }
    void networkPanels()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QByteArray, json);
        InspectorContent content;
        switch (resource) {
        case K8sResource::endpoints: content = contentOf<kube::Endpoints>(resource, json); break;
        case K8sResource::endpointSlices: content = contentOf<kube::EndpointSlice>(resource, json); break;
        case K8sResource::ingresses: content = contentOf<kube::Ingress>(resource, json); break;
        default: content = contentOf<kube::IngressClass>(resource, json); break;
        }
        QTEST(chipsWithColours(content), "chips");
        // Black is not among the expected colours, so a header without a status dot shows up as
        // "#000000" and fails.
        QTEST(content.header.statusDotColor.value_or(Qt::black).name().toUpper(), "status");
        QTEST(listed(content), "rows");
        QTEST(colouredRows(content), "coloured");
        // Events for namespaced kinds only, and without a placeholder.
        const auto *events = std::get_if<InspEventsQuery>(&content.blocks.last());
        // An ingress class belongs to no namespace, so its last block must be something other than
        // the events query. For the other kinds the query has to come last.
        QCOMPARE(events != nullptr, resource != K8sResource::ingressClasses);
        if (events)
            QVERIFY(!events->showEmptyState);
    }

    // A Service lists its selector by key and, under it, the slices of its own namespace that
    // carry its name in their service-name label, in the store's order; without a selector it
    // lists no slices. The type chip is amber for an exposed Service, with or without address.
    void serviceSelectorSlicesAndExposure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("typeChip");
        QTest::addColumn<QStringList>("tail"); // from "Type" on
        const QString dash = u"\u2014"_s;
        // The rows of a Service that sets neither type, address nor affinity. Most cases append to
        // them what they add.
        const QStringList plain{u"Type=ClusterIP"_s, u"Cluster IP="_s + dash, u"Session affinity=None"_s};
        // The selector is written as tier, app and expected as app, tier. Of the five slices in
        // the store, two carry the label "api" in "shop"; the one without endpoints reads "0/0
        // ready".
        QTest::newRow("selector by key, own slices")
            << QByteArray(R"({"metadata":{"name":"api","namespace":"shop"},"spec":{"selector":{"tier":"be","app":"api"}}})")
            << u"ClusterIP #6E6E6E"_s
            << plain + QStringList{u"SELECTOR"_s, u"app=api"_s, u"tier=be"_s, u"ENDPOINT SLICES"_s,
                                   u"api-1=1/2 ready  \u00B7  IPv4"_s, u"api-2=0/0 ready  \u00B7  IPv6"_s};
        QTest::newRow("no slice of its own")
            << QByteArray(R"({"metadata":{"name":"db","namespace":"shop"},"spec":{"selector":{"app":"db"}}})")
            << u"ClusterIP #6E6E6E"_s << plain + QStringList{u"SELECTOR"_s, u"app=db"_s};
        // Two slices in "shop" do carry this Service's name, so it is the missing selector alone
        // that keeps the section away.
        QTest::newRow("no selector, no slices")
            << QByteArray(R"({"metadata":{"name":"api","namespace":"shop"},"spec":{}})") << u"ClusterIP #6E6E6E"_s
            << plain;
        QTest::newRow("the slice of its namespace")
            << QByteArray(R"({"metadata":{"name":"api","namespace":"prod"},"spec":{"selector":{"app":"api"}}})")
            << u"ClusterIP #6E6E6E"_s
            << plain + QStringList{u"SELECTOR"_s, u"app=api"_s, u"ENDPOINT SLICES"_s, u"api-prod=0/1 ready  \u00B7  IPv4"_s};
        QTest::newRow("node port without address")
            << QByteArray(R"({"spec":{"type":"NodePort"}})") << u"NodePort #F59E0B"_s
            << QStringList{u"Type=NodePort"_s, u"Cluster IP="_s + dash, u"Session affinity=None"_s};
        // Two external IPs are given and the row shows the first. They also count as exposure: the
        // type is still ClusterIP, but its chip turns amber.
        QTest::newRow("cluster IP with external IPs")
            << QByteArray(R"({"spec":{"clusterIP":"10.0.0.9","externalIPs":["1.2.3.4","5.6.7.8"],"sessionAffinity":"ClientIP"}})")
            << u"ClusterIP #F59E0B"_s
            << QStringList{u"Type=ClusterIP"_s, u"Cluster IP=10.0.0.9"_s, u"External IP=1.2.3.4"_s,
                           u"Session affinity=ClientIP"_s};
        // The load balancer reports no IP, so its hostname takes the place in the "External IP"
        // row.
        QTest::newRow("load balancer with a hostname only")
            << QByteArray(R"({"spec":{"type":"LoadBalancer"},"status":{"loadBalancer":{"ingress":[{"hostname":"lb.io"}]}}})")
            << u"LoadBalancer #F59E0B"_s
            << QStringList{u"Type=LoadBalancer"_s, u"Cluster IP="_s + dash, u"External IP=lb.io"_s,
                           u"Session affinity=None"_s};
        QTest::newRow("external name")
            << QByteArray(R"({"spec":{"type":"ExternalName","externalName":"db.example.com"}})")
            << u"ExternalName #F59E0B"_s
            << QStringList{u"Type=ExternalName"_s, u"Cluster IP="_s + dash, u"Session affinity=None"_s,
                           u"External name=db.example.com"_s};
    }
    void serviceSelectorSlicesAndExposure()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, typeChip);
        QFETCH(QStringList, tail);
        WorkspaceFixture f;
        // Builds a slice from a name, a namespace and the remaining JSON. An empty service name
        // leaves out the label as a whole, giving a slice that belongs to no Service.
        const auto slice = [](const QString &name, const QString &ns, const QString &service, QJsonObject object) {
            QJsonObject metadata{{u"name"_s, name}, {u"namespace"_s, ns}};
            if (!service.isEmpty())
                metadata.insert(u"labels"_s, QJsonObject{{u"kubernetes.io/service-name"_s, service}});
            object.insert(u"metadata"_s, metadata);
            return decodedObject<kube::EndpointSlice>(QJsonDocument(object).toJson());
        };
        // Makes one endpoint per flag with nothing but its ready condition, so {true, false} leads
        // to "1/2 ready".
        const auto endpoints = [](QList<bool> ready) {
            QJsonArray list;
            for (bool each : ready)
                list.append(QJsonObject{{u"conditions"_s, QJsonObject{{u"ready"_s, each}}}});
            return QJsonObject{{u"endpoints"_s, list}};
        };
        // The slices that must not match stand between "api-1" and "api-2": one from another
        // namespace, one of another Service and one without a label. The result therefore tests
        // the filter as well as the order.
        f.store.mergeListing(f.record.id,
                             QList<kube::EndpointSlice>{slice(u"api-1"_s, u"shop"_s, u"api"_s, endpoints({true, false})),
                                                        slice(u"api-prod"_s, u"prod"_s, u"api"_s, endpoints({false})),
                                                        slice(u"web-1"_s, u"shop"_s, u"web"_s, {}),
                                                        slice(u"unlabelled"_s, u"shop"_s, {}, {}),
                                                        slice(u"api-2"_s, u"shop"_s, u"api"_s,
                                                              QJsonObject{{u"addressType"_s, u"IPv6"_s}})});
        const InspectorContent content = contentOf<kube::Service>(K8sResource::services, json, &f.store.state(f.record.id));
        // The chip at index 1 follows the namespace chip. value() gives an empty text if it is
        // missing, which fails the comparison rather than the access.
        QCOMPARE(chipsWithColours(content).value(1), typeChip);
        const QStringList rows = listed(content);
        // indexOf() with an expression has to match the whole row, hence the ".*". Were there no
        // "Type" row, -1 would become 0 and the full list would be compared, which then fails.
        const qsizetype type = std::max<qsizetype>(0, rows.indexOf(QRegularExpression(u"Type=.*"_s)));
        QCOMPARE(rows.mid(type), tail);
    }

    void serviceIngressAndEndpointTexts()
    {
        // A cluster IP of "None" makes the Service headless, which changes both the type row and
        // the chip. The fractional target port is not shown, and an empty port reads "?" for label
        // and number but still defaults to TCP.
        const InspectorContent service = contentOf<kube::Service>(
            K8sResource::services, R"({"spec":{"clusterIP":"None","ports":[{"port":53,"protocol":"UDP","targetPort":1.5},{}]}})");
        QCOMPARE(chipsWithColours(service), (QStringList{u"default #3B82F6"_s, u"Headless #6E6E6E"_s}));
        QVERIFY(listed(service).contains(u"Type=Headless (ClusterIP)"_s));
        QCOMPARE(listed(service).mid(listed(service).indexOf(u"PORTS"_s), 3),
                 (QStringList{u"PORTS"_s, u"53=53/UDP"_s, u"?=?/TCP"_s}));
        // Addresses, ports, selector entries and slices are set in the monospaced face.
        AccessFixture a;
        // Needs the fixture's state: the slice "api-x1" is found through the Service's name,
        // namespace and selector, and its row is one of those expected below.
        const InspectorContent addressed = contentOf<kube::Service>(
            K8sResource::services, R"({"metadata":{"name":"api","namespace":"shop"},"spec":{"clusterIP":"10.0.0.1","externalIPs":["1.2.3.4"],
                "externalName":"x.io","ports":[{"port":80}],"selector":{"app":"api"}}})", &a.state());
        QStringList monospaced;
        for (const InspBlock &block : addressed.blocks)
            if (const auto *row = std::get_if<InspRowData>(&block); row && row->monospaced)
                monospaced << row->label;
        QCOMPARE(monospaced, (QStringList{u"Cluster IP"_s, u"External IP"_s, u"External name"_s, u"80"_s, u"app"_s,
                                          u"api-x1"_s}));

        // The first backend port has both a number and a name, and the number wins: "api:8080". A
        // backend without a service reads "?:?" and a missing path becomes "/". An empty TLS list
        // counts as plaintext, and a load balancer entry without an address as no address.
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
        // The annotation's value is compared with its case: "True" does not make the class the
        // default, "true" does.
        QCOMPARE(chipsWithColours(ingressClass).last(), u"non-default #6E6E6E"_s);
        QVERIFY(listed(ingressClass).contains(u"Parameters=Params/p"_s));

        // The address without an IP is listed as "?" but left out of the ready count, so two
        // listed addresses give "1 ready". The port without a number is dropped from the first
        // subset's ports, and the second subset has none and shows a dash.
        const InspectorContent endpoints = contentOf<kube::Endpoints>(
            K8sResource::endpoints,
            R"({"metadata":{"name":"api"},"subsets":[{"ports":[{"port":80},{"name":"x"}],"addresses":[{},{"ip":"10.0.0.5",
                "targetRef":{"name":"web-1"}}]},{"notReadyAddresses":[{"ip":"10.0.0.6"}]}]})");
        QCOMPARE(chipsWithColours(endpoints).last(), u"1 ready #34C759"_s);
        QCOMPARE(listed(endpoints).mid(listed(endpoints).indexOf(u"Ready=1"_s)),
                 (QStringList{u"Ready=1"_s, u"Not ready=1"_s, u"Linked service=Service/api"_s, u"SUBSETS"_s,
                              u"Subset 1 ports=80/TCP"_s, u"ready=?"_s, u"ready=10.0.0.5  \u2192  web-1"_s,
                              u"Subset 2 ports=\u2014"_s, u"not-ready=10.0.0.6"_s}));

        // An endpoint counts as ready just when its ready condition is true. One says false, one
        // has no conditions and one reports serving alone, so the slice is "0/3 ready" and amber.
        // A target without a kind keeps "?" in its place.
        const InspectorContent slice = contentOf<kube::EndpointSlice>(
            K8sResource::endpointSlices,
            R"({"endpoints":[{"addresses":["10.1.2.3"],"targetRef":{"name":"web-0"},"zone":"eu-1a",
                "conditions":{"ready":false}},{"addresses":["10.1.2.8"]},
               {"addresses":["10.1.2.9"],"conditions":{"serving":true}}],"ports":[{}]})");
        QCOMPARE(chipsWithColours(slice), (QStringList{u"default #3B82F6"_s, u"IPv4 #A855F7"_s, u"0/3 ready #F59E0B"_s}));
        QCOMPARE(listed(slice).mid(listed(slice).indexOf(u"Service=\u2014"_s)),
                 (QStringList{u"Service=\u2014"_s, u"Managed by=\u2014"_s, u"Topology hints=\u2014"_s, u"PORTS"_s,
                              u"?=?/TCP"_s, u"ENDPOINTS"_s, u"not-ready=10.1.2.3  \u2192  ?/web-0  \u00B7  zone eu-1a"_s,
                              u"not-ready=10.1.2.8"_s, u"not-ready=10.1.2.9"_s}));
    }
};

// Registers the class with the test runner. The generated moc source is included right after it
// because a class with Q_OBJECT declared in a .cpp file needs its meta-object code compiled in the
// same unit, where the definition is visible.
OBRE_TEST(NetworkAccessInspectorTest)
#include "NetworkAccessInspectorTest.moc"
