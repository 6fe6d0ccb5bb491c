/*
 * Checks how a parsed kubeconfig and a cluster record become connection parameters, and which
 * credentials are chosen on the way. connectionParams picks the authentication from the user's
 * fields and turns to kubectl when they give none; resolveAuthViaKubectl and authFromKubectlJson
 * are also tested on their own. Results are compared together with the diagnostic lines they
 * leave, so the wording of those lines is part of what is fixed here. initTestCase has to run
 * first, since it creates the shared folder and certificate files and finds kubectl. The debug log
 * outlives a single test, so tests that read it note its length beforehand.
 */
#include "DiagnosticCapture.h"
#include "KubeconfigTestFiles.h"
#include "RunProgram.h"
#include "TestRegistry.h"

#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/connection/KubeConnectionParams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// Writes a shell script that its owner may execute and returns its path, ready to be passed where
// kubectl's path is expected.
QString script(const QString &dir, const QString &name, const QByteArray &body)
{
    return writeFile(dir + "/" + name, "#!/bin/sh\n" + body, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Keeps the lines of one tag in the order they were logged, so that checks on the first line or on
// the number of lines are not disturbed by other parts of the program.
QStringList texts(const DiagnosticCapture &capture, const QString &tag)
{
    QStringList lines;
    for (const DiagnosticLine &line : capture.lines())
        if (line.tag == tag)
            lines << line.text;
    return lines;
}

// Alive and not a zombie.
bool running(const QString &pid)
{
    QFile stat("/proc/" + pid + "/stat");
    // The entry under /proc disappears with the process, so a file that cannot be opened counts as
    // not running.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself contain a closing one, so the last one
    // in the text is the end of the name. In "123 (sleep) S 1" the state letter S comes two
    // characters after it.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}

KubernetesClusterRecord recordFor(const QString &context)
{
    KubernetesClusterRecord record;
    record.contextName = context;
    // Cleared so that the default namespace seen in the results comes from the kubeconfig's
    // context: "team" where it is written, "default" where it is not.
    record.namespace_.clear();
    return record;
}

// A helper that returns a value cannot use QVERIFY, which returns without one, so a fixture that
// does not parse ends the whole run. The folder is needed only when the text has relative paths.
KubeConfig parse(const QString &yaml, const QString &folder = {})
{
    auto config = KubeConfig::parse(yaml, folder);
    if (!config)
        qFatal("fixture does not parse");
    return *config;
}

// One context "c" on cluster "k" with the given user entry lines.
QString withUser(const QString &userLines, const QString &clusterExtra = {})
{
    // Both arguments are pasted in as whole lines. They have to carry four spaces of indentation
    // and their own line end, or they would fall outside the "user" or "cluster" mapping.
    return "clusters:\n- name: k\n  cluster:\n    server: https://k.example:6443\n" + clusterExtra
        + "contexts:\n- name: c\n  context: {cluster: k, user: u, namespace: team}\n"
          "users:\n- name: u\n  user:\n"
        + userLines;
}

} // namespace

class KubeCredentialsTest : public QObject {
    Q_OBJECT

    QString m_dir;
    QString m_kubectl;
    // Names no kubectl, so the result can come only from the kubeconfig's own fields, whatever is
    // installed on the machine.
    const KubectlFallback noFallback{};

private slots:
    // Qt Test calls this before the other tests and skips them if it fails. The contents are 10, 9
    // and 8 bytes long, and those numbers return in the expected log lines.
    void initTestCase()
    {
        m_dir = makeTestFolder("credentials");
        writeFile(m_dir + "/u.crt", "CERT-BYTES");
        writeFile(m_dir + "/u.key", "KEY-BYTES");
        writeFile(m_dir + "/ca.crt", "CA-BYTES");
        m_kubectl = K8sDebugLog::kubectlPath().value_or(QString());
        QVERIFY2(!m_kubectl.isEmpty(), "kubectl is missing: scripts/install-deps installs it");
    }

    // A fingerprint is the first 12 hex digits of the SHA-256 digest. Empty and absent values both
    // give a dash, so a log line does not tell them apart.
    void fingerprints()
    {
        QCOMPARE(sha256Hex(std::optional<QString>("abc")), "ba7816bf8f01");
        QCOMPARE(sha256Hex(std::optional<QByteArray>("abc")), "ba7816bf8f01");
        QCOMPARE(sha256Hex(std::optional<QString>("")), "—");
        QCOMPARE(sha256Hex(std::optional<QByteArray>()), "—");
    }

    // The user's fields decide the authentication in a fixed order.
    void authenticationFromTheKubeconfig_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<KubernetesAuth>("expected");
        QTest::newRow("token before certificate data")
            << "    token: t0k-Zq81\n    client-certificate-data: Q0VSVA==\n    client-key-data: S0VZ\n"
            << KubernetesAuth{KubernetesAuth::BearerToken{"t0k-Zq81"}};
        // The certificate data runs over two lines, which YAML folds into "Q0VS VA==" with a blank
        // inside; it still decodes to CERT. An empty token counts as no token.
        QTest::newRow("empty token, certificate data")
            << "    token: \"\"\n    client-certificate-data: Q0VS\n      VA==\n    client-key-data: S0VZ\n"
            << KubernetesAuth{KubernetesAuth::ClientCert{"CERT", "KEY"}};
        // Once one half of the pair cannot be decoded, both halves come from the files: the key is
        // KEY-BYTES although its data, S0VZ, would decode to KEY. A certificate is thus not paired
        // with a key from another source.
        QTest::newRow("undecodable data, relative files")
            << "    client-certificate-data: '!!!'\n    client-key-data: S0VZ\n    client-certificate: u.crt\n"
               "    client-key: ./u.key\n"
            << KubernetesAuth{KubernetesAuth::ClientCert{"CERT-BYTES", "KEY-BYTES"}};
        // An empty password is still a password, so basic authentication is chosen.
        QTest::newRow("user name with an empty password") << "    username: admin\n    password: \"\"\n"
                                                          << KubernetesAuth{KubernetesAuth::Basic{"admin", ""}};
        // An empty user name, by contrast, rules basic authentication out, and the choice moves on
        // to exec.
        QTest::newRow("exec")
            << "    username: \"\"\n    password: x\n    exec:\n      command: aws\n      args: [eks]\n"
            << KubernetesAuth{KubernetesAuth::Exec{"aws", {"eks"}, {}, ""}};
    }
    void authenticationFromTheKubeconfig()
    {
        QFETCH(QString, user);
        QFETCH(KubernetesAuth, expected);
        DiagnosticCapture capture;
        KubernetesClusterRecord record = recordFor("c");
        // Set here so that the check below shows the provider being carried over from the record,
        // as the record's id is.
        record.cloudProvider = KubernetesClusterRecord::CloudProvider::eks;
        // The folder is passed along so that u.crt and ./u.key lead to the files made in
        // initTestCase.
        const auto params = connectionParams(parse(withUser(user), m_dir), record, noFallback);
        QVERIFY(params);
        QCOMPARE(params->auth, expected);
        QCOMPARE(params->cloudProvider, KubernetesClusterRecord::CloudProvider::eks);
        QCOMPARE(params->recordId, record.id);
        QCOMPARE(params->serverURL, QUrl("https://k.example:6443"));
        QCOMPARE(params->defaultNamespace, "team");
        const QStringList lines = texts(capture, "KubeConfig");
        QCOMPARE(lines.first(), "connectionParams: context='c' user='u' namedUser=u totalUsers=1");
        // The token is long enough that a temporary folder's random name never holds it.
        for (const QString &line : lines)
            QVERIFY2(!line.contains("t0k-Zq81") && !line.contains("admin"), qPrintable(line));
    }

    // Certificate files read in place of undecodable data are named by path and size; the
    // summary gives their fingerprints, sizes and whether the files exist, never their bytes.
    void clientCertificateFilesAreLoggedByPathAndSize()
    {
        const KubeConfig config = parse(withUser("    client-certificate-data: '!!!'\n    client-key-data: S0VZ\n"
                                                 "    client-certificate: u.crt\n    client-key: u.key\n"),
                                        m_dir);
        DiagnosticCapture capture;
        // Earlier tests may have left entries in this shared log, so only those added after this
        // point are looked at.
        const qsizetype mark = K8sDebugLog::shared().entries().size();
        const auto params = connectionParams(config, recordFor("c"), noFallback);
        QVERIFY(params);
        const QStringList lines = texts(capture, "KubeConfig");
        QVERIFY2(lines.contains("clientCert from file: cert=" + m_dir + "/u.crt (10B)"), qPrintable(lines.join('\n')));
        // certData=true says that the field was filled in, not that it could be decoded; here it
        // could not, and the files were used.
        QVERIFY(lines.contains("YAML-parsed auth: clientCert  token=false certData=true certPath=" + m_dir
                               + "/u.crt exec=false"));
        // Lets work queued on the event loop finish before the entries are counted.
        QCoreApplication::processEvents();
        const auto entries = K8sDebugLog::shared().entries().mid(mark);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] resolved server=https://k.example:6443 context=c authMode=clientCert certHash="
                     + sha256Hex(std::optional<QByteArray>("CERT-BYTES"))
                     + " keyHash=" + sha256Hex(std::optional<QByteArray>("KEY-BYTES")) + " certBytes=10 keyBytes=9"
                     + " certPath=" + m_dir + "/u.crt exists=true keyPath=" + m_dir + "/u.key exists=true");
    }

    // An unreadable key file names both paths; the remaining kinds are skipped and kubectl is
    // asked, here with the real kubectl on a kubeconfig whose user has a token.
    void unreadableKeyFileFallsBackToKubectl()
    {
        // This file has the same context and user names as the config below but another
        // credential. The token "from-kubectl" occurs only here, so finding it in the result
        // proves that kubectl was asked.
        const QString snapshot = writeFile(m_dir + "/snapshot.yaml", withUser("    token: from-kubectl\n").toUtf8());
        // The user name and password would be enough for basic authentication. They are passed
        // over because the user has certificate paths that could not be read.
        const KubeConfig config = parse(withUser("    client-certificate: u.crt\n    client-key: missing.key\n"
                                                 "    username: admin\n    password: pw\n",
                                                 "    certificate-authority: ca.crt\n"),
                                        m_dir);
        DiagnosticCapture capture;
        const qsizetype mark = K8sDebugLog::shared().entries().size();
        const auto params = connectionParams(config, recordFor("c"), {snapshot, m_kubectl, std::chrono::minutes(2)});
        QVERIFY(params);
        QCOMPARE(params->auth, (KubernetesAuth{KubernetesAuth::BearerToken{"from-kubectl"}}));
        // Only the authentication comes from kubectl. The CA is still the one named in the config,
        // since the snapshot has none.
        QCOMPARE(params->caCertData, QByteArray("CA-BYTES"));
        const QStringList lines = texts(capture, "KubeConfig");
        // The count has to be exactly one, so the same warning logged twice would fail as well.
        QVERIFY2(lines.count("WARNING: cert/key file read failed: " + m_dir + "/u.crt, " + m_dir + "/missing.key") == 1,
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("YAML-parsed auth: NONE  token=false certData=false certPath=" + m_dir
                               + "/u.crt exec=false"));
        QVERIFY(lines.contains("kubectl fallback auth: bearerToken"));
        QCOMPARE(texts(capture, "KubectlCfg"), QStringList{"resolved: bearerToken"});

        QCoreApplication::processEvents();
        const auto entries = K8sDebugLog::shared().entries().mid(mark);
        QCOMPARE(entries.size(), 1);
        // The summary describes the final outcome, after the fallback, and gives the token as a
        // fingerprint only.
        QCOMPARE(entries[0].message,
                 "[KubeconfigReload] resolved server=https://k.example:6443 context=c "
                 "authMode=bearerToken tokenHash="
                     + sha256Hex(std::optional<QString>("from-kubectl")) + " caPath=" + m_dir
                     + "/ca.crt exists=true caHash=" + sha256Hex(std::optional<QByteArray>("CA-BYTES")) + " caBytes=8");
    }

    void failures()
    {
        // Context names are compared with their letter case, so "C" does not find "c", and the
        // message repeats the name that was asked for.
        auto missing = connectionParams(parse(withUser("    token: x\n")), recordFor("C"), noFallback);
        QVERIFY(!missing);
        QCOMPARE(missing.error().description(), "Invalid kubeconfig: Context 'C' not found");
        // An empty server string survives parsing and is refused only here, with the cluster's
        // name in the message.
        const QString emptyServer =
            "clusters:\n- name: k\n  cluster:\n    server: \"\"\ncontexts:\n- name: c\n  context: {cluster: k}\n";
        missing = connectionParams(parse(emptyServer), recordFor("c"), noFallback);
        QVERIFY(!missing);
        QCOMPARE(missing.error().description(), "Cluster 'k' has no server URL");

        // Bad CA data is no CA, even with a path; no user at all and no kubectl: none.
        DiagnosticCapture capture;
        // Unlike a client certificate, whose undecodable data gives way to its file, a CA with
        // undecodable data is left unset. The path points to a file that exists, so the missing CA
        // is not due to a failed read.
        const auto params = connectionParams(
            parse("clusters:\n- name: k\n  cluster:\n    server: https://k\n    certificate-authority-data: '%%%'\n"
                  "    certificate-authority: "
                  + m_dir
                  + "/ca.crt\n"
                    "contexts:\n- name: c\n  context: {cluster: k, user: ghost}\n"),
            recordFor("c"), noFallback);
        QVERIFY(params);
        QVERIFY(!params->caCertData);
        // A context naming an unknown user is no error: the parameters are returned with no
        // authentication, and the log says NOT FOUND.
        QCOMPARE(params->auth, KubernetesAuth{});
        QCOMPARE(params->defaultNamespace, "default");
        const QStringList lines = texts(capture, "KubeConfig");
        QCOMPARE(lines.first(), "connectionParams: context='c' user='ghost' namedUser=NOT FOUND totalUsers=0");
        QVERIFY(lines.contains("kubectl not found — cannot apply fallback"));
    }

    // What kubectl answers, read by the fixed rules.
    void kubectlOutput_data()
    {
        // Each row gives kubectl's JSON, the authentication read from it and the single log line
        // that goes with it.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<KubernetesAuth>("expected");
        QTest::addColumn<QString>("line");
        QTest::newRow("token first") << QByteArray(
            R"({"users":[{"user":{"token":"t","client-certificate-data":"QQ==","client-key-data":"Qg=="}}]})")
                                     << KubernetesAuth{KubernetesAuth::BearerToken{"t"}} << "resolved: bearerToken";
        // A numeric token is not text, and "@@" is not base64, so the choice falls to exec. Inside
        // it the number 1 and the entry 7 are skipped, and of the two values for X the later one
        // stays.
        QTest::newRow("numeric token, bad cert, exec")
            << QByteArray(R"({"users":[{"user":{"token":5,"client-certificate-data":"@@","client-key-data":"Qg==",
                  "exec":{"command":"plug","args":["a",1,"b"],"env":[{"name":"X","value":"1"},{"name":"X","value":"2"},7]}}}]})")
            << KubernetesAuth{KubernetesAuth::Exec{"plug", {"a", "b"}, {{"X", "2"}}, ""}} << "resolved: exec(plug)";
        // Within the raw string, \n is a JSON escape, so the parsed value holds a real line break.
        // The data still decodes to the 4 bytes of CERT.
        QTest::newRow("certificate with line breaks")
            << QByteArray(R"({"users":[{"user":{"client-certificate-data":"Q0VS\nVA==","client-key-data":"S0VZ"}}]})")
            << KubernetesAuth{KubernetesAuth::ClientCert{"CERT", "KEY"}} << "resolved: clientCert (4B cert, 3B key)";
        // An exec entry with an empty command counts as absent, which leaves the user name with
        // its empty password.
        QTest::newRow("empty exec command, basic")
            << QByteArray(R"({"users":[{"user":{"exec":{"command":""},"username":"u","password":""}}]})")
            << KubernetesAuth{KubernetesAuth::Basic{"u", ""}} << "resolved: basic";
        // A missing password is not the same as an empty one: without the field there is no basic
        // authentication.
        QTest::newRow("user name without password") << QByteArray(R"({"users":[{"user":{"username":"u"}}]})")
                                                    << KubernetesAuth{} << "no credentials found in kubectl output";
        // The text null is valid JSON but no object with users, so it gets the same message as
        // text that cannot be parsed.
        QTest::newRow("null") << QByteArray("null") << KubernetesAuth{} << "could not parse JSON or find users";
        QTest::newRow("no users") << QByteArray(R"({"users":[]})") << KubernetesAuth{}
                                  << "could not parse JSON or find users";
    }
    void kubectlOutput()
    {
        QFETCH(QByteArray, json);
        QFETCH(KubernetesAuth, expected);
        QFETCH(QString, line);
        DiagnosticCapture capture;
        QCOMPARE(authFromKubectlJson(json), expected);
        QCOMPARE(texts(capture, "KubectlCfg"), QStringList{line});
    }

    // kubectl's failures, with stand-ins for kubectl: each ends in none with one line, and one
    // that hangs is ended at the time-out together with what it started.
    void kubectlFailures()
    {
        // The config itself is good, so each failure below comes from the program or the context
        // name.
        const QString config = writeFile(m_dir + "/real.yaml", withUser("    token: x\n").toUtf8());
        const QString pidFile = m_dir + "/sleeper.pid";
        // The line is compared as a prefix, because the wording that kubectl or the system adds
        // after it can vary.
        struct Case {
            QString program;
            QString context;
            QString line;
            std::chrono::seconds timeout = std::chrono::seconds(120); // only catches a hang
        };
        // A run that exits with 0 but prints nothing is still a failure. The script that kills
        // itself is reported with the signal number, 9, and keeps what it wrote before. An empty
        // context, or one with a control character, is reported as a run error that names the
        // reason.
        const QList<Case> cases{
            {m_kubectl, "nope", "kubectl exited 1: "},
            {script(m_dir, "complains", "echo 'bad config' >&2\nexit 1\n"), "c", "kubectl exited 1: bad config\n"},
            {script(m_dir, "silent", "exit 0\n"), "c", "kubectl exited 0: "},
            {script(m_dir, "killed", "echo 'dying' >&2\nkill -KILL $$\n"), "c", "kubectl exited 9: dying\n"},
            {m_dir + "/does-not-exist", "c", "run error: "},
            {m_kubectl, "", "run error: The context is empty."},
            {m_kubectl, "c\nd", "run error: The context contains a control character."},
            {script(m_dir, "hangs", "sleep 600 &\necho $! > " + pidFile.toUtf8() + "\nwait\n"), "c",
             "kubectl timed out after 5 s", std::chrono::seconds(5)}, // time for a loaded machine to start it
        };
        for (const Case &test : cases) {
            DiagnosticCapture capture;
            QElapsedTimer timer;
            timer.start();
            const KubernetesAuth auth =
                resolveAuthViaKubectl(config, test.context, test.program, test.timeout);
            QCOMPARE(auth, KubernetesAuth{});
            const QStringList lines = texts(capture, "KubectlCfg");
            // Exactly one line for each failure, so a cause is neither lost nor reported twice.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith(test.line), qPrintable(lines[0]));
            // Twice the default time-out, which leaves room for a slow machine but still catches a
            // call that ignores its limit.
            QVERIFY(timer.elapsed() < 240000);
        }
        // The hanging script's own child went with it.
        QFile pid(pidFile);
        // The script writes this file only after it has started its child, so the five seconds
        // have to be enough for it to get that far.
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const QString sleeper = QString::fromLatin1(pid.readAll().trimmed());
        QVERIFY(!sleeper.isEmpty());
        // Polled, because a process may take a moment to disappear. The sleep is a child of the
        // script, not of this test, so ending the script alone would leave it running for ten
        // minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!running(sleeper), 60000);
    }

    // The context reaches kubectl inside its one "--context=" argument, so a name with blanks
    // or a leading "-" is looked up as it is written.
    void contextNamesStayInOneArgument()
    {
        // The current context is "-x", so the token of "my context" can be returned only if the
        // name that was passed took effect.
        const QString config = writeFile(
            m_dir + "/named.yaml",
            "clusters:\n- name: k\n  cluster:\n    server: https://k.example:6443\n"
            "contexts:\n- name: my context\n  context: {cluster: k, user: spaced}\n"
            "- name: -x\n  context: {cluster: k, user: dashed}\n"
            "current-context: -x\n"
            "users:\n- name: spaced\n  user:\n    token: with-blank\n- name: dashed\n  user:\n    token: with-dash\n");
        const struct {
            QString context;
            QString token;
        } cases[] = {{"my context", "with-blank"}, {"-x", "with-dash"}};
        for (const auto &test : cases) {
            DiagnosticCapture capture;
            QCOMPARE(resolveAuthViaKubectl(config, test.context, m_kubectl, std::chrono::minutes(2)),
                     (KubernetesAuth{KubernetesAuth::BearerToken{test.token}}));
            // A single success line shows that the name was found at the first attempt, with no
            // error logged on the way.
            QCOMPARE(texts(capture, "KubectlCfg"), QStringList{"resolved: bearerToken"});
        }
    }

    // The caller's thread is not the one that waits for kubectl.
    void runsOffTheCallingThread()
    {
        // No fallback is passed here; the token in the config is enough to settle the
        // authentication.
        QFuture<ConnectionParamsResult> future =
            connectionParamsInBackground(parse(withUser("    token: x\n")), recordFor("c"));
        // Keeps the event loop running while it waits, so results that are delivered through the
        // loop can still arrive.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 120000);
        QVERIFY(future.result());
        QCOMPARE(future.result()->auth, (KubernetesAuth{KubernetesAuth::BearerToken{"x"}}));
    }
};

OBRE_TEST(KubeCredentialsTest)

#include "KubeCredentialsTest.moc"
