/*
 * Runs small bash scripts as exec credential plug-ins and checks what the Kubernetes client makes
 * of them. A typical test writes a script through Plugin, gives its path to a client made by
 * K8sServerFixture, sends a request and then compares three traces: the request's result, the run
 * count the script leaves in its folder, and what the test server received. The server takes the
 * tokens listed in its bearerTokens, so a test sets these before it sends. Log lines are read from
 * the shared K8sDebugLog or caught by tag for the length of a block. Time is moved through the
 * client's clock where a token has to grow old.
 */
#include "DiagnosticCapture.h"
#include "KubernetesClientFixture.h"
#include "TestRegistry.h"
#include "kubernetes/client/ExecCredentialPlugin.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// A plug-in as a small bash script in its own folder. It counts its runs in "runs" (one line
// each) beside itself; "$DIR" is that folder.
struct Plugin {
    QString dir;
    QString path;

    // The body follows a fixed head that sets DIR and adds the line to "runs" first, so a run is
    // counted even when the body then fails, hangs or exits early.
    explicit Plugin(const QString &body)
    {
        dir = makeTestFolder("plugin");
        path = dir + "/plugin.sh";
        QFile file(path);
        // A QVERIFY would by default only leave the constructor, and the test would go on with a
        // script that was never written; qFatal ends the program instead.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write("#!/bin/bash\nDIR=\"$(dirname \"$0\")\"\necho run >> \"$DIR/runs\"\n" + body.toUtf8());
        // Closed before anything starts it: bytes still in QFile's buffer would be missing from
        // the script, and Linux can refuse to execute a file that is open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Counts newlines, so "run\nrun\n" gives 2. A plug-in that never ran has no such file, and
    // runsOnlyOnceConfirmed relies on that reading as 0.
    int runs() const { return int(readBytes(dir + "/runs").count('\n')); }
    // Trimmed because echo ends its output with a newline: a file holding "2\n" compares equal to
    // "2".
    QByteArray file(const QString &name) const { return readBytes(dir + '/' + name).trimmed(); }
    // The command is the script's absolute path, so no search is involved. The last two members
    // stay empty here; bareNamesOnTheLoginShellPath fills the third with environment variables.
    KubernetesAuth auth(const QStringList &args = {}) const { return {KubernetesAuth::Exec{path, args, {}, {}}}; }
};

// Gives a whole shell line that prints an ExecCredential, so further commands can stand before or
// after it. The JSON sits in single quotes inside the script: a token with a single quote would
// end the quoting, and one with a double quote would break the JSON. An empty expiry leaves the
// key out, while an empty token is still written as "token":"".
QString credential(const QString &token, const QString &expiry = {})
{
    QString status = "\"token\":\"" + token + "\"";
    if (!expiry.isEmpty())
        status += ",\"expirationTimestamp\":\"" + expiry + "\"";
    return "echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",\"status\":{" + status
        + "}}'\n";
}

// Services that agree to the run at once; with no confirmExecPlugin set the request fails before
// the script starts, as runsOnlyOnceConfirmed checks. failures shortens the time-out to 1 s so
// that its hanging script ends soon.
KubernetesClientServices confirmed(std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    KubernetesClientServices services;
    services.confirmExecPlugin = [](QString, QStringList) -> QCoro::Task<bool> { co_return true; };
    services.execTimeout = timeout;
    return services;
}

} // namespace

