/*
 * Checks how JSON objects of six Kubernetes network kinds turn into table rows and how those rows
 * behave in a live page. Most checks need no window: a JSON literal is decoded, the kind's table
 * in the shared registry builds a row, and a cell is looked up by column id and compared by text,
 * colour, opacity, sort key or tooltip. The rest merge decoded objects into the fixture's store,
 * open a page over that store, wait for its proxy to fill and then inspect tooltips, sort order or
 * a saved picture. Data-driven slots come in pairs, where the _data slot declares columns and rows
 * and its partner runs once per row.
 */
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/store/K8sColumnLayout.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/ui/workspace/K8sKindPage.h"
#include "kubernetes/ui/workspace/K8sResourceTableView.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace netrows {

// Builds a row without a store or a page. The switch is what ties a resource to its C++ type, so a
// new kind needs a case here before any check can use it.
K8sRow rowOf(K8sResource resource, const QByteArray &json)
{
    // The type parameter appears in no argument and so can't be deduced, which is why the cases
    // spell out make.operator()<T>().
    const auto make = [&]<class T>() {
        // T has to be the model type that the resource's table expects, because the table receives
        // just the object's address. The object lives until the lambda returns, long enough for
        // the row to be built from it.
        const T object = decodedObject<T>(json);
        return K8sKindRegistry::shared().table(resource)->row(&object, QDateTime::currentDateTimeUtc());
    };
    // A resource outside these six ends the whole run through qFatal instead of returning an empty
    // row that could let a check pass.
    switch (resource) {
    case K8sResource::services: return make.operator()<kube::Service>();
    case K8sResource::ingresses: return make.operator()<kube::Ingress>();
    case K8sResource::ingressClasses: return make.operator()<kube::IngressClass>();
    case K8sResource::endpoints: return make.operator()<kube::Endpoints>();
    case K8sResource::endpointSlices: return make.operator()<kube::EndpointSlice>();
    case K8sResource::networkPolicies: return make.operator()<kube::NetworkPolicy>();
    default: qFatal("not a network kind");
    }
}

// A kind's page over the fixture's cluster at 1000 by 260, its columns stored apart.
struct ShownKindPage {
    // The fixture must outlive this object, since the page is built on its store. Although kind
    // comes first in this list, dir and settings are already constructed by then, because members
    // are initialised in the order of their declaration.
    ShownKindPage(WorkspaceFixture &f, K8sResource resource)
        : kind(*K8sKindRegistry::shared().table(resource))
        , layout(kind.layoutKey, kind.columns, settings)
        , page(f.store, f.record.id, kind, layout, nullptr)
    {
        // The size is set before showing, so the first layout already has the width that cell
        // rectangles are measured against.
        page.resize(1000, 260);
        page.show();
    }
    // The order of these members matters: the settings file lies in dir, the layout is built on
    // the settings and the page on the layout. Destruction runs backwards, so the page goes first
    // and the directory last. Moving a member up past one it uses would break both ends.
    QTemporaryDir dir;
    UserDefaults settings{dir.filePath(QStringLiteral("columns.ini"))};
    const K8sKindTable &kind;
    K8sColumnLayout layout;
    K8sKindPage page;
};

// What a cell shows: its text, or its runs joined by "|" when it is drawn from runs.
QString shown(const K8sRow &row, int column)
{
    // An extra can exist just for its tooltip, so having one isn't enough: without runs the cell's
    // plain text counts. With runs, a name and its marker come out as, for example,
    // "nginx|default".
    if (const K8sCellExtra *extra = row.extraAt(column); extra && !extra->runs.isEmpty()) {
        QStringList texts;
        for (const K8sCellRun &run : extra->runs)
            texts << run.text;
        return texts.join(u'|');
    }
    return row.texts.at(column);
}

// The colour of what a cell shows: its last run's (the marker) or its style's.
QString colorOf(const K8sRow &row, int column)
{
    // Uses the same test as shown(), so text and colour are taken from the same source. For
    // "nginx|default" this gives the badge's colour, not the name's.
    if (const K8sCellExtra *extra = row.extraAt(column); extra && !extra->runs.isEmpty())
        return hexColor(extra->runs.last().color);
    return hexColor(row.styles.value(column).color);
}

