/*
 * Parses small JSON texts into Kubernetes model objects with read<T>() and compares the values
 * those objects compute with expected ones. The table-driven checks come in pairs: a slot ending
 * in _data declares columns and rows, and Qt Test then runs the slot without the suffix once per
 * row, where QFETCH picks up each column by name and type. The remaining slots keep their inputs
 * inline. The class has no fields, so no slot depends on another having run. Many rows pin down an
 * edge: absent against empty, exact case, sort order, or how many items a text shows before it is
 * cut.
 */
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/ClusterSummary.h"
#include "kubernetes/models/EndpointSlice.h"
#include "kubernetes/models/Endpoints.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/IngressClass.h"
#include "kubernetes/models/Lease.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/models/ValidatingWebhookConfiguration.h"

#include <QTest>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

// The derived values of the access, admission, cluster and network kinds.
class KubernetesClusterKindsTest : public QObject {
    Q_OBJECT

private slots:
    void roleRules_data()
    {
        // Rows stream their values in this column order and with exactly these types. That is why
        // counts are written as qint64(0): a bare 0 is an int and would not match the column.
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<bool>("wildcard");
        QTest::addColumn<qint64>("resources");
        QTest::addColumn<QStringList>("verbs");
        QTest::addColumn<QStringList>("escalation");
        QTest::addColumn<bool>("sensitive");
        QTest::addColumn<bool>("clusterAdmin");

        QTest::newRow("no rules") << QByteArray("null") << false << qint64(0) << QStringList() << QStringList() << false
                                  << false;
        // "pods" occurs in both rules but counts once, and the subresource "pods/log" counts
        // separately, which gives 2. The verbs get, list, get become the sorted, distinct list
        // get, list.
        QTest::newRow("resources counted once") << QByteArray(
            R"([{"verbs":["get"],"resources":["pods"]},{"verbs":["list","get"],"resources":["pods","pods/log"]}])")
                                                << false << qint64(2) << QStringList({"get", "list"}) << QStringList()
                                                << false << false;
        // Canonically equivalent spellings are one resource; a different case is another.
        QTest::newRow("equivalent spellings counted once")
            << QByteArray(R"([{"verbs":["get"],"resources":["caf\u00e9","cafe\u0301","Caf\u00e9"]}])") << false
            << qint64(2) << QStringList({"get"}) << QStringList() << false << false;
        // The empty group names the core API group only, so the rule has wildcards and yet is not
        // cluster admin: that also needs "*" among its apiGroups.
        QTest::newRow("wildcards without every group")
            << QByteArray(R"([{"verbs":["*"],"resources":["*"],"apiGroups":[""]}])") << true << qint64(1)
            << QStringList({"*"}) << QStringList({"*"}) << true << false;
        // Taken together the two rules hold "*" for verbs, resources and groups, but neither holds
        // all three, so clusterAdmin stays false. The verdict must be reached rule by rule, not on
        // the merged lists.
        QTest::newRow("wildcards spread over two rules")
            << QByteArray(
                   R"([{"verbs":["*"],"resources":["pods"]},{"verbs":["get"],"resources":["*"],"apiGroups":["*"]}])")
            << true << qint64(2) << QStringList({"*", "get"}) << QStringList({"*"}) << true << false;
        QTest::newRow("cluster admin") << QByteArray(R"([{"verbs":["*"],"resources":["*"],"apiGroups":["*"]}])") << true
                                       << qint64(1) << QStringList({"*"}) << QStringList({"*"}) << true << true;
        // Sensitivity comes from the resource and not from the verb: "create" leaves the
        // escalation list empty while "pods/exec" sets the flag.
        QTest::newRow("exec is sensitive") << QByteArray(R"([{"verbs":["create"],"resources":["pods/exec"]}])") << false
                                           << qint64(1) << QStringList({"create"}) << QStringList() << true << false;
        // Matching is case-sensitive: "Bind" is listed as a verb but not as an escalation verb,
        // and "Secrets" does not count as sensitive. Upper case sorts before lower case, so "Bind"
        // precedes "bind". The first rule has no resources and adds nothing to the count of 1.
        QTest::newRow("escalation verbs exact and sorted")
            << QByteArray(R"([{"verbs":["watch","bind"]},{"verbs":["escalate","Bind"],"resources":["Secrets"]}])")
            << false << qint64(1) << QStringList({"Bind", "bind", "escalate", "watch"})
            << QStringList({"bind", "escalate"}) << false << false;
    }

