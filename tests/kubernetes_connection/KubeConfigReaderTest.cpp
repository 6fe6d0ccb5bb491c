/*
 * Feeds small kubeconfig texts to the reader and checks the fields, errors, paths and snapshots
 * that come out. Two routes are covered: KubeConfig::parse turns text, with an optional base
 * folder, into a typed config or an error, while KubeYAMLParser::load yields a node tree that
 * KubeconfigFiles::minifiedFlattened writes out for one named context. Most fixtures are inline
 * strings, so the tests do not depend on each other's order. The home path test alone changes
 * state of the whole process, the working folder, and puts it back before it checks its result.
 */
#include "KubeconfigTestFiles.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeYAMLParser.h"
#include "kubernetes/connection/KubeconfigFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

#include <pwd.h>
#include <unistd.h>

using namespace obre;
using namespace obre::test;

namespace {

// Entries put "name" both before and after their body, because key order in a YAML mapping carries
// no meaning. The exec entry mixes in items the reader has to pass over or merge: an unquoted 4
// among the arguments, an empty list item, and the variable A twice.
const char *const severalContexts = "apiVersion: v1\n"
                                    "kind: Config\n"
                                    "current-context: prod\n"
                                    "clusters:\n"
                                    "- cluster:\n"
                                    "    server: https://prod.example:6443\n"
                                    "    certificate-authority-data: |\n"
                                    "      QUJD\n"
                                    "      REVG\n"
                                    "  name: prod-cluster\n"
                                    "- name: dev-cluster\n"
                                    "  cluster:\n"
                                    "    server: https://dev.example:6443\n"
                                    "    insecure-skip-tls-verify: true\n"
                                    "contexts:\n"
                                    "- context: {cluster: prod-cluster, user: prod-admin, namespace: payments}\n"
                                    "  name: prod\n"
                                    "- name: dev\n"
                                    "  context:\n"
                                    "    cluster: dev-cluster\n"
                                    "    user: dev-exec\n"
                                    "- name: cert\n"
                                    "  context:\n"
                                    "    cluster: dev-cluster\n"
                                    "    user: cert-user\n"
                                    "users:\n"
                                    "- name: prod-admin\n"
                                    "  user:\n"
                                    "    token: \"0123456789\"\n"
                                    "- name: dev-exec\n"
                                    "  user:\n"
                                    "    exec:\n"
                                    "      apiVersion: client.authentication.k8s.io/v1beta1\n"
                                    "      command: gke-gcloud-auth-plugin\n"
                                    "      args: [\"--verbose\", 4, \"--flag\"]\n"
                                    "      env:\n"
                                    "      - name: A\n"
                                    "        value: \"1\"\n"
                                    "      -\n"
                                    "      - name: A\n"
                                    "        value: \"2\"\n"
                                    "- name: cert-user\n"
                                    "  user:\n"
                                    "    client-certificate-data: Q0VSVA==\n"
                                    "    client-key-data: S0VZ\n";

} // namespace