// Exec credential plug-ins: tokens and their expiry, the cache, failures, the time-out,
// sharing one run, renewal after a 401, and the confirmation before the first run.
class ExecPluginTest : public QObject {
    Q_OBJECT

private slots:
    // Follows one token from the script's output to the Authorization header, then looks at how
    // the script was started and what was logged about it. With 7200 s left the second request is
    // served from the cache, hence one run for two requests.
    void tokenAndItsExpiry()
    {
        K8sServerFixture fixture;
        fixture.server.bearerTokens << "plugin-token";
        // ISODate text has whole seconds only, so the expiry is later compared with this string
        // parsed back; the QDateTime it came from could differ by a fraction of a second.
        const QString later = QDateTime::currentDateTimeUtc().addSecs(7200).toString(Qt::ISODate);
        // The script notes its surroundings beside itself: $# is the number of arguments, and $$
        // is the shell's own process id, so the link names what the script has as standard input.
        Plugin plugin(credential("plugin-token", later)
                      + "echo \"$#\" > \"$DIR/argc\"; readlink /proc/$$/fd/0 > \"$DIR/stdin\"\n"
                        "echo \"$KUBERNETES_EXEC_INFO\" > \"$DIR/info\"\n");
        auto client = fixture.client(plugin.auth({"--password=hunter2", "get-token"}), confirmed());
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QVERIFY(run(client->getJson("/api/v1/nodes")));
        QCOMPARE(plugin.runs(), 1);
        QCOMPARE(fixture.server.http().requests().last().header("Authorization"), QByteArray("Bearer plugin-token"));
        QCOMPARE(client->tokenExpiry().value(), QDateTime::fromString(later, Qt::ISODate));
        QCOMPARE(plugin.file("argc"), QByteArray("2"));
        QCOMPARE(plugin.file("stdin"), QByteArray("/dev/null"));
        QVERIFY(plugin.file("info").contains("\"interactive\":false"));
        // The password argument and the token serve as markers here. The log is shared by the
        // whole program, so entries still held from earlier tests are searched too.
        for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
            QVERIFY2(!entry.message.contains("hunter2") && !entry.message.contains("plugin-token"),
                     qPrintable(entry.message));
        QVERIFY(debugLogMentions("[ExecAuth] invoking exec plugin '" + plugin.path + "' (2 argument(s), not logged)"));

        // A token about to expire is used once and fetched anew by the next request.
        Plugin shortLived(
            credential("plugin-token", QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODate)));
        auto shortClient = fixture.client(shortLived.auth(), confirmed());
        QVERIFY(run(shortClient->getJson("/api/v1/pods")));
        QVERIFY(run(shortClient->getJson("/api/v1/pods")));
        // Two requests, two runs: with only 60 s left the first token is good for the request that
        // fetched it but is not served from the cache again.
        QCOMPARE(shortLived.runs(), 2);
    }

    // Steps the clock through the assumed hour. At 3200 s the token has 400 s left and is reused;
    // at 3300 s it has 300 s left and the script runs again, although the hour is not yet over.
    void withoutExpiryTheTokenLastsAnHour()
    {
        K8sServerFixture fixture;
        fixture.server.bearerTokens << "plugin-token";
        Plugin plugin(credential("plugin-token"));
        QDateTime now = QDateTime::currentDateTimeUtc();
        KubernetesClientServices services = confirmed();
        // Captures now by reference, so changing the variable moves the client's time without
        // waiting. It must outlive the client, which is why it is declared first.
        services.clock = [&now] { return now; };
        auto client = fixture.client(plugin.auth(), services);
        const QString cmd = "cmd='" + plugin.path + "'";
        // Matches the whole message and its level, so the double spaces in the expected texts
        // count.
        const auto logged = [](K8sDebugLog::Level level, const QString &text) {
            for (const K8sDebugLog::Entry &entry : K8sDebugLog::shared().entries())
                if (entry.level == level && entry.message == text)
                    return true;
            return false;
        };
        // The "token stored" line names no command, so one left by an earlier test would satisfy
        // the check below.
        K8sDebugLog::shared().clear();
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QVERIFY(logged(K8sDebugLog::Level::info, "[ExecAuth] cache MISS — no cached token  " + cmd));
        QVERIFY(logged(K8sDebugLog::Level::info,
                       "[ExecAuth] token stored; cache-expiry=hardcoded-3600s; plugin-expirationTimestamp=<none>"));
        // Worked out before now moves on: the token was stored at the starting time, and its end
        // is that plus 3600 s. 3200 s later this leaves the 400 in remainingSec.
        const QString expiry = now.addSecs(3600).toString("yyyy-MM-dd HH:mm:ss +0000");
        now = now.addSecs(3200);
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 1);
        QVERIFY(logged(K8sDebugLog::Level::info, "[ExecAuth] cache HIT " + cmd + " expiresAt=" + expiry
                                                     + " remainingSec=400"));
        now = now.addSecs(100); // 300 seconds before the hour is over
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 2);
        // By now a new token is stored, but the line tells of the one that was dropped, so the old
        // expiry still fits.
        QVERIFY(logged(K8sDebugLog::Level::warn,
                       "[ExecAuth] cache MISS — expired at " + expiry + " (hardcoded 3600s) " + cmd));
    }

    // In each row body is shell text and error is the start of the expected description. PLUGIN
    // stands for the script's path, which is not known until the test has made its folder.
    void failures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("namesTheCommand"); // the process-error lines end the trace
        QTest::newRow("non-zero exit") << "echo 'credentials expired' >&2; exit 3"
                                       << "Auth failed: exec 'PLUGIN' exited 3: credentials expired\n" << false;
        QTest::newRow("no token") << "echo '{\"kind\":\"ExecCredential\",\"status\":{}}'"
                                  << "Auth failed: no token in ExecCredential response" << false;
        // The key is present but its value is empty, and this counts as no token at all; otherwise
        // an empty bearer token would be sent.
        QTest::newRow("empty token") << credential("") << "Auth failed: no token in ExecCredential response"
                                     << false;
        QTest::newRow("no token, stderr") << "echo '{\"status\":{}}'; echo 'run gcloud auth login' >&2"
                                          << "Auth failed: run gcloud auth login\n" << false;
        // Whatever the plug-in wrote to its error stream is the message, blanks and undecodable
        // bytes included; only silence gives the fixed text.
        QTest::newRow("no token, blank stderr") << "echo '{\"status\":{}}'; echo ' ' >&2"
                                                << "Auth failed:  \n" << false;
        QTest::newRow("no token, stderr not UTF-8") << "echo '{\"status\":{}}'; printf '\\377' >&2"
                                                    << "Auth failed: <non-utf8>" << false;
        // Here and in the next row the text stops at the colon: the comparison is by prefix, so
        // the wording of what follows is left open.
        QTest::newRow("not JSON") << "echo 'token: abc'"
                                  << "Auth failed: ExecCredential output is not JSON: " << true;
        // The token itself is usable, yet a number where "kind" should be text fails the whole
        // answer.
        QTest::newRow("known key of the wrong kind") << "echo '{\"kind\":5,\"status\":{\"token\":\"abc\"}}'"
                                                     << "Auth failed: ExecCredential output does not read: " << true;
        // exec puts sleep in the shell's place, so the process that was started is the one that
        // hangs. A plain sleep would be a child, able to outlive a killed shell and keep its
        // output open.
        QTest::newRow("hang") << "exec sleep 600"
                              << "Auth failed: exec 'PLUGIN' did not finish within 1 s" << false;
    }
    // Sends two requests through one client: the first shows the error and the trace, the second
    // that a failure is not remembered.
    void failures()
    {
        QFETCH(QString, body);
        QFETCH(QString, error);
        QFETCH(bool, namesTheCommand);
        K8sServerFixture fixture;
        Plugin plugin(body + "\n");
        auto client = fixture.client(plugin.auth(), confirmed(std::chrono::seconds(1)));
        QStringList trace;
        // Declared outside the block because it is needed after the capture is gone. It starts as
        // a success, so the check below can pass only through what the request returned.
        K8sResult<K8sBody> first = K8sBody{};
        {
            // Destroyed at the end of this block, before trace is read and the second request is
            // sent.
            const TaggedLineCapture capture(u"K8sExecAuth-DIAG", trace);
            first = run(client->getJson("/api/v1/pods"));
        }
        QVERIFY(!first);
        // replace changes error in place and returns it, so the prefix compared holds the real
        // path.
        QVERIFY2(first.error().description().startsWith(error.replace("PLUGIN", plugin.path)),
                 qPrintable(first.error().description()));
        // contains on a list compares whole lines, and the result is held against the row's flag
        // both ways: a row with false fails if the line does appear.
        QCOMPARE(trace.contains("[K8sExecAuth-DIAG]   command='" + plugin.path
                                + "' resolvedAbs='<none>'  (POSIX 2 = ENOENT = file not found)"),
                 namesTheCommand);
        QVERIFY(!client->bearerToken());
        // Nothing was cached and nothing reached the server: the next request runs it again.
        QVERIFY(!run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 2);
        QVERIFY(fixture.server.http().requests().isEmpty());
    }

    // Four commands given without a folder, each reached in another way. Each script prints a
    // token of its own and the server takes all four, so a token that arrives tells which script
    // ran.
    void bareNamesOnTheLoginShellPath()
    {
        K8sServerFixture fixture;
        fixture.server.bearerTokens << "sdk-token"
                                    << "shell-token"
                                    << "env-token"
                                    << "own-path-token";
        const QString root = makeTestFolder("login-path");
        // mkpath comes first because QFile does not create missing folders. These scripts lack the
        // counting head of Plugin.
        const auto script = [&](const QString &path, const QByteArray &body) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/bash\n" + body);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // gcloud on the login shell's PATH names its SDK, whose bin folder holds a plug-in.
        script(root + "/shell/gcloud",
               "[ \"$*\" = 'info --format=value(installation.sdk_root)' ] && echo " + root.toUtf8() + "/sdk\n");
        // sdk/bin is not on loginPath, so this one is reached through the folder gcloud prints,
        // and gcloud prints it only for exactly the arguments tested above.
        script(root + "/sdk/bin/obre-sdk-plugin", credential("sdk-token").toUtf8());
        script(root + "/shell/obre-shell-plugin", credential("shell-token").toUtf8());
        // The double quotes let the shell put PLUGIN_TOKEN into the JSON, so env-token reaches the
        // server only if the kubeconfig's variable reached the script.
        script(root + "/tools/obre-env-plugin", "echo \"{\\\"status\\\":{\\\"token\\\":\\\"$PLUGIN_TOKEN\\\"}}\"\n");
        // Its folder is left out of loginPath too; only the PATH given with the command below has
        // it.
        script(root + "/own/obre-own-path-plugin", credential("own-path-token").toUtf8());
        KubernetesClientServices services = confirmed();
        const QString loginPath = root + "/shell:" + root + "/tools:/usr/bin:/bin";
        services.loginShellPath = [loginPath] { return std::optional<QString>(loginPath); };

        auto sdk = fixture.client({KubernetesAuth::Exec{"obre-sdk-plugin", {}, {}, {}}}, services);
        QVERIFY(run(sdk->getJson("/api/v1/pods")));
        QStringList trace;
        {
            const TaggedLineCapture capture(u"K8sExecAuth-DIAG", trace);
            auto shell = fixture.client({KubernetesAuth::Exec{"obre-shell-plugin", {"--secret"}, {}, {}}}, services);
            QVERIFY(run(shell->getJson("/api/v1/pods")));
        }
        // Where it was found, and how it is started; its arguments may be secrets and are never written.
        const QString found = root + "/shell/obre-shell-plugin";
        QVERIFY(trace.contains("[K8sExecAuth-DIAG] ✓ 'obre-shell-plugin' resolved to absolute path: " + found));
        QVERIFY(trace.contains("[K8sExecAuth-DIAG] launching directly: '" + found + "' with 1 argument(s)"));
        QVERIFY(!trace.join('\n').contains("--secret"));
        // Found nowhere else: started through env with the login shell's PATH and the
        // kubeconfig's own variables.
        auto viaEnv = fixture.client({KubernetesAuth::Exec{"obre-env-plugin", {}, {{"PLUGIN_TOKEN", "env-token"}}, {}}},
                                     services);
        QVERIFY(run(viaEnv->getJson("/api/v1/pods")));
        QCOMPARE(fixture.server.http().requests().last().header("Authorization"), QByteArray("Bearer env-token"));
        // A PATH of the kubeconfig's own replaces the login shell's for the child.
        auto ownPath = fixture.client(
            {KubernetesAuth::Exec{"obre-own-path-plugin", {}, {{"PATH", root + "/own:/usr/bin:/bin"}}, {}}}, services);
        QVERIFY(run(ownPath->getJson("/api/v1/pods")));
        QCOMPARE(fixture.server.http().requests().last().header("Authorization"), QByteArray("Bearer own-path-token"));
    }

    // The survey of the program's own PATH warns of each plug-in folder it lacks.
    void pathSurvey_data()
    {
        // The expected lines are in order: both "PATH has" lines first, then a warning for each
        // folder that is absent, the local one before the SDK.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("lines");
        const QString noLocalBin = "⚠️  ~/.local/bin ABSENT — kubelogin/gke-gcloud-auth-plugin via /usr/bin/env will "
                                   "fail if installed into ~/.local/bin";
        const QString noSdk = "⚠️  google-cloud-sdk ABSENT — gke-gcloud-auth-plugin via /usr/bin/env will fail if "
                              "installed via gcloud SDK";
        const QString hasLocal = "PATH has ~/.local/bin                        : ";
        const QString hasSdk = "PATH has google-cloud-sdk                    : ";
        // The slash at the end of .local/bin/ makes no difference.
        QTest::newRow("both") << "/usr/bin:/home/ops/.local/bin/:/home/ops/google-cloud-sdk/bin"
                              << QStringList{hasLocal + "true", hasSdk + "true"};
        QTest::newRow("desktop session") << "/usr/local/bin:/usr/bin:/bin"
                                         << QStringList{hasLocal + "false", hasSdk + "false", noLocalBin, noSdk};
        // .local/bin counts only under the home given to the survey, here /home/ops, while
        // google-cloud-sdk counts under /usr/lib as well.
        QTest::newRow("another user's folder") << "/home/other/.local/bin:/usr/lib/google-cloud-sdk/bin"
                                               << QStringList{hasLocal + "false", hasSdk + "true", noLocalBin};
        QTest::newRow("unset") << "<nil>" << QStringList{hasLocal + "false", hasSdk + "false", noLocalBin, noSdk};
    }

    // The home folder is passed in, so the outcome does not hang on who runs the test. Lists are
    // compared whole: a missing, extra or misplaced line fails.
    void pathSurvey()
    {
        QFETCH(QString, path);
        QTEST(execPathSurvey(path, "/home/ops"), "lines");
    }

    // A command with a folder but no file behind it. The failure is of the kind authFailed, and
    // both the trace and the debug log name the command.
    void missingPlugin()
    {
        K8sServerFixture fixture;
        auto client = fixture.client({KubernetesAuth::Exec{"/nonexistent/obre-auth-plugin", {}, {}, {}}}, confirmed());
        QStringList trace;
        K8sResult<K8sBody> failed = K8sBody{};
        {
            const TaggedLineCapture capture(u"K8sExecAuth-DIAG", trace);
            failed = run(client->getJson("/api/v1/pods"));
        }
        QCOMPARE(failed.error().kind, KubernetesError::Kind::authFailed);
        QVERIFY(trace.contains("[K8sExecAuth-DIAG] absolute-path '/nonexistent/obre-auth-plugin' exists+executable: "
                               "false"));
        QVERIFY(trace.contains("[K8sExecAuth-DIAG]   command='/nonexistent/obre-auth-plugin' resolvedAbs='<none>'  "
                               "(POSIX 2 = ENOENT = file not found)"));
        QVERIFY(debugLogMentions("[ExecAuth] could not launch auth plugin '/nonexistent/obre-auth-plugin'"));
    }

    // The script sleeps half a second before it answers, so the later requests begin while the
    // first one's run is still going and find no token in the cache yet.
    void concurrentRequestsShareOneRun()
    {
        K8sServerFixture fixture;
        fixture.server.bearerTokens << "plugin-token";
        Plugin plugin("sleep 0.5\n" + credential("plugin-token"));
        auto client = fixture.client(plugin.auth(), confirmed());
        // Tasks start at once; all five wait for the one run.
        std::vector<QCoro::Task<K8sResult<K8sBody>>> tasks;
        for (const QString path :
             {"/api/v1/pods", "/api/v1/nodes", "/api/v1/services", "/api/v1/namespaces", "/apis/apps/v1/deployments"})
            tasks.push_back(client->getJson(path));
        // A task can be moved but not copied, hence the reference and the move into run.
        for (auto &task : tasks)
            QVERIFY(run(std::move(task)));
        QCOMPARE(plugin.runs(), 1);
    }

    // The token's number is the line count of "runs", and the head of Plugin adds its line before
    // the body counts: the first run prints tok-1, the second tok-2. No expiry is given, so within
    // this test only a 401 can bring on a new run.
    void unauthorizedRenewsOnce()
    {
        K8sServerFixture fixture;
        // Each run hands out the next token: tok-1, tok-2, …
        Plugin plugin("printf '{\"status\":{\"token\":\"tok-%s\"}}' \"$(wc -l < \"$DIR/runs\")\"\n");
        QVERIFY(QFile::exists(plugin.path));
        fixture.server.bearerTokens = {"tok-1"};
        auto client = fixture.client(plugin.auth(), confirmed());
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 1);

        // The server stops taking tok-1: the request is answered 401, the token is dropped,
        // the plug-in runs again and the request goes once more.
        fixture.server.bearerTokens = {"tok-2"};
        // Two more requests are expected after this count: the one answered 401 and its repeat
        // with the new token.
        const qsizetype before = fixture.server.http().requests().size();
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 2);
        QCOMPARE(fixture.server.http().requests().size(), before + 2);
        QCOMPARE(client->bearerToken().value(), QString("tok-2"));

        // A server that takes no token: one renewal, then the failure.
        fixture.server.bearerTokens.clear();
        // tok-2 is refused, the third run gives tok-3, that is refused as well and the error is
        // returned. Without the limit of one renewal this would go round for ever.
        const auto refused = run(client->getJson("/api/v1/pods"));
        QCOMPARE(refused.error().description(), QString("Auth failed: HTTP 401 Unauthorized — /api/v1/pods"));
        QCOMPARE(plugin.runs(), 3);
    }

    // Three clients share one script: one with no way to ask, one whose answer is no and one whose
    // answer is yes. Only the last may add to its run count.
    void runsOnlyOnceConfirmed()
    {
        K8sServerFixture fixture;
        fixture.server.bearerTokens << "plugin-token";
        Plugin plugin(credential("plugin-token"));
        auto unconfirmed = fixture.client(plugin.auth());
        QCOMPARE(run(unconfirmed->getJson("/api/v1/pods")).error().kind, KubernetesError::Kind::authFailed);
        KubernetesClientServices refusing;
        int asked = 0;
        QString askedCommand;
        // The captures live in the lambda object and not in the coroutine's frame, so the lambda
        // must outlive its task. The command comes by value and is kept in the frame.
        refusing.confirmExecPlugin = [&](QString command, QStringList) -> QCoro::Task<bool> {
            ++asked;
            askedCommand = command;
            co_return false;
        };
        auto refused = fixture.client(plugin.auth(), refusing);
        QCOMPARE(run(refused->getJson("/api/v1/pods")).error().description(),
                 "Auth failed: the exec plugin '" + plugin.path + "' has not been confirmed to run");
        // Covers both clients above, since they were given the same script.
        QCOMPARE(plugin.runs(), 0);
        QCOMPARE(askedCommand, plugin.path);

        KubernetesClientServices agreeing;
        agreeing.confirmExecPlugin = [&](QString, QStringList) -> QCoro::Task<bool> {
            ++asked;
            co_return true;
        };
        QDateTime now = QDateTime::currentDateTimeUtc();
        agreeing.clock = [&now] { return now; };
        auto client = fixture.client(plugin.auth(), agreeing);
        QVERIFY(run(client->getJson("/api/v1/pods")));
        // Past the assumed hour, so the next request needs a second run; the confirmation given
        // before still holds and is not asked for again.
        now = now.addSecs(7200);
        QVERIFY(run(client->getJson("/api/v1/pods")));
        QCOMPARE(plugin.runs(), 2);
        QCOMPARE(asked, 2); // once for the refusing client, once for this one
    }

    // Checks the text helpers directly, with no server and no script.
    void outputRedaction()
    {
        // The token contains an escaped quote. A redaction that stopped at the first quote
        // character would leave def" behind. The expiry is no secret and stays readable.
        const QByteArray output =
            "{\"status\":{\"token\":\"abc\\\"def\",\"clientKeyData\":\"KEY\",\"expirationTimestamp\":\"x\"}}";
        const QByteArray redacted =
            "{\"status\":{\"token\":\"[redacted]\",\"clientKeyData\":\"[redacted]\",\"expirationTimestamp\":\"x\"}}";
        QCOMPARE(redactExecCredentialOutput(output), redacted);
        QCOMPARE(execOutputExcerpt(output), QString::fromUtf8(redacted));
        // The byte 0xFF never occurs in UTF-8, so only a size is shown: the output's length plus
        // that one byte.
        QCOMPARE(execOutputExcerpt(output + "\xff"), "<binary " + QString::number(output.size() + 1) + "B>");
        // Cut inside a character.
        const QByteArray wide = QString(120, QChar(0x00E9)).toUtf8().prepend('x');
        // Each é takes two bytes, so 120 of them and the x make 241. The results fit a cut at 200
        // bytes: after the x that falls in the middle of an é, without it exactly after the 100th.
        QCOMPARE(execOutputExcerpt(wide), "<binary 241B>");
        QCOMPARE(execOutputExcerpt(wide.mid(1)), QString(100, QChar(0x00E9)));
        const QStringList folders = execPluginFolders("/home/ada", std::nullopt);
        QCOMPARE(folders.first(), QString("/usr/local/bin"));
        QVERIFY(folders.contains("/home/ada/.local/bin"));
        QVERIFY(folders.contains("/snap/bin"));
        QVERIFY(folders.contains("/usr/lib/google-cloud-sdk/bin"));
    }
};

// A class with Q_OBJECT in a .cpp file needs the .moc include that follows; without it the
// meta-object code is missing and the program does not link.
OBRE_TEST(ExecPluginTest)
#include "ExecPluginTest.moc"
