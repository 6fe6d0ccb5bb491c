/*
 * Feeds small JSON policies, roles and bindings to the functions that explain them, and compares
 * the wording or verdict with literals. Peers and ports of a network policy become one line of
 * text, the rules of a role become a risk hint and a list of sensitive grants, and the subjects or
 * role reference of a binding decide whom it reaches. Much of the table data is about the
 * difference between an absent value, an empty one and a wildcard, because each leads to another
 * answer.
 */
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/NetworkPolicyTexts.h"
#include "kubernetes/models/PolicyRule.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/RoleBinding.h"

#include <QTest>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

// What the network policy and access inspectors conclude: a policy's peers in words, the
// risk of a role's rules, and the bindings that reach an account or a role.
class NetworkAndAccessVerdictsTest : public QObject {
    Q_OBJECT

private slots:
    // Parts of one peer are joined by a comma and a blank, separate peers by a bar. The rows
    // mostly differ in what is left out of a peer.
    void peerTexts_data()
    {
        QTest::addColumn<QByteArray>("peers");
        QTest::addColumn<QString>("text");
        QTest::newRow("no peers") << QByteArray("[]") << QStringLiteral("<any>");
        // The exceptions are joined by commas without blanks, which sets them apart from the next
        // part of the same peer.
        QTest::newRow("block with exceptions and a namespace")
            << QByteArray(R"([{"ipBlock":{"cidr":"10.0.0.0/8","except":["10.1.0.0/16","10.2.0.0/16"]},)"
                          R"("namespaceSelector":{"matchLabels":{"team":"a"}}}])")
            << QStringLiteral("cidr=10.0.0.0/8 except 10.1.0.0/16,10.2.0.0/16, ns=team=a");
        // A selector that is present but has no conditions matches everything and is spelled out
        // as such. A selector that is absent adds nothing to the text.
        QTest::newRow("empty namespace selector") << QByteArray(R"([{"namespaceSelector":{}}])")
                                                  << QStringLiteral("all namespaces");
        QTest::newRow("empty pod selector") << QByteArray(R"([{"podSelector":{}}])") << QStringLiteral("all pods");
        // Labels are sorted by key, so tier and app swap places compared with the JSON.
        QTest::newRow("labelled pods in every namespace")
            << QByteArray(R"([{"podSelector":{"matchLabels":{"tier":"fe","app":"web"}},"namespaceSelector":{}}])")
            << QStringLiteral("pods=app=web,tier=fe, all namespaces");
        // There are no matchLabels here, but the selector still has a condition. Showing it as
        // "all pods" would claim far more than the policy allows.
        QTest::newRow("expressions are shown, not read as everything")
            << QByteArray(R"([{"podSelector":{"matchExpressions":[{"key":"env","operator":"In",)"
                          R"("values":["a","b"]}]}}])")
            << QStringLiteral("pods=env In (a,b)");
        QTest::newRow("two peers") << QByteArray(R"([{"podSelector":{"matchLabels":{"a":"1"}}},{"ipBlock":{"cidr":"::/0"}}])")
                                   << QStringLiteral("pods=a=1 | cidr=::/0");
        // A peer without any part is not the same as an empty list of peers, which reads <any>.
        QTest::newRow("a peer with nothing") << QByteArray("[{}]") << QStringLiteral("<empty peer>");
    }
    void peerTexts()
    {
        QFETCH(QByteArray, peers);
        QFETCH(QString, text);
        const auto policy = read<NetworkPolicy>(R"({"spec":{"ingress":[{"from":)" + peers + "}]}}");
        // The optionals can be dereferenced unchecked because the JSON above always supplies a
        // spec with one ingress rule.
        QCOMPARE(peersText(policy.spec->ingress->first().from), text);
    }

    // Covers four kinds of port in one list: a named port, a range, a number that is not whole and
    // an entry without a port. The last two show a question mark, and TCP stands in where no
    // protocol is given. An absent list gives an empty text.
    void portTexts()
    {
        const auto policy = read<NetworkPolicy>(
            R"({"spec":{"ingress":[{"ports":[{"port":"dns","protocol":"UDP"},{"port":8000,"endPort":9000},)"
            R"({"port":1.5},{}]}]}})");
        QCOMPARE(portsText(policy.spec->ingress->first().ports), QStringLiteral("dns/UDP, 8000-9000/TCP, ?/TCP, ?/TCP"));
        QCOMPARE(portsText(std::nullopt), QString());
    }