// The reader against kubeconfigs as kubectl reads them: what the files mean is YAML's meaning.
class KubeConfigReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Each case has to parse successfully, even the one whose text is broken YAML; what differs is
    // how much of the text survives into the config.
    void kubeconfigFixtures()
    {
        // The name is printed when a case fails. The check takes the parsed config and makes its
        // own assertions, so each fixture stays beside what is expected of it.
        struct Case {
            const char *name;
            QByteArray yaml;
            std::function<void(const KubeConfig &)> check;
        };
        const QList<Case> cases{
            {"several contexts: token, exec, client certificate, flow style, literal block", severalContexts,
             [](const KubeConfig &c) {
                 QCOMPARE(c.currentContext, "prod");
                 QCOMPARE(c.contexts.size(), 3);
                 QCOMPARE(c.context("prod")->context.namespace_, "payments");
                 // The dev context writes no namespace, so the reader fills in "default".
                 QCOMPARE(c.context("dev")->context.namespace_, "default");
                 // A literal block loses its indentation but keeps its line ends, so the base64
                 // text arrives with line breaks in it and whoever decodes it has to accept them.
                 QCOMPARE(c.cluster("prod-cluster")->cluster.certificateAuthorityData, "QUJD\nREVG\n");
                 QVERIFY(!c.cluster("prod-cluster")->cluster.insecureSkipTLSVerify);
                 QVERIFY(c.cluster("dev-cluster")->cluster.insecureSkipTLSVerify);
                 QCOMPARE(c.user("prod-admin")->user.token, "0123456789"); // digits, quoted: text
                 const auto exec = c.user("dev-exec")->user.exec;
                 QVERIFY(exec);
                 QCOMPARE(exec->command, "gke-gcloud-auth-plugin");
                 // The unquoted 4 is a YAML number, not text, so it is dropped while the arguments
                 // around it keep their order.
                 QCOMPARE(exec->args, QStringList({"--verbose", "--flag"}));
                 // Of two variables with the same name the later one wins, and the empty item
                 // between them does not end the list.
                 QCOMPARE(exec->env, (QMap<QString, QString>{{"A", "2"}}));
                 QCOMPARE(exec->apiVersion, "client.authentication.k8s.io/v1beta1");
                 // Certificate and key data stay base64 text at this stage; decoding comes later,
                 // when the connection is set up.
                 QCOMPARE(c.user("cert-user")->user.clientCertificateData, "Q0VSVA==");
                 QCOMPARE(c.user("cert-user")->user.clientKeyData, "S0VZ");
             }},
            {"CRLF line ends",
             "clusters:\r\n- name: a\r\n  cluster:\r\n    server: https://a:6443\r\ncontexts:\r\n- name: a\r\n  "
             "context:\r\n    cluster: a\r\n    user: u\r\n",
             [](const KubeConfig &c) {
                 // With CRLF line ends a carriage return left on the value would make this
                 // comparison fail.
                 QCOMPARE(c.cluster("a")->cluster.server, "https://a:6443");
                 QCOMPARE(c.context("a")->context.user, "u");
             }},
            {"a comment after a value",
             "clusters:\n- name: a # the main one\n  cluster:\n    server: https://a:6443   # prod\n",
             [](const KubeConfig &c) { QCOMPARE(c.cluster("a")->cluster.server, "https://a:6443"); }},
            {"numbers and booleans as text only when quoted",
             "clusters:\n- name: \"123\"\n  cluster:\n    server: https://a\n    insecure-skip-tls-verify: \"true\"\n"
             "- name: 456\n  cluster:\n    server: https://b\nusers:\n- name: u\n  user:\n    username: admin\n"
             "    password: 'true'\n",
             [](const KubeConfig &c) {
                 // The second entry's name, 456, is an unquoted number and so no usable name: that
                 // entry is dropped and one cluster is left.
                 QCOMPARE(c.clusters.size(), 1);
                 QCOMPARE(c.clusters[0].name, "123");
                 QVERIFY(!c.clusters[0].cluster.insecureSkipTLSVerify); // text, not a flag
                 // Single quotes make 'true' text just as double quotes do, so it serves as a
                 // password.
                 QCOMPARE(c.user("u")->user.password, "true");
             }},
            {"a bare dash drops only itself",
             "clusters:\n-\n- name: a\n  cluster:\n    server: https://a\n- name: b\n  cluster: {}\n"
             "- name: c\n  cluster:\n    server: https://c\n",
             [](const KubeConfig &c) {
                 // Four items go in and two come out: the bare dash is null, and "b" has an empty
                 // cluster mapping with no server.
                 QCOMPARE(c.clusters.size(), 2);
                 QCOMPARE(c.clusters[0].name, "a");
                 QCOMPARE(c.clusters[1].name, "c");
             }},
            {"flow style throughout",
             "{\"kind\": \"Config\", \"clusters\": [{\"name\": \"j\", \"cluster\": {\"server\": \"https://j\"}}],\n"
             "                 \"users\": [], \"contexts\": [{\"name\": \"j\", \"context\": {\"cluster\": \"j\", "
             "\"user\": \"nobody\"}}]}",
             [](const KubeConfig &c) {
                 // JSON of this shape is also YAML flow style, so the same reader takes it without
                 // a separate path.
                 QCOMPARE(c.cluster("j")->cluster.server, "https://j");
                 QVERIFY(c.users.isEmpty());
                 // The context names a user that the file does not define. Parsing keeps the name
                 // as written and does not check that it leads anywhere.
                 QCOMPARE(c.context("j")->context.user, "nobody");
             }},
            {"a user whose exec lacks a command keeps its token",
             "users:\n- name: u\n  user:\n    token: abc\n    exec:\n      args: [x]\n",
             [](const KubeConfig &c) {
                 // Only the unusable exec part is discarded; the rest of the user entry is kept.
                 QVERIFY(!c.user("u")->user.exec);
                 QCOMPARE(c.user("u")->user.token, "abc");
             }},
            {"not YAML at all", "clusters: [unclosed\n  : :",
             [](const KubeConfig &c) {
                 // Text that cannot be read as YAML gives an empty config with the default
                 // version, not an error. Errors are kept for cases such as a wrong kind or
                 // aliases without end.
                 QCOMPARE(c.apiVersion, "v1");
                 QVERIFY(c.clusters.isEmpty() && c.contexts.isEmpty() && c.users.isEmpty());
             }},
            {"kind in another letter case", "kind: config\ncurrent-context: x\n",
             [](const KubeConfig &c) { QCOMPARE(c.currentContext, "x"); }},
        };
        for (const Case &test : cases) {
            const auto config = KubeConfig::parse(QString::fromUtf8(test.yaml));
            QVERIFY2(config.has_value(), test.name);
            test.check(*config);
            // A failed QCOMPARE inside a check returns from that lambda only, so the loop has to
            // ask whether the test has failed, name the case and stop there.
            if (QTest::currentTestFailed())
                qWarning("case: %s", test.name);
            QVERIFY(!QTest::currentTestFailed());
        }
    }

    // A kind that is present has to be Config in some letter case, and the message quotes the
    // value found. A missing kind is accepted, as the fixtures above without one show.
    void otherKindFails()
    {
        const auto config = KubeConfig::parse("kind: Pod\n");
        QVERIFY(!config);
        QCOMPARE(config.error().description(), "Invalid kubeconfig: kind must be Config (got 'Pod')");
    }

    // Relative paths resolve against the kubeconfig's own folder, as kubectl resolves them.
    void relativePaths()
    {
        // This folder is passed as the second argument of parse and stands for the place the
        // kubeconfig was read from. The certificates and the plugin need not exist, since only the
        // path text is compared.
        const QString dir = makeTestFolder("relative");
        const auto config = KubeConfig::parse(
            "clusters:\n- name: a\n  cluster:\n    server: https://a\n    certificate-authority: certs/ca.crt\n"
            "users:\n- name: u\n  user:\n    client-certificate: ../u.crt\n    client-key: /abs/u.key\n"
            "- name: e\n  user:\n    client-certificate: ~/home.crt\n    exec:\n      command: ./bin/plugin\n"
            "- name: f\n  user:\n    exec:\n      command: aws\n",
            dir);
        QVERIFY(config);
        QCOMPARE(config->cluster("a")->cluster.certificateAuthorityPath, dir + "/certs/ca.crt");
        // The ".." is folded away, not kept in the path: for a folder /t/relative the result is
        // /t/u.crt. absolutePath() of the folder gives its parent, which is the same place.
        QCOMPARE(config->user("u")->user.clientCertificatePath, QFileInfo(dir).absolutePath() + "/u.crt");
        QCOMPARE(config->user("u")->user.clientKeyPath, "/abs/u.key");
        // A path starting with "~" is left as written instead of being joined to the folder;
        // expandHome deals with it later.
        QCOMPARE(config->user("e")->user.clientCertificatePath, "~/home.crt");
        // A command holding a slash is a path and is resolved like the files, with the "./"
        // removed.
        QCOMPARE(config->user("e")->user.exec->command, dir + "/bin/plugin");
        QCOMPARE(config->user("f")->user.exec->command, "aws"); // a bare name is found on PATH
    }

    // Aliases share their node: one inside the node it names never ends, nested ones grow
    // far past their text. Such files are refused with the reason before anything walks them.
    void aliasesThatNeverEndAreRefused()
    {
        // Each level is a list of ten aliases to the level before it, so level n stands for
        // 10^(n+1) scalars: l0 holds 10, l5 already a million and l8 a thousand million, all from
        // a few hundred bytes of text.
        QByteArray laughs = "kind: Config\nl0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
        for (int level = 1; level < 9; ++level) {
            const QByteArray alias = "*l" + QByteArray::number(level - 1);
            laughs += "l" + QByteArray::number(level) + ": &l" + QByteArray::number(level) + " ["
                + QList<QByteArray>(10, alias).join(", ") + "]\n";
        }
        const QString recursive = "Invalid kubeconfig: a YAML alias refers to a node that contains it";
        // The cycles sit in a list, in a mapping value and in a mapping key, so a search that
        // skipped keys would miss the third. The last case has no alias at all: 150 nested lists
        // pass the limit of 100 levels by depth alone.
        const struct {
            const char *name;
            QByteArray yaml;
            QString error;
        } cases[] = {
            {"a list holding itself", "clusters: &c\n- *c\n", recursive},
            {"a user's exec is the user", "users:\n- name: u\n  user: &u\n    exec: *u\n", recursive},
            {"a key holding itself", "? &k [*k]\n: v\n", recursive},
            {"nested aliases", laughs,
             "Invalid kubeconfig: the YAML holds more than 200000 nodes once its aliases "
             "are expanded"},
            {"deep nesting", "clusters: " + QByteArray(150, '[') + QByteArray(150, ']') + "\n",
             "Invalid kubeconfig: the YAML nests deeper than 100 levels"},
        };
        for (const auto &test : cases) {
            const auto config = KubeConfig::parse(QString::fromUtf8(test.yaml));
            QVERIFY2(!config, test.name);
            QCOMPARE(config.error().description(), test.error);
        }

        // An alias that only shares a value is read, and the snapshot writes it out in full.
        const auto shared = KubeConfig::parse("clusters:\n- name: a\n  cluster: &c\n    server: https://a\n"
                                              "- name: b\n  cluster: *c\ncontexts:\n- name: b\n"
                                              "  context: {cluster: b}\n");
        QVERIFY(shared);
        QCOMPARE(shared->cluster("b")->cluster.server, "https://a");
        // Here the context "c" is itself an alias of the one under "b", so the snapshot for "c"
        // has to follow it to find its cluster.
        const auto root =
            KubeYAMLParser::load("clusters:\n- name: b\n  cluster: &c\n    server: https://a\ncontexts:\n- name: b\n"
                                 "  context: &x {cluster: b}\n- name: c\n  context: *x\n");
        QVERIFY(root);
        const auto snapshot = KubeconfigFiles::minifiedFlattened(*root, "c");
        // The server shows that the alias was followed, and the absence of any asterisk shows that
        // its content was written out in place of a reference.
        QVERIFY(snapshot && snapshot->contains("https://a") && !snapshot->contains(u'*'));
    }

    // "~" paths expand as the shell expands them; a path that is still relative, an unknown
    // user, "~+" and "~-" name no file, so nothing is read from the working folder.
    void homePathsNeverReachTheWorkingFolder()
    {
        // getpwuid may return static storage that a later account lookup overwrites, so the name
        // and the folder are copied into strings before expandHome is called.
        const passwd *me = ::getpwuid(::getuid());
        QVERIFY(me);
        const QString user = QString::fromLocal8Bit(me->pw_name);
        const QString userHome = QFile::decodeName(me->pw_dir);
        // homePath() follows the HOME variable while "~name" goes by the account's entry. The two
        // can differ, so the table expects each in its own rows.
        const QString home = QDir::homePath();
        const QList<QPair<QString, std::optional<QString>>> paths{
            {"~", home},
            {"~/a/b", home + "/a/b"},
            {"~" + user, userHome},
            {"~" + user + "/key", userHome + "/key"},
            {"/etc/ca.crt", "/etc/ca.crt"},
            {"~-ca", std::nullopt},
            {"~+/x", std::nullopt},
            {"~-/x", std::nullopt},
            {"~1/x", std::nullopt},
            {"~no-such-user-obre/key", std::nullopt},
            {"certs/ca.crt", std::nullopt},
            {"", std::nullopt},
        };
        // Both sides are optionals, so an empty string in place of "no file" would count as a
        // mismatch.
        for (const auto &[path, expanded] : paths)
            QVERIFY2(KubeconfigFiles::expandHome(path) == expanded, qPrintable(path));

        // Files with these literal names are placed in the folder that becomes the working folder.
        // Code that opened "~-ca" as a plain relative path would therefore find it, and its
        // content would show up in the snapshot.
        const QString folder = makeTestFolder("working");
        writeFile(folder + "/~-ca", "WORKING-FOLDER-CA");
        QVERIFY(QDir(folder).mkpath("~no-such-user-obre"));
        writeFile(folder + "/~no-such-user-obre/key", "WORKING-FOLDER-KEY");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const auto root = KubeYAMLParser::load(
            "clusters:\n- name: c\n  cluster:\n    server: https://c\n    certificate-authority: ~-ca\n"
            "contexts:\n- name: x\n  context: {cluster: c, user: u}\nusers:\n- name: u\n  user:\n"
            "    client-certificate: ~no-such-user-obre/key\n    client-key: certs/key\n");
        const auto snapshot = KubeconfigFiles::minifiedFlattened(*root, "x");
        // The old folder is restored before the checks, because a failing QVERIFY returns at once
        // and would leave later tests running in the wrong place.
        QDir::setCurrent(before);
        QVERIFY(snapshot);
        // File contents would be embedded under keys ending in "-data", so none of them in the
        // output means no file was read.
        QVERIFY2(!snapshot->contains("-data"), qPrintable(*snapshot));
        // The path that names no file stays in the snapshot as it was written.
        QVERIFY(snapshot->contains("~-ca"));
    }
};

OBRE_TEST(KubeConfigReaderTest)

#include "KubeConfigReaderTest.moc"