// Shared by several checks, so edits ripple. The four ports cover a node port, an explicit
// protocol, the TCP default and the overflow past three. The selector lists tier before app, which
// lets the tooltip check prove that keys are sorted.
const QByteArray richService = R"({"metadata":{"name":"web","namespace":"shop","uid":"s1"},
    "spec":{"type":"NodePort","clusterIP":"10.96.0.10","selector":{"tier":"fe","app":"web"},
            "sessionAffinity":"ClientIP",
            "ports":[{"port":80,"nodePort":30080},{"port":443,"protocol":"UDP"},{"port":8080},{"port":9090}]}})";

// Each repetition and gap serves a check. The host a.example occurs in both rules and in both TLS
// entries, the second rule has no paths, and the last load balancer entry has neither ip nor
// hostname.
const QByteArray richIngress = R"({"metadata":{"name":"shop","namespace":"shop","uid":"i1"},
    "spec":{"ingressClassName":"nginx","tls":[{"hosts":["b.example","a.example"]},{"hosts":["a.example"]}],
            "rules":[{"host":"a.example","http":{"paths":[{"path":"/"},{"path":"/api"}]}},{"host":"a.example"}]},
    "status":{"loadBalancer":{"ingress":[{"ip":"203.0.113.5"},{"hostname":"lb.example"},{}]}}})";