    // The hint the roles tables and the role inspectors show, and what makes rules sensitive.
    void ruleRisk_data()
    {
        // The same rules are judged twice, once as a namespaced role and once as a cluster role.
        // An empty text means that no hint is shown.
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QString>("asRole");
        QTest::addColumn<QString>("asClusterRole");
        QTest::addColumn<QStringList>("sensitive");
        QTest::newRow("read pods") << QByteArray(R"([{"verbs":["get"],"apiGroups":[""],"resources":["pods"]}])")
                                   << QString() << QString() << QStringList();
        QTest::newRow("create pods") << QByteArray(R"([{"verbs":["create"],"resources":["pods"]}])") << QString()
                                     << QString() << QStringList();
        // Both resources are subresources, but the expected list names pods/exec alone.
        QTest::newRow("exec") << QByteArray(R"([{"verbs":["create"],"resources":["pods/exec","nodes/proxy"]}])")
                              << "sensitive" << "sensitive" << QStringList{"pods/exec"};
        // The second spelling, Secrets, adds no further entry. The resource names follow in the
        // order written, not sorted.
        QTest::newRow("named secrets") << QByteArray(R"([{"verbs":["get"],"resources":["secrets","Secrets"],)"
                                                     R"("resourceNames":["tls","db"]}])")
                                       << "sensitive" << "sensitive" << QStringList{"secrets (names: tls, db)"};
        QTest::newRow("bind on roles") << QByteArray(R"([{"verbs":["bind"],"resources":["roles"]}])") << "dangerous"
                                       << "dangerous" << QStringList{"roles"};
        // Full wildcards amount to cluster-admin only for a cluster role; as a namespaced role the
        // same rule stops at dangerous.
        QTest::newRow("everything") << QByteArray(R"([{"verbs":["*"],"apiGroups":["*"],"resources":["*"]}])")
                                    << "dangerous" << "cluster-admin" << QStringList{"*"};
        // A star among the URLs is not a resource wildcard, so it neither raises the risk nor
        // counts as a sensitive grant.
        QTest::newRow("URLs only") << QByteArray(R"([{"verbs":["get"],"nonResourceURLs":["/metrics","*"]}])")
                                   << QString() << QString() << QStringList();
    }
    void ruleRisk()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QString, asRole);
        QFETCH(QString, asClusterRole);
        QFETCH(QStringList, sensitive);
        const auto role = read<Role>("{\"rules\":" + rules + "}");
        QCOMPARE(accessRiskText(accessRisk(role.rules, false)), asRole);
        // The flag tells accessRisk to judge the rules as those of a cluster role; the rules
        // themselves are the same object as in the line before.
        QCOMPARE(accessRiskText(accessRisk(role.rules, true)), asClusterRole);
        QCOMPARE(policyRules::sensitiveGrants(role.rules), sensitive);
        // The yes-or-no answer must agree with the list: it holds exactly when there is at least
        // one sensitive grant.
        QCOMPARE(role.touchesSensitiveResources(), !sensitive.isEmpty());
    }

    void ruleScopeTexts()
    {
        // The core group as the API writes it (one empty text) is shown as written; only a
        // rule naming no group at all reads "core".
        const auto role = read<Role>(R"({"rules":[{"apiGroups":[""],"resources":["pods","pods/log"]},{},)"
                                     R"({"apiGroups":["apps","batch"]},{"apiGroups":[]}],"metadata":{}})");
        const QList<PolicyRule> &rules = *role.rules;
        // Joining a list that holds one empty text gives an empty text. The rule that is {} and
        // the one with an empty apiGroups list read "core" instead.
        QCOMPARE(policyRules::groupsText(rules[0]), QString());
        QCOMPARE(policyRules::resourcesText(rules[0]), QStringLiteral("pods, pods/log"));
        QCOMPARE(policyRules::groupsText(rules[1]), QStringLiteral("core"));
        QCOMPARE(policyRules::resourcesText(rules[1]), QStringLiteral("\u2014"));
        QCOMPARE(policyRules::groupsText(rules[2]), QStringLiteral("apps, batch"));
        QCOMPARE(policyRules::groupsText(rules[3]), QStringLiteral("core"));
        const auto urls = read<Role>(R"({"rules":[{"nonResourceURLs":["/z","/a"]},{"nonResourceURLs":["/a"]}]})");
        // URLs are gathered over all rules, with duplicates dropped and the rest sorted: /z, /a
        // and /a become /a, /z. The extra parentheses keep the comma in the braces from splitting
        // the macro's arguments.
        QCOMPARE(policyRules::nonResourceURLs(urls.rules), (QStringList{"/a", "/z"}));
    }

    // Which bindings reach the account builder of team-a.
    void accountMatches_data()
    {
        QTest::addColumn<QByteArray>("subjects");
        QTest::addColumn<QString>("bindingNamespace");
        // The verdict travels as an int, so the enum needs no meta-type declaration to serve as a
        // column.
        QTest::addColumn<int>("match");
        const int none = int(AccountMatch::none), direct = int(AccountMatch::direct);
        // A namespace named in the subject decides by itself, so the binding may live elsewhere.
        QTest::newRow("by name") << QByteArray(R"([{"kind":"ServiceAccount","name":"builder","namespace":"team-a"}])")
                                 << "team-b" << direct;
        // Without a namespace of its own, the subject takes that of the binding: builder matches
        // from team-a but not from team-b. An empty namespace is treated as absent.
        QTest::newRow("no namespace, in its namespace")
            << QByteArray(R"([{"kind":"ServiceAccount","name":"builder"}])") << "team-a" << direct;
        QTest::newRow("empty namespace, in its namespace")
            << QByteArray(R"([{"kind":"ServiceAccount","name":"builder","namespace":""}])") << "team-a" << direct;
        QTest::newRow("no namespace, elsewhere")
            << QByteArray(R"([{"kind":"ServiceAccount","name":"builder"}])") << "team-b" << none;
        // An empty binding namespace stands for a cluster binding. It offers nothing to fall back
        // on, so the account is not reached.
        QTest::newRow("no namespace, cluster binding")
            << QByteArray(R"([{"kind":"ServiceAccount","name":"builder"}])") << "" << none;
        QTest::newRow("other namespace named")
            << QByteArray(R"([{"kind":"ServiceAccount","name":"builder","namespace":"team-b"}])") << "team-a" << none;
        QTest::newRow("kind in lower case")
            << QByteArray(R"([{"kind":"serviceaccount","name":"builder","namespace":"team-a"}])") << "team-a" << none;
        // Kubernetes knows a service account as the user system:serviceaccount:<namespace>:<name>,
        // so a User subject with that name is a direct match. A user called just builder is
        // somebody else.
        QTest::newRow("as the user it signs in as")
            << QByteArray(R"([{"kind":"User","name":"system:serviceaccount:team-a:builder"}])") << "" << direct;
        QTest::newRow("a user of the same name") << QByteArray(R"([{"kind":"User","name":"builder"}])") << "" << none;
        QTest::newRow("its namespace's accounts")
            << QByteArray(R"([{"kind":"Group","name":"system:serviceaccounts:team-a"}])") << ""
            << int(AccountMatch::namespaceGroup);
        QTest::newRow("another namespace's accounts")
            << QByteArray(R"([{"kind":"Group","name":"system:serviceaccounts:team-b"}])") << "" << none;
        QTest::newRow("every account") << QByteArray(R"([{"kind":"Group","name":"system:serviceaccounts"}])") << ""
                                       << int(AccountMatch::accountsGroup);
        QTest::newRow("everyone signed in") << QByteArray(R"([{"kind":"Group","name":"system:authenticated"}])")
                                            << "team-a" << int(AccountMatch::authenticated);
        // The group comes first, yet the verdict is direct. The search must therefore go through
        // all subjects and keep the closest match instead of stopping at the first.
        QTest::newRow("the closest way wins")
            << QByteArray(R"([{"kind":"Group","name":"system:authenticated"},)"
                          R"({"kind":"ServiceAccount","name":"builder","namespace":"team-a"}])")
            << "" << direct;
    }
    void accountMatches()
    {
        QFETCH(QByteArray, subjects);
        QFETCH(QString, bindingNamespace);
        QFETCH(int, match);
        const auto binding = read<RoleBinding>("{\"subjects\":" + subjects + "}");
        QCOMPARE(int(accountMatch(binding.subjects, bindingNamespace, QStringLiteral("builder"),
                                  QStringLiteral("team-a"))),
                 match);
        // Does not depend on the row: the text names the group in full, with the account's
        // namespace filled in.
        QCOMPARE(accountMatchText(AccountMatch::namespaceGroup, QStringLiteral("team-a")),
                 QStringLiteral("via Group/system:serviceaccounts:team-a"));
    }

    void bindingsOfARole()
    {
        // Asks each time whether the binding grants the role reader of team-a, so the calls below
        // differ in the binding alone.
        auto grants = [](const char *json) {
            return grantsRole(read<RoleBinding>(json), QStringLiteral("team-a"), QStringLiteral("reader"));
        };
        QVERIFY(grants(R"({"metadata":{"namespace":"team-a"},"roleRef":{"kind":"Role","name":"reader"}})"));
        // A reference without a kind counts as a Role, but one that says ClusterRole is another
        // object even under the same name.
        QVERIFY(grants(R"({"metadata":{"namespace":"team-a"},"roleRef":{"name":"reader"}})"));
        QVERIFY(!grants(R"({"metadata":{"namespace":"team-a"},"roleRef":{"kind":"ClusterRole","name":"reader"}})"));
        QVERIFY(!grants(R"({"metadata":{"namespace":"team-b"},"roleRef":{"kind":"Role","name":"reader"}})"));
        // An empty binding shows the fallbacks together: a missing namespace reads as default, a
        // missing kind as Role and a missing name as an empty text, which matches the empty name
        // asked for.
        QVERIFY(grantsRole(read<RoleBinding>("{}"), QStringLiteral("default"), QString()));
    }
};

OBRE_TEST(NetworkAndAccessVerdictsTest)
#include "NetworkAndAccessVerdictsTest.moc"