    // Runs one rule set through both role kinds. The escalation verbs are compared on both, the
    // cluster-admin verdict only on ClusterRole, and the other values only on Role.
    void roleRules()
    {
        QFETCH(QByteArray, rules);
        QFETCH(bool, wildcard);
        QFETCH(qint64, resources);
        QFETCH(QStringList, verbs);
        QFETCH(QStringList, escalation);
        QFETCH(bool, sensitive);
        QFETCH(bool, clusterAdmin);
        const auto role = read<Role>(R"({"rules":)" + rules + "}");
        const auto clusterRole = read<ClusterRole>(R"({"rules":)" + rules + "}");
        QCOMPARE(role.hasWildcard(), wildcard);
        QCOMPARE(role.distinctResourceCount(), resources);
        QCOMPARE(role.allVerbs(), verbs);
        QCOMPARE(role.dangerousVerbs(), escalation);
        QCOMPARE(role.touchesSensitiveResources(), sensitive);
        QCOMPARE(clusterRole.dangerousVerbs(), escalation);
        QCOMPARE(clusterRole.grantsAllVerbsOnAllResources(), clusterAdmin);
    }

    // Five subjects go in and three come out, with no marker for the two left off. A missing kind
    // or name prints as "?", while one that is present but empty stays empty, so the third subject
    // becomes a lone "/".
    void subjectsSummary()
    {
        QCOMPARE(read<RoleBinding>(R"({"subjects":[{"kind":"User","name":"a"},{},{"kind":"","name":""},
            {"kind":"Group","name":"d"},{"kind":"User","name":"e"}]})")
                     .subjectsSummary(),
                 "User/a, ?/?, /");
        // QString treats a null and an empty string as equal, so this accepts either one.
        QCOMPARE(read<RoleBinding>("{}").subjectsSummary(), QString());
    }

    // The dash is the expected text wherever a summary has nothing to show. The accented row uses
    // ordinary literals because raw strings would not process the \x byte escapes. Its two
    // spellings stay apart, unlike role resources, and plain "e" (U+0065) sorts before "é"
    // (U+00E9), which fixes the expected order.
    void webhookSummaries_data()
    {
        QTest::addColumn<QByteArray>("webhooks");
        QTest::addColumn<bool>("failOpen");
        QTest::addColumn<QString>("policies");
        QTest::addColumn<QString>("sideEffects");
        QTest::addColumn<QString>("backend");

        // Qt Test turns a streamed string literal into a QString, so the literals fit the QString
        // columns without a cast.
        QTest::newRow("none") << QByteArray("null") << false << "—"
                              << "—"
                              << "—";
        // One "Ignore" is enough to make the configuration fail open, whatever the other webhooks
        // say. The policies are sorted, so "Fail" comes first although it is read last, and the
        // repeated "None" appears once.
        QTest::newRow("policies distinct, absent adds nothing") << QByteArray(
            R"([{"failurePolicy":"Ignore","sideEffects":"None"},{},{"failurePolicy":"Fail","sideEffects":"None"}])")
                                                                << true << "Fail, Ignore"
                                                                << "None"
                                                                << "—";
        // Kubernetes itself defaults a missing failurePolicy to Fail, which agrees with failOpen
        // being false. The summary still shows a dash, as it lists only stated values. The path
        // brings its own slash: "kube-system/webhook" plus "/validate".
        QTest::newRow("absent policy fails closed") << QByteArray(
            R"([{"clientConfig":{"service":{"namespace":"kube-system","name":"webhook","path":"/validate"}}}])")
                                                    << false << "—"
                                                    << "—"
                                                    << "kube-system/webhook/validate";
        // The port is not part of the backend text.
        QTest::newRow("service without path")
            << QByteArray(R"([{"clientConfig":{"service":{"namespace":"n","name":"s","port":8443}}}])") << false << "—"
            << "—"
            << "n/s";
        // The second webhook has a complete service, yet the text comes from the first one. The
        // url is shown as written, with no scheme needed.
        QTest::newRow("first webhook only") << QByteArray(
            R"([{"clientConfig":{"url":"hook.example/admit"}},{"clientConfig":{"service":{"namespace":"n","name":"s"}}}])")
                                            << false << "—"
                                            << "—"
                                            << "hook.example/admit";
        QTest::newRow("a full service wins over the url")
            << QByteArray(R"([{"clientConfig":{"url":"hook.example/u","service":{"namespace":"n","name":"s"}}}])")
            << false << "—"
            << "—"
            << "n/s";
        // A service needs both namespace and name to be used. With only a name it is passed over,
        // and the url takes its place.
        QTest::newRow("service without namespace falls to the url")
            << QByteArray(R"([{"clientConfig":{"service":{"name":"s"},"url":"hook.example/u"}}])") << false << "—"
            << "—"
            << "hook.example/u";
        // Texts are compared exactly: "é" composed and "e" with a combining acute stay two values.
        QTest::newRow("texts compared exactly")
            << QByteArray("[{\"sideEffects\":\"Caf\xc3\xa9\"},{\"sideEffects\":\"Cafe\xcc\x81\"},"
                          "{\"sideEffects\":\"None\"}]")
            << false << "—" << QString::fromUtf8("Cafe\xcc\x81, Caf\xc3\xa9, None") << "—";
        // The service lacks a namespace and the url is empty. An empty url counts as no url, so
        // the result is the dash and not an empty text.
        QTest::newRow("neither") << QByteArray(R"([{"clientConfig":{"service":{"name":"s"},"url":""}}])") << false
                                 << "—"
                                 << "—"
                                 << "—";
    }

    void webhookSummaries()
    {
        QFETCH(QByteArray, webhooks);
        QFETCH(bool, failOpen);
        QFETCH(QString, policies);
        QFETCH(QString, sideEffects);
        QFETCH(QString, backend);
        const auto config = read<ValidatingWebhookConfiguration>(R"({"webhooks":)" + webhooks + "}");
        // The field is optional, whereas the summary functions take a plain list, so an absent
        // field is handed to them as an empty list.
        const auto list = config.webhooks.value_or(QList<AdmissionWebhook>());
        QCOMPARE(config.hasFailOpenPolicy(), failOpen);
        QCOMPARE(failurePolicySummary(list), policies);
        QCOMPARE(sideEffectsSummary(list), sideEffects);
        QCOMPARE(backendSummary(list), backend);
    }

    void storageClassesAndLeases()
    {
        // Either annotation can mark the class as default: the beta key says "true" and wins
        // although the other key says "false".
        QVERIFY(read<StorageClass>(R"({"metadata":{"annotations":{"storageclass.kubernetes.io/is-default-class":"false",
            "storageclass.beta.kubernetes.io/is-default-class":"true"}}})")
                    .isDefault());
        // The annotation value is matched exactly, so "True" with a capital does not count.
        QVERIFY(!read<StorageClass>(
                     R"({"metadata":{"annotations":{"storageclass.kubernetes.io/is-default-class":"True"}}})")
                     .isDefault());
        QVERIFY(!read<StorageClass>("{}").isDefault());
        QCOMPARE(read<Lease>(R"({"spec":{"leaseDurationSeconds":40}})").durationText(), "40s");
        // A duration of zero is shown like a missing one, as the dash and not as "0s".
        QCOMPARE(read<Lease>(R"({"spec":{"leaseDurationSeconds":0}})").durationText(), "—");
        QCOMPARE(read<Lease>("{}").durationText(), "—");
    }

    void nodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<qint64>("gpus");

        // Without a status the node is not ready and has no GPUs; nothing here is treated as an
        // error.
        QTest::newRow("metadata only") << QByteArray(R"({"metadata":{"name":"n"}})") << false << QStringList()
                                       << qint64(0);
        // The conditions are searched by type, so the Ready entry is found even when it is not the
        // first in the list.
        QTest::newRow("ready after another condition") << QByteArray(
            R"({"status":{"conditions":[{"type":"MemoryPressure","status":"True"},{"type":"Ready","status":"True"}]}})")
                                                       << true << QStringList() << qint64(0);
        // The search stops at the first Ready entry. Its "Unknown" is not "True", and the later
        // "True" does not override it.
        QTest::newRow("first Ready decides") << QByteArray(
            R"({"status":{"conditions":[{"type":"Ready","status":"Unknown"},{"type":"Ready","status":"True"}]}})")
                                             << false << QStringList() << qint64(0);
        QTest::newRow("lower-case type") << QByteArray(
            R"({"status":{"conditions":[{"type":"ready","status":"True"}]}})")
                                         << false << QStringList() << qint64(0);
        // A role is whatever follows "node-role.kubernetes.io/" in a label key; the label's value
        // plays no part, being empty here. The bare prefix leaves an empty role, which sorts
        // first, and "kubernetes.io/os" is ignored.
        QTest::newRow("roles sorted, bare prefix kept") << QByteArray(
            R"({"metadata":{"labels":{"node-role.kubernetes.io/worker":"","node-role.kubernetes.io/control-plane":"",
                "node-role.kubernetes.io/":"","kubernetes.io/os":"linux"}}})")
                                                        << false << QStringList({"", "control-plane", "worker"})
                                                        << qint64(0);
        QTest::newRow("gpus") << QByteArray(R"({"status":{"capacity":{"nvidia.com/gpu":"4"}}})") << false
                              << QStringList() << qint64(4);
        QTest::newRow("gpus with plus") << QByteArray(R"({"status":{"capacity":{"nvidia.com/gpu":"+2"}}})") << false
                                        << QStringList() << qint64(2);
        // "1k" is a valid Kubernetes quantity, but the count takes plain whole numbers only. Other
        // text gives 0, not the leading 1.
        QTest::newRow("gpus with a suffix")
            << QByteArray(R"({"status":{"capacity":{"nvidia.com/gpu":"1k"}}})") << false << QStringList() << qint64(0);
        // The JSON parser turns \n into a real line break. QString::toLongLong ignores surrounding
        // whitespace and would give 4 by itself, so the expected 0 calls for a stricter check of
        // the text.
        QTest::newRow("gpus with a line break")
            << QByteArray(R"({"status":{"capacity":{"nvidia.com/gpu":"4\n"}}})") << false << QStringList() << qint64(0);
        QTest::newRow("gpus with a fraction")
            << QByteArray(R"({"status":{"capacity":{"nvidia.com/gpu":"2.0"}}})") << false << QStringList() << qint64(0);
        // Only capacity is read. The allocatable figure is no fallback, even when capacity is
        // empty.
        QTest::newRow("gpus only allocatable")
            << QByteArray(R"({"status":{"capacity":{},"allocatable":{"nvidia.com/gpu":"1"}}})") << false
            << QStringList() << qint64(0);
    }

    void nodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ready);
        QFETCH(QStringList, roles);
        QFETCH(qint64, gpus);
        const auto node = read<Node>(json);
        QCOMPARE(node.readyState(), ready);
        QCOMPARE(node.roles(), roles);
        QCOMPARE(node.gpuCount(), gpus);
    }

    // A node without a name keeps its place, as the empty text.
    void nodeNamesKeepNamelessNodes()
    {
        // The two nameless nodes cover both ways of having no name: no metadata at all, and
        // metadata without a name.
        const QList<Node> nodes{read<Node>(R"({"metadata":{"name":"a"}})"), read<Node>("{}"),
                                read<Node>(R"({"metadata":{}})"), read<Node>(R"({"metadata":{"name":"b"}})")};
        // The extra parentheses are required: the preprocessor does not group by braces, so the
        // commas in the list would otherwise split the macro's arguments.
        QCOMPARE(nodeNames(nodes), (QStringList{"a", "", "", "b"}));
    }

    void services_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("exposed");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("selector");

        // No type is given here, so the exposure follows from the load-balancer address alone.
        QTest::newRow("load balancer status without spec")
            << QByteArray(R"({"status":{"loadBalancer":{"ingress":[{"ip":"1.2.3.4"}]}}})") << "1.2.3.4" << true
            << QString() << QString();
        // The first entry has no ip, so its hostname is used before the ip of the second entry is
        // considered. The selector pairs are ordered by key, which puts "app" before "tier".
        QTest::newRow("hostname of the first entry, selector by key")
            << QByteArray(R"({"spec":{"selector":{"tier":"fe","app":"web"}},
                "status":{"loadBalancer":{"ingress":[{"hostname":"lb.example"},{"ip":"1.2.3.4"}]}}})")
            << "lb.example" << true << QString() << "app=web, tier=fe";
        QTest::newRow("cluster ip only") << QByteArray(R"({"spec":{"type":"ClusterIP","clusterIP":"10.0.0.1"}})")
                                         << QString() << false << QString() << QString();
        // An entry in externalIPs takes precedence over the load-balancer status, and it makes
        // even a ClusterIP service count as exposed.
        QTest::newRow("external ip first") << QByteArray(
            R"({"spec":{"type":"ClusterIP","externalIPs":["5.6.7.8"]},"status":{"loadBalancer":{"ingress":[{"ip":"1.2.3.4"}]}}})")
                                           << "5.6.7.8" << true << QString() << QString();
        // The type alone makes this service exposed. Its externalName is not reported as an
        // address, so exposed with an empty address is a valid combination.
        QTest::newRow("external name without address")
            << QByteArray(R"({"spec":{"type":"ExternalName","externalName":"db.example"}})") << QString() << true
            << QString() << QString();
        // The first entry is empty and the second is not consulted, so there is neither an address
        // nor exposure.
        QTest::newRow("only the first load-balancer entry")
            << QByteArray(R"({"status":{"loadBalancer":{"ingress":[{},{"ip":"1.2.3.4"}]}}})") << QString() << false
            << QString() << QString();
        // Three ports are written out and the fourth becomes "+1". A missing protocol reads as TCP
        // and a missing port number as "?". The node port follows the port after a colon: 80 and
        // 30080 give "80:30080/TCP".
        QTest::newRow("node ports of a NodePort service")
            << QByteArray(R"({"spec":{"type":"NodePort","ports":[{"port":80,"nodePort":30080},{"protocol":"UDP"},
                {"port":1},{"port":2}]}})")
            << QString() << true << "80:30080/TCP, ?/UDP, 1/TCP +1" << QString();
        // Without a type the nodePort 30080 is left out of the text. Exactly three ports fit, so
        // no "+" marker follows.
        QTest::newRow("no type: node ports hidden")
            << QByteArray(R"({"spec":{"ports":[{"port":80,"nodePort":30080},{"port":81},{"port":82}]}})") << QString()
            << false << "80/TCP, 81/TCP, 82/TCP" << QString();
    }

    void services()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, address);
        QFETCH(bool, exposed);
        QFETCH(QString, ports);
        const auto service = read<Service>(json);
        QCOMPARE(service.externalAddress(), address);
        QCOMPARE(service.isExternallyExposed(), exposed);
        QCOMPARE(service.portsText(), ports);
        QFETCH(QString, selector);
        QCOMPARE(service.selectorText(), selector);
    }

    void ingresses()
    {
        // One document covers several accessors: the three rules hold 2, 3 and no paths, the TLS
        // entries overlap in "a", and one of them has only a secret name.
        const auto ingress = read<Ingress>(R"({"spec":{
            "rules":[{"host":"a","http":{"paths":[{},{}]}},{"http":{"paths":[{},{},{}]}},{"host":"a"}],
            "tls":[{"hosts":["b","a"]},{"hosts":["a","c"]},{"secretName":"s"}]},
            "status":{"loadBalancer":{"ingress":[{"ip":"x","hostname":"ignored"},{"hostname":"h"},{}]}}})");
        // Rule hosts keep their order and repeats, and the rule without a host is skipped. The TLS
        // hosts below are instead merged, made distinct and sorted.
        QCOMPARE(ingress.hosts(), QStringList({"a", "a"}));
        QCOMPARE(ingress.tlsHosts(), QStringList({"a", "b", "c"}));
        QCOMPARE(ingress.pathCount(), 5);
        // Within one entry the ip wins over the hostname, and the entry that has neither leaves no
        // gap in the text.
        QCOMPARE(ingress.addressesText(), "x, h");
        QCOMPARE(read<IngressClass>(R"({"spec":{"parameters":{"apiGroup":"g","kind":"K","name":"n","scope":"s"}}})")
                     .parametersText(),
                 "g/K/n");
        // An empty apiGroup is dropped together with its slash, so the text does not start with
        // "/". The scope in the case above is left out as well.
        QCOMPARE(
            read<IngressClass>(R"({"spec":{"parameters":{"apiGroup":"","kind":"K","name":"n"}}})").parametersText(),
            "K/n");
        QCOMPARE(read<IngressClass>(R"({"spec":{}})").parametersText(), QString());
    }

    void endpoints()
    {
        const auto endpoints = read<Endpoints>(R"({"subsets":[
            {"addresses":[{"ip":"10.0.0.1"},{"hostname":"h"},{"ip":"10.0.0.2"}],"notReadyAddresses":[{"ip":"10.0.0.9"}],
             "ports":[{"port":443},{"port":80},{"port":443},{"name":"no-number"}]},
            {"addresses":[{"ip":"10.0.0.3"},{"ip":"10.0.0.1"}],"ports":[{"port":8080}]}]})");
        QCOMPARE(endpoints.addressList(), QStringList({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"}));
        QCOMPARE(endpoints.notReadyAddressList(), QStringList({"10.0.0.9"}));
        // The list above has four addresses: three are shown and the last is counted as "+1".
        QCOMPARE(endpoints.addressSummary(), "10.0.0.1, 10.0.0.2, 10.0.0.3 +1");
        // Ports from all subsets are merged, made distinct and ordered as numbers; ordered as
        // text, "443" would come before "80". The port without a number is skipped.
        QCOMPARE(endpoints.portSummary(), "80, 443, 8080");
        QCOMPARE(read<Endpoints>("{}").addressSummary(), QString());
        // Three addresses spread over two subsets just fit, so the limit applies to the whole list
        // and no marker is added.
        QCOMPARE(read<Endpoints>(R"({"subsets":[{"addresses":[{"ip":"a"},{"ip":"b"}]},{"addresses":[{"ip":"c"}]}]})")
                     .addressSummary(),
                 "a, b, c");

        const auto slice = read<EndpointSlice>(R"({"endpoints":[{"conditions":{"ready":true}},
            {"conditions":{"serving":true}},{"conditions":{"ready":false}},{"hints":{"forZones":[]}}],
            "ports":[{"port":6},{"port":5},{"port":4},{"port":3},{"port":2},{"port":1}]})");
        // Only ready=true counts: an endpoint without conditions or without the ready condition
        // is not shown as ready.
        QCOMPARE(slice.readyEndpointCount(), 1);
        // The last endpoint does have hints, but an empty forZones list does not count as a hint.
        QVERIFY(!slice.hasTopologyHints());
        // A slice shows four ports before it cuts, against three addresses for Endpoints: six
        // sorted ports give "1, 2, 3, 4" and "+2".
        QCOMPARE(slice.portSummary(), "1, 2, 3, 4 +2");
        // One endpoint with a zone is enough, and it need not be the first.
        QVERIFY(read<EndpointSlice>(R"({"endpoints":[{},{"hints":{"forZones":[{"name":"a"}]}}]})").hasTopologyHints());
    }

    void networkPolicies_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("denyAll");
        QTest::addColumn<QStringList>("types");
        // A missing spec gives the same results as the empty selector in the next row, with
        // Ingress as the type when none is listed.
        QTest::newRow("no spec") << QByteArray("{}") << "<all pods>" << true << QStringList{"Ingress"};
        QTest::newRow("empty selector, no rules")
            << QByteArray(R"({"spec":{"podSelector":{}}})") << "<all pods>" << true << QStringList{"Ingress"};
        QTest::newRow("empty rule lists")
            << QByteArray(R"({"spec":{"podSelector":{},"ingress":[],"egress":[]}})") << "<all pods>" << true
            << QStringList{"Ingress"};
        // An empty rule object still counts as a rule, and in Kubernetes it matches all traffic.
        // It must not be confused with the empty list in the row above.
        QTest::newRow("one rule admitting everything")
            << QByteArray(R"({"spec":{"podSelector":{},"ingress":[{}]}})") << "<all pods>" << false
            << QStringList{"Ingress"};
        // There are no rules here, yet the verdict is false, because a selector with expressions
        // no longer counts as empty.
        QTest::newRow("expressions only")
            << QByteArray(R"({"spec":{"podSelector":{"matchExpressions":[{"key":"a","operator":"Exists"}]}}})")
            << "<all pods>" << false << QStringList{"Ingress"};
        QTest::newRow("labels sorted") << QByteArray(
            R"({"spec":{"podSelector":{"matchLabels":{"tier":"db","app":"x"}}}})")
                                       << "app=x, tier=db" << false << QStringList{"Ingress"};
        // The verdict reads the rule lists only: the listed kinds neither add to it nor take from it.
        QTest::newRow("egress rules without types")
            << QByteArray(R"({"spec":{"podSelector":{},"egress":[{}]}})") << "<all pods>" << false
            << QStringList{"Ingress"};
        QTest::newRow("egress only, no rules")
            << QByteArray(R"({"spec":{"podSelector":{},"policyTypes":["Egress"]}})") << "<all pods>" << true
            << QStringList{"Egress"};
        QTest::newRow("egress only, an ingress rule")
            << QByteArray(R"({"spec":{"podSelector":{},"policyTypes":["Egress"],"ingress":[{}]}})") << "<all pods>"
            << false << QStringList{"Egress"};
        QTest::newRow("ingress only, an egress rule")
            << QByteArray(R"({"spec":{"podSelector":{},"policyTypes":["Ingress"],"egress":[{}]}})") << "<all pods>"
            << false << QStringList{"Ingress"};
        // The listed types keep their order; sorting them would put Egress first.
        QTest::newRow("both kinds, an egress rule")
            << QByteArray(R"({"spec":{"podSelector":{},"policyTypes":["Ingress","Egress"],"egress":[{}]}})")
            << "<all pods>" << false << QStringList{"Ingress", "Egress"};
        // An empty policyTypes list is treated like an absent one and falls back to Ingress.
        QTest::newRow("empty types list")
            << QByteArray(R"({"spec":{"podSelector":{"matchLabels":{"a":"b"}},"policyTypes":[]}})") << "a=b" << false
            << QStringList{"Ingress"};
    }

    // In these rows denyAll is true only when the selector has neither labels nor expressions and
    // both rule lists are empty or absent.
    void networkPolicies()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, selector);
        QFETCH(bool, denyAll);
        QFETCH(QStringList, types);
        const auto policy = read<NetworkPolicy>(json);
        QCOMPARE(policy.podSelectorText(), selector);
        QCOMPARE(policy.isEmptyRuleSet(), denyAll);
        QCOMPARE(policy.effectivePolicyTypes(), types);
    }
    void clusterSummary()
    {
        // A default-constructed summary has to start with defined values, with lastUpdated unset
        // instead of holding some date.
        const ClusterSummary empty;
        QCOMPARE(empty.nodeCount, 0);
        QCOMPARE(empty.serverVersion, QString());
        QVERIFY(!empty.lastUpdated);

        // Both nodes state a GPU capacity, but "two" is not a number and yields 0. Hence one GPU
        // node and a total of 2, and one ready node out of two.
        const QList<Node> nodes{
            read<Node>(
                R"({"status":{"conditions":[{"type":"Ready","status":"True"}],"capacity":{"nvidia.com/gpu":"2"}}})"),
            read<Node>(
                R"({"status":{"conditions":[{"type":"Ready","status":"False"}],"capacity":{"nvidia.com/gpu":"two"}}})")};
        // The third pod is Running and also waits in CrashLoopBackOff, so it counts in both
        // runningPods and crashLoopPods. The last pod has no phase and adds only to podCount,
        // which is why the total of 4 exceeds the 2 running and 1 pending.
        const QList<Pod> pods{
            read<Pod>(R"({"status":{"phase":"Running"}})"), read<Pod>(R"({"status":{"phase":"Pending"}})"),
            read<Pod>(
                R"({"status":{"phase":"Running","containerStatuses":[{"state":{"waiting":{"reason":"CrashLoopBackOff"}}}]}})"),
            read<Pod>("{}")};
        // The time is fixed and handed in, so the comparison of lastUpdated does not depend on the
        // clock.
        const QDateTime now(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
        // The four counts are passed by position, so their order matters. They differ from one
        // another, which lets the check on pvcCount show that the last one, 6, landed there.
        const auto summary = ClusterSummary::summarize(nodes, pods, 3, 4, 5, 6, "v1.29.1", now);
        QCOMPARE(summary.nodeCount, 2);
        QCOMPARE(summary.readyNodes, 1);
        QCOMPARE(summary.gpuNodeCount, 1);
        QCOMPARE(summary.totalGPUs, 2);
        QCOMPARE(summary.podCount, 4);
        QCOMPARE(summary.runningPods, 2);
        QCOMPARE(summary.pendingPods, 1);
        QCOMPARE(summary.failedPods, 0);
        QCOMPARE(summary.crashLoopPods, 1);
        QCOMPARE(summary.pvcCount, 6);
        QCOMPARE(summary.serverVersion, "v1.29.1");
        QCOMPARE(summary.lastUpdated, now);
    }
};

// Because the Q_OBJECT class is defined in a source file, the generated moc code has to be
// included after it. Without that the meta-object, through which Qt Test finds the slots by name,
// would be undefined.
OBRE_TEST(KubernetesClusterKindsTest)
#include "KubernetesClusterKindsTest.moc"