// The rows of the Services, Ingresses, IngressClasses, Endpoints, EndpointSlices and
// NetworkPolicies tables: texts, colours, markers and tooltips, and their screenshots.
class NetworkRowsTest : public QObject {
    Q_OBJECT

private slots:
    void cells_data()
    {
        // The enum travels as an int and is cast back in cells(). The values streamed in add must
        // follow the order and types of these columns, as Qt Test checks each one against its
        // column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("opacity");
        const auto add = [](const char *name, K8sResource kind, const QByteArray &json, const char *column,
                            const char *text, const char *color, int opacity = 100) {
            QTest::newRow(name) << int(kind) << json << QString::fromUtf8(column) << QString::fromUtf8(text)
                                << QString::fromUtf8(color) << opacity;
        };
        using R = K8sResource;
        // Services: the type chip, the addresses, the ports and the affinity.
        add("svc headless", R::services, R"({"spec":{"clusterIP":"None","type":"ClusterIP"}})", "type", "Headless",
            "#94A3B8");
        // An empty object exercises the defaults: the type falls back to ClusterIP, the address to
        // a dash at full opacity, the ports to an empty text and the affinity to a dimmed None.
        add("svc no spec chip", R::services, "{}", "type", "ClusterIP", "#64748B");
        add("svc no spec ip", R::services, "{}", "clusterIP", "\u2014", "#C4CAD4");
        add("svc no spec ports", R::services, "{}", "ports", "", "#C4CAD4");
        add("svc no spec affinity", R::services, "{}", "affinity", "None", "#6E6E6E", 55);
        // A type the table doesn't know is shown as written, in the colour that ClusterIP has.
        add("svc unknown type", R::services, R"({"spec":{"type":"Mesh"}})", "type", "Mesh", "#64748B");
        add("svc load balancer", R::services, R"({"spec":{"type":"LoadBalancer"}})", "type", "LoadBalancer",
            "#3B82F6");
        add("svc external name", R::services, R"({"spec":{"type":"ExternalName"}})", "type", "ExternalName",
            "#A855F7");
        add("svc lb without address", R::services, R"({"spec":{"type":"LoadBalancer"}})", "externalIP", "\u2014",
            "#6E6E6E", 50);
        add("svc external ip wins", R::services,
            R"({"spec":{"externalIPs":["1.2.3.4"]},"status":{"loadBalancer":{"ingress":[{"ip":"5.6.7.8"}]}}})",
            "externalIP", "1.2.3.4", "#C4CAD4");
        // The first three ports are written out and the rest counted, so four ports end in "+1". A
        // node port follows its port after a colon, as in 80:30080, and a missing protocol reads
        // as TCP.
        add("svc four ports", R::services, richService, "ports", "80:30080/TCP, 443/UDP, 8080/TCP +1", "#C4CAD4");
        // The node port is dropped for a ClusterIP service even though the object carries one, so
        // 80 with 30080 gives plain 80/TCP.
        add("svc cluster ip node port", R::services,
            R"({"spec":{"type":"ClusterIP","ports":[{"port":80,"nodePort":30080}]}})", "ports", "80/TCP", "#C4CAD4");
        add("svc affinity", R::services, richService, "affinity", "ClientIP", "#C4CAD4");
        // Ingresses.
        add("ing class", R::ingresses, richIngress, "class", "nginx", "#C4CAD4");
        add("ing no class", R::ingresses, "{}", "class", "\u2014", "#6E6E6E", 50);
        // One host is listed per rule without removing repeats, unlike the TLS tooltip checked in
        // tooltips().
        add("ing hosts twice", R::ingresses, richIngress, "hosts", "a.example, a.example", "#C4CAD4");
        add("ing no hosts", R::ingresses, "{}", "hosts", "\u2014", "#6E6E6E", 50);
        // Each entry contributes its ip or its hostname, and the empty third entry adds nothing,
        // not even a trailing comma.
        add("ing address", R::ingresses, richIngress, "address", "203.0.113.5, lb.example", "#C4CAD4");
        add("ing lock", R::ingresses, richIngress, "tls", "lock.fill", "#22C55E");
        add("ing no tls", R::ingresses, "{}", "tls", "\u2014", "#6E6E6E", 50);
        // Both rules count here, including the one without an http part. The paths figure below is
        // 2 + 0 = 2, so the two cells agree by coincidence of the sample.
        add("ing rules", R::ingresses, richIngress, "rules", "2", "#C4CAD4");
        add("ing paths", R::ingresses, richIngress, "paths", "2", "#C4CAD4");
        add("ing no rules", R::ingresses, "{}", "rules", "0", "#C4CAD4");
        // Ingress classes.
        const QByteArray defaultClass =
            R"({"metadata":{"name":"nginx","annotations":{"ingressclass.kubernetes.io/is-default-class":"true"}},
                "spec":{"controller":"k8s.io/ingress-nginx","parameters":{"kind":"Params","name":"p"}}})";
        // The annotation is matched exactly: "true" marks the default class, while "True" gives
        // neither the check mark nor the badge.
        const QByteArray capitalTrue =
            R"({"metadata":{"name":"x","annotations":{"ingressclass.kubernetes.io/is-default-class":"True"}}})";
        add("class default badge", R::ingressClasses, defaultClass, "name", "nginx|default", "#F97316");
        add("class default check", R::ingressClasses, defaultClass, "isDefault", "checkmark.circle.fill", "#22C55E");
        add("class capital True", R::ingressClasses, capitalTrue, "isDefault", "\u2014", "#6E6E6E", 50);
        add("class capital True name", R::ingressClasses, capitalTrue, "name", "x", "#E8E8E8");
        // The two dashes differ in style: a missing controller keeps the normal colour at full
        // opacity, whereas missing parameters are greyed to 50.
        add("class no spec controller", R::ingressClasses, "{}", "controller", "\u2014", "#C4CAD4");
        add("class no spec parameters", R::ingressClasses, "{}", "parameters", "\u2014", "#6E6E6E", 50);
        add("class kind and name", R::ingressClasses, defaultClass, "parameters", "Params/p", "#C4CAD4");
        // Endpoints: the ready figure's three colours and the warning marker.
        add("ep no subsets ready", R::endpoints, "{}", "ready", "0/0", "#F87171");
        // An object without subsets has no ready address, so its name gets the warning marker. The
        // expected colour is that of the marker, the last run.
        add("ep no subsets name", R::endpoints, R"({"metadata":{"name":"e"}})", "name",
            "e|exclamationmark.triangle.fill", "#F59E0B");
        add("ep no subsets addresses", R::endpoints, "{}", "endpoints", "\u2014", "#6E6E6E", 50);
        // Two ready and one not ready give 2/3 in amber. All ready turns green and none ready red,
        // and 0/0 counts as none ready for this kind.
        add("ep some not ready", R::endpoints,
            R"({"subsets":[{"addresses":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"}],"notReadyAddresses":[{"ip":"10.0.0.3"}]}]})",
            "ready", "2/3", "#F59E0B");
        // The fourth address has no ip and is left out of both figures, so four entries give 3/3
        // and not 3/4 or 4/4.
        add("ep all ready", R::endpoints,
            R"({"subsets":[{"addresses":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"},{"ip":"10.0.0.3"},{}]}]})", "ready",
            "3/3", "#22C55E");
        add("ep none ready", R::endpoints,
            R"({"subsets":[{"notReadyAddresses":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"}]}]})", "ready", "0/2",
            "#F87171");
        // Ports are gathered over all subsets, with repeats removed: 8080 and 80 from the first
        // and 8080 from the second give "80, 8080".
        add("ep ports", R::endpoints, R"({"subsets":[{"ports":[{"port":8080},{"port":80}]},{"ports":[{"port":8080}]}]})",
            "ports", "80, 8080", "#C4CAD4");
        // Endpoint slices: ready figures (no ready condition counts as ready), chips, labels.
        add("slice empty", R::endpointSlices, "{}", "endpoints", "0/0", "#F59E0B");
        add("slice none ready", R::endpointSlices,
            R"({"endpoints":[{"conditions":{"ready":false}},{"conditions":{"ready":false}},{"conditions":{"ready":false}}]})",
            "endpoints", "0/3", "#F87171");
        // Of these three endpoints just the first carries a ready condition of true, and the
        // expected figure is 1/3.
        add("slice no ready condition", R::endpointSlices,
            R"({"endpoints":[{"conditions":{"ready":true}},{"conditions":{"serving":true}},{}]})", "endpoints", "1/3",
            "#F59E0B");
        add("slice some ready", R::endpointSlices,
            R"({"endpoints":[{"conditions":{"ready":true}},{"conditions":{"ready":false}}]})", "endpoints", "1/2",
            "#F59E0B");
        add("slice default type", R::endpointSlices, "{}", "addrType", "IPv4", "#3B82F6");
        add("slice fqdn", R::endpointSlices, R"({"addressType":"FQDN"})", "addrType", "FQDN", "#F59E0B");
        add("slice ipv6", R::endpointSlices, R"({"addressType":"IPv6"})", "addrType", "IPv6", "#A855F7");
        // Address types are compared with case: "ipv6" keeps its spelling but gets the colour of
        // IPv4, not the purple of IPv6.
        add("slice lower case", R::endpointSlices, R"({"addressType":"ipv6"})", "addrType", "ipv6", "#3B82F6");
        // The order is numeric. Sorted as text, 443 would come before 80, so this sample would
        // catch a change to string sorting.
        add("slice ports", R::endpointSlices, R"({"ports":[{"port":443},{"port":80},{"port":80},{"port":8443}]})",
            "ports", "80, 443, 8443", "#C4CAD4");
        // A label that is present but empty is treated like a missing one and shows the dimmed
        // dash.
        add("slice no service", R::endpointSlices, R"({"metadata":{"labels":{"kubernetes.io/service-name":""}}})",
            "service", "\u2014", "#6E6E6E", 50);
        // One endpoint with a zone hint is enough to mark the whole slice, even when the first has
        // none. An empty forZones list, as in the next case, doesn't count.
        add("slice hints", R::endpointSlices,
            R"({"metadata":{"name":"s"},"endpoints":[{},{"hints":{"forZones":[{"name":"a"}]}}]})", "name", "s|scope",
            "#A855F7");
        add("slice empty hints", R::endpointSlices, R"({"metadata":{"name":"s"},"endpoints":[{"hints":{"forZones":[]}}]})",
            "name", "s", "#E8E8E8");
        // Network policies: the selector, the governed types and their rule counts, DENY-ALL.
        add("pol expressions only selector", R::networkPolicies,
            R"({"spec":{"podSelector":{"matchExpressions":[{"key":"a","operator":"Exists"}]}}})", "selector",
            "<all pods>", "#F59E0B");
        // A selector made of expressions alone doesn't count as empty for the badge, so the name
        // stays a single plain run although no rules are given.
        add("pol expressions only name", R::networkPolicies,
            R"({"metadata":{"name":"p"},"spec":{"podSelector":{"matchExpressions":[{"key":"a","operator":"Exists"}]}}})",
            "name", "p", "#E8E8E8");
        add("pol no spec badge", R::networkPolicies, R"({"metadata":{"name":"p"}})", "name", "p|DENY-ALL", "#F87171");
        // Without policyTypes the policy governs Ingress. That explains the next two cases: both
        // counts are 0, but the governed direction is shown bright and the other one dimmed to 50.
        add("pol no spec types", R::networkPolicies, "{}", "types", "Ingress", "#C4CAD4");
        add("pol no spec ingress", R::networkPolicies, "{}", "ingress", "0", "#E8E8E8");
        add("pol no spec egress", R::networkPolicies, "{}", "egress", "0", "#6E6E6E", 50);
        // A single rule, even an empty one, is enough to remove the DENY-ALL badge.
        add("pol one ingress rule", R::networkPolicies, R"({"metadata":{"name":"p"},"spec":{"podSelector":{},"ingress":[{}]}})",
            "name", "p", "#E8E8E8");
        // The colour depends on whether the direction is governed and not on the count: egress has
        // no rules here either, yet naming it in policyTypes makes its 0 bright.
        add("pol both types", R::networkPolicies, R"({"spec":{"policyTypes":["Ingress","Egress"]}})", "egress", "0",
            "#E8E8E8");
        add("pol egress only", R::networkPolicies, R"({"spec":{"policyTypes":["Egress"]}})", "ingress", "0",
            "#6E6E6E", 50);
        add("pol egress rules, no types", R::networkPolicies, R"({"spec":{"egress":[{}]}})", "types", "Ingress",
            "#C4CAD4");
        add("pol labels", R::networkPolicies, R"({"spec":{"podSelector":{"matchLabels":{"tier":"db","app":"x"}}}})",
            "selector", "app=x, tier=db", "#C4CAD4");
    }
    void cells()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        const K8sRow row = rowOf(K8sResource(kind), json);
        const int at = kindColumn(K8sResource(kind), column);
        // QTEST compares against the data column of that name in the current row, which is why
        // text, colour and opacity aren't fetched above.
        QTEST(shown(row, at), "text");
        QTEST(colorOf(row, at), "color");
        // A cell drawn from runs takes its look from them, so the style's opacity says nothing
        // about what is seen and is skipped.
        if (!row.extraAt(at) || row.extraAt(at)->runs.isEmpty())
            QTEST(int(row.styles.value(at).opacity), "opacity");
    }

    // The keys the columns sort by, where they differ from what the cell shows.
    void sortKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("key");
        using R = K8sResource;
        // Keys are of mixed kinds, strings for types and qint64 for counts, so the column holds a
        // QVariant.
        const auto add = [](const char *name, R kind, const char *json, const char *column, const QVariant &key) {
            QTest::newRow(name) << int(kind) << QByteArray(json) << QString::fromLatin1(column) << key;
        };
        // The cell reads Headless but sorts as ClusterIP, so headless services stay among the
        // other ClusterIP ones.
        add("headless service by its type", R::services, R"({"spec":{"type":"ClusterIP","clusterIP":"None"}})", "type",
            QStringLiteral("ClusterIP"));
        add("service without type", R::services, "{}", "type", QStringLiteral("ClusterIP"));
        // Slices sort by the total and endpoints by the ready count. Here 1/3 gives the key 3,
        // while the 1/2 of the case below gives 1.
        add("slice by all its endpoints", R::endpointSlices,
            R"({"endpoints":[{"conditions":{"ready":true}},{"conditions":{"ready":false}},{"conditions":{"ready":false}}]})",
            "endpoints", qint64(3));
        add("endpoints by ready addresses", R::endpoints,
            R"({"subsets":[{"addresses":[{"ip":"10.0.0.1"}],"notReadyAddresses":[{"ip":"10.0.0.2"}]}]})", "ready",
            qint64(1));
    }
    void sortKeys()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, column);
        QFETCH(QVariant, key);
        const K8sRow row = rowOf(K8sResource(kind), json);
        const QVariant sortKey = row.sortKeys.value(kindColumn(K8sResource(kind), column));
        // Comparing as strings makes the stored integer type irrelevant, since 3 reads "3" in any
        // width. A column without a key yields an empty string and fails against every key listed
        // above.
        QCOMPARE(sortKey.toString(), key.toString());
    }

    // The tooltips that explain a marker or show what a cell cuts short.
    void tooltips()
    {
        // A cell without extras gives a null QString, which compares equal to the QString()
        // expected where no tooltip should exist.
        const auto tooltip = [](K8sResource kind, const QByteArray &json, const char *column) {
            const K8sRow row = rowOf(kind, json);
            const K8sCellExtra *extra = row.extraAt(kindColumn(kind, QString::fromUtf8(column)));
            if (!extra)
                return QString();
            // A name's marker explains itself; other cells carry one tooltip.
            return extra->runTooltips.isEmpty() ? extra->tooltip : extra->runTooltips.last();
        };
        // The selector is printed sorted by key, so tier=fe, app=web in the JSON becomes app=web,
        // tier=fe.
        QCOMPARE(tooltip(K8sResource::services, richService, "ports"), "selector: app=web, tier=fe");
        QCOMPARE(tooltip(K8sResource::services, "{}", "ports"), "no selector");
        QCOMPARE(tooltip(K8sResource::services, richService, "name"), "Externally exposed");
        QCOMPARE(tooltip(K8sResource::services, R"({"spec":{"type":"ClusterIP"}})", "name"), QString());
        QCOMPARE(tooltip(K8sResource::ingresses, richIngress, "name"), "Reachable at 203.0.113.5, lb.example");
        QCOMPARE(tooltip(K8sResource::ingresses, richIngress, "hosts"), "a.example\na.example");
        // The two TLS entries hold b, a and a again. The tooltip merges them, drops the repeat and
        // sorts, whereas the hosts tooltip above keeps its repeat.
        QCOMPARE(tooltip(K8sResource::ingresses, richIngress, "tls"), "a.example\nb.example");
        // A TLS entry without hosts still draws the lock, as the next check shows, but there is
        // nothing to list and so no tooltip.
        QCOMPARE(tooltip(K8sResource::ingresses, R"({"spec":{"tls":[{}]}})", "tls"), QString());
        QCOMPARE(shown(rowOf(K8sResource::ingresses, R"({"spec":{"tls":[{}]}})"),
                       kindColumn(K8sResource::ingresses, "tls")),
                 "lock.fill");
        const QByteArray five =
            R"({"subsets":[{"addresses":[{"ip":"10.0.0.1"},{"ip":"10.0.0.2"},{"ip":"10.0.0.3"},{"ip":"10.0.0.4"},{"ip":"10.0.0.5"}]}]})";
        // Three addresses fit and the other two are counted, hence "+2". The tooltip then has to
        // list all five, or the last two couldn't be read anywhere in the cell.
        QCOMPARE(rowOf(K8sResource::endpoints, five).texts.at(kindColumn(K8sResource::endpoints, "endpoints")),
                 "10.0.0.1, 10.0.0.2, 10.0.0.3 +2");
        QCOMPARE(tooltip(K8sResource::endpoints, five, "endpoints"), "10.0.0.1\n10.0.0.2\n10.0.0.3\n10.0.0.4\n10.0.0.5");
        QCOMPARE(tooltip(K8sResource::endpoints, "{}", "name"), "No ready endpoints");
        QCOMPARE(tooltip(K8sResource::endpointSlices, R"({"endpoints":[{"hints":{"forZones":[{"name":"a"}]}}]})",
                         "name"),
                 "Topology hints present (zonal routing)");
        // The tooltip belongs to the DENY-ALL run, and an empty object is enough to get it: no
        // selector, no rules.
        QCOMPARE(tooltip(K8sResource::networkPolicies, "{}", "name"),
                 "Empty pod selector + no ingress/egress rules \u2192 all traffic blocked for the namespace");
        QCOMPARE(tooltip(K8sResource::networkPolicies, "{}", "selector"), "<all pods>");
        // Long hosts and addresses lose their middle, not the end that tells them apart.
        const K8sRow ingress = rowOf(K8sResource::ingresses, richIngress);
        QVERIFY(ingress.styles.at(kindColumn(K8sResource::ingresses, "hosts")).elideMiddle);
        QVERIFY(!ingress.styles.at(kindColumn(K8sResource::ingresses, "class")).elideMiddle);
        // The type chip and the DENY-ALL badge are drawn in their own forms.
        const K8sRow service = rowOf(K8sResource::services, richService);
        // The chip is the cell's first run, while a badge follows the name and is therefore looked
        // up as the last run below.
        QCOMPARE(service.extraAt(kindColumn(K8sResource::services, "type"))->runs.first().form, K8sCellRun::outlined);
        const K8sRow policy = rowOf(K8sResource::networkPolicies, "{}");
        QCOMPARE(policy.extraAt(kindColumn(K8sResource::networkPolicies, "name"))->runs.last().form, K8sCellRun::chip);
    }

    // A marker's tooltip shows over the marker; over the name the cell keeps the name.
    void markerTooltipOnlyOverTheMarker()
    {
        WorkspaceFixture f;
        // With no subsets this object is sure to carry the warning marker, and with one row the
        // cell to sweep is row 0.
        f.store.mergeListing(f.record.id, QList<kube::Endpoints>{decodedObject<kube::Endpoints>(
                                              R"({"metadata":{"name":"idle","namespace":"shop","uid":"e2"}})")});
        ShownKindPage opened(f, K8sResource::endpoints);
        K8sKindPage &page = opened.page;
        // Positions within the table are meaningful once the window is exposed and the row has
        // arrived, so both waits come before visualRect.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE_WITH_TIMEOUT(page.proxy()->rowCount(), 1, hang);
        K8sResourceTableView *table = page.table();
        // visualRect needs an index of the view's own model, so the index is taken from
        // table->model() and not from page.proxy().
        const QRect cell = table->visualRect(table->model()->index(0, kindColumn(K8sResource::endpoints, "name")));
        QStringList met = tooltipsAcross(*table, cell);
        // Empty strings are dropped, leaving the tooltips in the order they were met. The name
        // appears twice because the cell goes on past the marker, and there the name's tooltip
        // returns.
        met.removeAll(QString());
        QCOMPARE(met, (QStringList{"idle", "No ready endpoints", "idle"}));
    }

    // PARAMETERS takes the sort mark when clicked but orders nothing; the other columns of
    // the table still sort.
    void ingressClassParametersKeepTheIncomingOrder()
    {
        WorkspaceFixture f;
        // Names and parameters are ordered oppositely, alpha with z and zeta with a, so that
        // sorting by the parameters' text would visibly swap the rows.
        f.store.mergeListing(
            f.record.id,
            QList<kube::IngressClass>{
                decodedObject<kube::IngressClass>(
                    R"({"metadata":{"name":"alpha","uid":"c1"},"spec":{"parameters":{"kind":"Params","name":"z"}}})"),
                decodedObject<kube::IngressClass>(
                    R"({"metadata":{"name":"zeta","uid":"c2"},"spec":{"parameters":{"kind":"Params","name":"a"}}})")});
        ShownKindPage opened(f, K8sResource::ingressClasses);
        K8sKindPage &page = opened.page;
        K8sColumnLayout &layout = opened.layout;
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE_WITH_TIMEOUT(page.proxy()->rowCount(), 2, hang);
        const int name = kindColumn(K8sResource::ingressClasses, QStringLiteral("name"));
        // Reads the rows in proxy order, the order on screen, and is called again on each retry of
        // the waits below.
        const auto names = [&] {
            QStringList shownNames;
            for (int row = 0; row < page.proxy()->rowCount(); ++row)
                shownNames << page.proxy()->index(row, name).data().toString();
            return shownNames;
        };
        // Taken before any toggle, as the order to return to.
        const QStringList incoming = names();

        // Reversing the rows first gives the later check its force: had they stayed in the
        // incoming order, a click on PARAMETERS that changed nothing would pass.
        layout.toggleSort(QStringLiteral("name"));
        layout.toggleSort(QStringLiteral("name")); // descending: zeta first
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"zeta", "alpha"}), hang);

        // Switching to another column starts ascending again, even though the name column was left
        // descending.
        layout.toggleSort(QStringLiteral("parameters"));
        QCOMPARE(layout.sortColumnId(), std::optional(QStringLiteral("parameters")));
        QVERIFY(layout.sortAscending());
        // By its text PARAMETERS would put zeta (Params/a) first.
        QTRY_COMPARE_WITH_TIMEOUT(names(), incoming, hang);
        // Pins the remembered order itself. Without it the wait above would also pass had the rows
        // started as zeta, alpha.
        QCOMPARE(incoming, (QStringList{"alpha", "zeta"}));
    }

    // The six tables drawn from a few objects each, for a person to look at.
    void screenshots()
    {
        WorkspaceFixture f;
        const QUuid id = f.record.id;
        // Three contrasting services: a rich one, a headless one without a type, and a load
        // balancer still waiting for an address. Each kind below likewise gets at least two
        // objects, which the row wait in the loop depends on.
        f.store.mergeListing(id, QList<kube::Service>{decodedObject<kube::Service>(richService),
                                                      decodedObject<kube::Service>(
                                                          R"({"metadata":{"name":"db","namespace":"shop","uid":"s2"},
                                                              "spec":{"clusterIP":"None","ports":[{"port":5432}]}})"),
                                                      decodedObject<kube::Service>(
                                                          R"({"metadata":{"name":"edge","namespace":"shop","uid":"s3"},
                                                              "spec":{"type":"LoadBalancer","clusterIP":"10.96.1.2"}})")});
        f.store.mergeListing(id, QList<kube::Ingress>{decodedObject<kube::Ingress>(richIngress),
                                                      decodedObject<kube::Ingress>(
                                                          R"({"metadata":{"name":"bare","namespace":"shop","uid":"i2"}})")});
        f.store.mergeListing(
            id, QList<kube::IngressClass>{
                    decodedObject<kube::IngressClass>(
                        R"({"metadata":{"name":"nginx","uid":"c1","annotations":{"ingressclass.kubernetes.io/is-default-class":"true"}},
                            "spec":{"controller":"k8s.io/ingress-nginx","parameters":{"apiGroup":"k8s.example","kind":"Params","name":"p"}}})"),
                    decodedObject<kube::IngressClass>(R"({"metadata":{"name":"traefik","uid":"c2"},"spec":{}})")});
        f.store.mergeListing(
            id, QList<kube::Endpoints>{
                    decodedObject<kube::Endpoints>(
                        R"({"metadata":{"name":"web","namespace":"shop","uid":"e1"},"subsets":[{"addresses":[{"ip":"10.0.0.1"},
                            {"ip":"10.0.0.2"},{"ip":"10.0.0.3"},{"ip":"10.0.0.4"}],"notReadyAddresses":[{"ip":"10.0.0.9"}],
                            "ports":[{"port":8080}]}]})"),
                    decodedObject<kube::Endpoints>(R"({"metadata":{"name":"idle","namespace":"shop","uid":"e2"}})")});
        f.store.mergeListing(
            id, QList<kube::EndpointSlice>{
                    decodedObject<kube::EndpointSlice>(
                        R"({"metadata":{"name":"web-abcde","namespace":"shop","uid":"l1","labels":{"kubernetes.io/service-name":"web",
                            "endpointslice.kubernetes.io/managed-by":"endpointslice-controller.k8s.io"}},"addressType":"IPv4",
                            "endpoints":[{"conditions":{"ready":true},"hints":{"forZones":[{"name":"a"}]}},{}],"ports":[{"port":80}]})"),
                    decodedObject<kube::EndpointSlice>(
                        R"({"metadata":{"name":"ext-xyz","namespace":"shop","uid":"l2"},"addressType":"FQDN",
                            "endpoints":[{"conditions":{"ready":false}}]})")});
        f.store.mergeListing(
            id, QList<kube::NetworkPolicy>{
                    decodedObject<kube::NetworkPolicy>(
                        R"({"metadata":{"name":"default-deny","namespace":"shop","uid":"n1"},"spec":{"podSelector":{},
                            "policyTypes":["Ingress","Egress"]}})"),
                    decodedObject<kube::NetworkPolicy>(
                        R"({"metadata":{"name":"allow-web","namespace":"shop","uid":"n2"},"spec":{"podSelector":{"matchLabels":{"app":"web"}},
                            "ingress":[{},{}]}})")});
        // One settings file serves all six pages, and each layout is told apart in it by its
        // kind's layoutKey.
        QTemporaryDir dir;
        UserDefaults settings(dir.filePath(QStringLiteral("columns.ini")));
        for (const K8sResource resource : {K8sResource::services, K8sResource::ingresses, K8sResource::ingressClasses,
                                           K8sResource::endpoints, K8sResource::endpointSlices,
                                           K8sResource::networkPolicies}) {
            const K8sKindTable &kind = *K8sKindRegistry::shared().table(resource);
            K8sColumnLayout layout(kind.layoutKey, kind.columns, settings);
            // Page and layout live for one round of the loop. The page is declared after the
            // layout it uses and so is destroyed before it.
            K8sKindPage page(f.store, id, kind, layout, nullptr);
            page.resize(1300, 260);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            // The picture must wait for the rows, or it could show an empty table. A kind with
            // fewer than two objects would time out here and end the slot, leaving the later kinds
            // without a picture.
            QTRY_VERIFY_WITH_TIMEOUT(page.proxy()->rowCount() >= 2, hang);
            saveShot(page, QStringLiteral("network-%1").arg(toRaw(resource)));
        }
    }
};

} // namespace netrows

using netrows::NetworkRowsTest;
// The using declaration above lets the macro take the bare class name. The moc include below is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
OBRE_TEST(NetworkRowsTest)
#include "NetworkRowsTest.moc"
