/*
 * Follows a kubeconfig from pasted text to a saved cluster: detectKubeconfig on its own, then
 * KubernetesImportModel, then KubernetesImportSheet as the user sees and clicks it. Text comes in
 * by replaceText, editText, loadFile or the keyboard; a reading turns it into contexts, the chosen
 * context may start a check of its cloud's tools, and startImport hands the choice to the
 * KubernetesStore. Readings, checks and imports end later through the event loop, so the tests
 * wait for a signal or poll before they look.
 */
#include "LiveKubeconfigHome.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "core/BackgroundPool.h"

#include "kubernetes/connection/KubeconfigImportDetails.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/diagnostics/K8sDiagnosticsStyle.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/ui/sheets/KubernetesImportSheet.h"
#include "kubernetes/workspace/KubernetesImportModel.h"
#include "kubernetes/workspace/KubernetesImportPrerequisites.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QCoroFuture>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <atomic>
#include <memory>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// In milliseconds. The waits end as soon as their condition holds, so the length is only spent
// when something fails.
constexpr int kDeadline = 30'000;
using Provider = KubernetesClusterRecord::CloudProvider;

// Three managed clusters and an on-premises one, each signing in its own way.
const QString managedKubeconfig = QStringLiteral(R"(apiVersion: v1
kind: Config
current-context: shop-prod
clusters:
- name: eks-prod
  cluster: {server: "https://ABC123.gr7.eu-west-1.eks.amazonaws.com"}
- name: gke-ops
  cluster: {server: "https://34.76.10.2"}
- name: aks-dev
  cluster: {server: "https://dev-dns-1a2b.hcp.westeurope.azmk8s.io:443"}
- name: lab
  cluster: {server: "https://10.0.0.5:6443"}
contexts:
- name: shop-prod
  context: {cluster: eks-prod, user: eks-user}
- name: gke_ops_europe-west1_ops
  context: {cluster: gke-ops, user: gke-user}
- name: dev
  context: {cluster: aks-dev, user: aks-user, namespace: web}
- name: lab
  context: {cluster: lab, user: nobody}
- name: orphan
  context: {cluster: nowhere, user: eks-user}
users:
- name: eks-user
  user:
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: /usr/local/bin/aws
      args: [eks, get-token, --cluster-name, prod]
- name: gke-user
  user:
    token: also-here
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: gke-gcloud-auth-plugin
- name: aks-user
  user:
    exec:
      apiVersion: client.authentication.k8s.io/v1beta1
      command: kubelogin
      args: [get-token, --server-id, x]
)");

// The block goes under "user:" as it is, so each of its lines needs four spaces of indent or more.
// The one context is named "x", the name authLabels looks up.
QString userConfig(const QString &userBlock)
{
    return QStringLiteral("kind: Config\nclusters:\n- name: c\n  cluster: {server: \"https://c.example\"}\n"
                          "contexts:\n- name: x\n  context: {cluster: c, user: u}\nusers:\n- name: u\n  user:\n")
        + userBlock;
}

// A kubeconfig for the plain-HTTP test server: the contexts alpha (namespace shop) and beta.
QString servedKubeconfig(const KubernetesTestServer &server, const QString &current = QStringLiteral("alpha"))
{
    // Both values go in with a single arg() call, so a percent sign inside the first is not taken
    // for a place marker. The context "lost" names a cluster the file does not define, for the
    // refusal in importsTheChosenContext.
    return QStringLiteral(R"(apiVersion: v1
kind: Config
current-context: %2
clusters:
- name: test
  cluster: {server: "%1"}
contexts:
- name: alpha
  context: {cluster: test, user: admin, namespace: shop}
- name: beta
  context: {cluster: test, user: admin}
- name: lost
  context: {cluster: gone, user: admin}
users:
- name: admin
  user: {token: token}
)")
        .arg(server.baseUrl().toString(), current);
}

// Everything one import needs, in a temporary folder. Members are destroyed in reverse order, so
// the store goes before the audit log and the diagnostics its environment points to. Models and
// sheets hold functions that capture this fixture, so tests declare them after it.
struct ImportFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    AuditLogStore audit{dir.filePath(QStringLiteral("audit.log.jsonl")), defaults};
    K8sConnectionDiagnostics diagnostics;
    KubernetesStore store;
    QString tools = dir.filePath(QStringLiteral("bin"));

    ImportFixture()
    {
        QDir().mkpath(tools);
        // The folder is new, so the store starts without clusters and the counts in the tests
        // begin at zero.
        store.load(KubernetesStoreFile(dir.path()));
        store.setEnvironment(storeEnvironment());
    }

    // Returned as well as installed, so that a test can add to it and set it again, as
    // importButtonFollowsTheText does with its plug-in question.
    KubernetesStore::Environment storeEnvironment()
    {
        KubernetesStore::Environment environment;
        environment.audit = &audit;
        environment.diagnostics = &diagnostics;
        // The snapshot is found by the record's id, the same way the tests read it back after an
        // import.
        environment.kubeconfig = [](const KubernetesClusterRecord &record) {
            return KubeconfigSnapshot::read(record.id);
        };
        environment.toolSearch = [this] { return search(); };
        return environment;
    }

    // The prerequisite checks look in the fixture's folder of stub tools only.
    K8sToolSearch search() const
    {
        // The package manager is a path into the stub folder, where nothing exists until a test
        // calls addTool("apt-get"). Tests that expect an install command therefore add that stub
        // first.
        K8sToolSearch s;
        s.loginShellPath = tools;
        s.packageManager = tools + QStringLiteral("/apt-get");
        s.toolTimeoutMs = 5000;
        return s;
    }

    // Writes an executable script that by default succeeds without a word. Tools may be added in
    // the middle of a test: the next check finds them, while a report already made stays as it is.
    void addTool(const QString &name, const QByteArray &script = "#!/bin/sh\nexit 0\n") const
    {
        QFile file(tools + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The default pause of 50 ms keeps tests short; a test that types key by key passes a longer
    // one, so that the gaps between keys do not count as pauses.
    KubernetesImportModel::Environment modelEnvironment(int debounceMs = 50) const
    {
        KubernetesImportModel::Environment environment;
        environment.toolSearch = [this] { return search(); };
        environment.debounceMs = debounceMs;
        return environment;
    }
};

// Asks first whether a reading is still running: after one has ended no further signal would come,
// and the spy would wait out the deadline. The signal cannot slip in between the question and the
// spy, as the event loop does not turn there. A failed QVERIFY leaves only this function, not the
// test that called it.
void waitForDetection(KubernetesImportModel &model)
{
    if (!model.isDetecting())
        return;
    QSignalSpy done(&model, &KubernetesImportModel::detectionFinished);
    QVERIFY(done.wait(kDeadline));
}

// Types the text key by key, a line break as the Return key.
void type(QWidget *editor, const QString &text)
{
    // The last part gets no Return: "a\nb\n" splits into "a", "b" and "", which types two lines
    // and two Returns.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTest::keyClicks(editor, lines.at(i));
        if (i + 1 < lines.size())
            QTest::keyClick(editor, Qt::Key_Return);
    }
}

// Visible labels first, then visible buttons. isVisibleTo asks whether a widget would show if
// `root` did, so this works for a sheet that has not been shown yet and still leaves out hidden
// widgets.
QStringList texts(const QWidget &root)
{
    QStringList found;
    for (const QLabel *label : root.findChildren<QLabel *>())
        if (label->isVisibleTo(&root))
            found << label->text();
    for (const QPushButton *button : root.findChildren<QPushButton *>())
        if (button->isVisibleTo(&root))
            found << button->text();
    return found;
}

// Turns the future into the coroutine type the store's question expects. The parameter is taken by
// value, so it lives in the coroutine's frame after the calling lambda has returned.
QCoro::Task<bool> answerOf(QFuture<bool> answer)
{
    co_return co_await answer;
}

} // namespace

class ClusterImportTest : public QObject {
    Q_OBJECT
private slots:
    // Each context's cluster, server, sign-in and cloud, read from one kubeconfig.
    void contextDetails_data()
    {
        // With hasDetails false the test stops before the remaining columns, so their zeros and
        // empty texts are only fillers.
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("hasDetails");
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<QString>("execCommand");
        QTest::addColumn<int>("execArgs");
        // The label is the command's file name and its first two arguments, "/usr/local/bin/aws"
        // becoming "aws", while execArgs counts all four: eks, get-token, --cluster-name and prod.
        QTest::newRow("eks: the plug-in and two of its arguments")
            << "shop-prod" << true << int(Provider::eks) << "aws eks get-token" << "aws" << 4;
        QTest::newRow("gke: the plug-in wins over the token")
            << "gke_ops_europe-west1_ops" << true << int(Provider::gke) << "gke-gcloud-auth-plugin"
            << "gke-gcloud-auth-plugin" << 0;
        // Three arguments, of which the label shows two: "x", the value after --server-id, is left
        // out.
        QTest::newRow("aks") << "dev" << true << int(Provider::aks) << "kubelogin get-token --server-id" << "kubelogin"
                             << 3;
        // The context "lab" points to the user "nobody", who is not in the file. That is no error:
        // the sign-in reads "Anonymous", and the plain address belongs to no known cloud.
        QTest::newRow("a user the file lacks") << "lab" << true << int(Provider::generic) << "Anonymous" << "" << 0;
        // The context "orphan" is still listed by name, but without its cluster there is nothing
        // to describe.
        QTest::newRow("a cluster the file lacks") << "orphan" << false << 0 << "" << "" << 0;
    }
    void contextDetails()
    {
        QFETCH(QString, context);
        QFETCH(bool, hasDetails);
        const KubeconfigDetection detection = detectKubeconfig(managedKubeconfig);
        QVERIFY(detection.infos);
        // All five names are listed, the one without details included.
        QCOMPARE(detection.contexts.names.size(), 5);
        QCOMPARE(detection.contexts.current, QStringLiteral("shop-prod"));
        const auto info = detection.infos->constFind(context);
        // The iterator may be the end, so presence is settled first and the early return below
        // keeps the rest from reading through it.
        QCOMPARE(info != detection.infos->cend(), hasDetails);
        if (!hasDetails)
            return;
        QFETCH(int, provider);
        QFETCH(QString, auth);
        QFETCH(QString, execCommand);
        QFETCH(int, execArgs);
        QCOMPARE(int(info->provider), provider);
        QCOMPARE(info->authLabel, auth);
        QCOMPARE(info->execCommand.value_or(QString()), execCommand);
        QCOMPARE(info->execArgs.size(), execArgs);
    }

    void authLabels_data()
    {
        // Each user block is completed by userConfig. When several ways to sign in are present one
        // wins, and half a pair does not count.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("label");
        // Both are given, and the token decides the label.
        QTest::newRow("token and certificate") << "    token: t\n    client-certificate-data: Zm9v\n"
                                               << "Bearer token";
        QTest::newRow("certificate path") << "    client-certificate: /tmp/c.pem\n" << "Client certificate";
        QTest::newRow("user name") << "    username: ada\n    password: pw\n" << "Username / password";
        // A password needs a user name, as a key needs its certificate; either alone reads
        // "Anonymous".
        QTest::newRow("password alone") << "    password: pw\n" << "Anonymous";
        QTest::newRow("key alone") << "    client-key-data: Zm9v\n" << "Anonymous";
    }
    void authLabels()
    {
        QFETCH(QString, user);
        QFETCH(QString, label);
        const KubeconfigDetection detection = detectKubeconfig(userConfig(user));
        QVERIFY(detection.infos);
        QCOMPARE(detection.infos->value(QStringLiteral("x")).authLabel, label);
    }

    // What the rows and the details show for the chosen context: a cloud's badge in its row and
    // its provider and sign-in in the details; a cluster of no known cloud gets neither, while
    // the context and environment rows stay. One context is a read-only field, more a picker.
    void detailsOfTheChosenContext_data()
    {
        // `chosen` left empty keeps the context the model picks by itself. Badges are written as
        // "context=badge", in row order.
        QTest::addColumn<QString>("yaml");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("auth");
        // Only the server's host differs between the two single-context files, so a difference in
        // what is shown comes from it alone.
        const auto single = [](const QString &server) {
            return QStringLiteral("kind: Config\ncurrent-context: one\nclusters:\n- name: c\n  cluster: {server: \"https:/"
                                  "/%1\"}\ncontexts:\n- name: one\n  context: {cluster: c, user: u}\nusers:\n"
                                  "- name: u\n  user: {token: t}\n")
                .arg(server);
        };
        QTest::newRow("one OpenShift context") << single(QStringLiteral("api.openshift.example:6443")) << QString()
                                               << QStringList{u"one=OpenShift"_s} << false << u"OpenShift"_s
                                               << u"Bearer token"_s;
        // This user has a token too, yet no sign-in is expected: the details leave it out along
        // with the provider.
        QTest::newRow("one context of no known cloud") << single(QStringLiteral("10.0.0.5:6443")) << QString()
                                                       << QStringList{} << false << QString() << QString();
        // Three badges for five contexts: "lab" is of no known cloud and "orphan" has no details.
        const QStringList managed{u"shop-prod=EKS"_s, u"gke_ops_europe-west1_ops=GKE"_s, u"dev=AKS"_s};
        QTest::newRow("several, a managed one chosen") << managedKubeconfig << u"dev"_s << managed << true
                                                       << u"Azure Kubernetes Service"_s
                                                       << u"kubelogin get-token --server-id"_s;
        QTest::newRow("several, one of no known cloud chosen")
            << managedKubeconfig << u"lab"_s << managed << true << QString() << QString();
    }
    void detailsOfTheChosenContext()
    {
        QFETCH(QString, yaml);
        QFETCH(QString, chosen);
        QFETCH(QStringList, badges);
        QFETCH(bool, picker);
        QFETCH(QString, provider);
        QFETCH(QString, auth);
        ImportFixture f;
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        sheet.model().replaceText(yaml);
        waitForDetection(sheet.model());
        if (!chosen.isEmpty())
            sheet.model().selectContext(chosen);
        if (chosen == u"dev") // the managed cloud's prerequisites are checked; let that finish
            QTRY_VERIFY_WITH_TIMEOUT(sheet.model().diagnostic(), kDeadline);
        sheet.show();
        // The sheet makes rows anew when something changes, and an old hidden one may still be
        // among its children. Only the visible ones count.
        const auto shown = [&sheet](const QString &name) {
            QList<QWidget *> found;
            for (QWidget *widget : sheet.findChildren<QWidget *>(name))
                if (widget->isVisibleTo(&sheet))
                    found << widget;
            return found;
        };
        QStringList drawnBadges;
        // The badge's parent is the context's row, named like "context:dev"; mid(8) cuts off
        // "context:" and leaves "dev".
        for (QWidget *badge : shown(u"providerBadge"_s))
            for (const QLabel *text : badge->findChildren<QLabel *>())
                if (!text->text().isEmpty())
                    drawnBadges << badge->parentWidget()->objectName().mid(8) + u'=' + text->text();
        QCOMPARE(drawnBadges, badges);
        // Picker and read-only field exclude each other, so one of the counts is 1 and the other
        // 0.
        QCOMPARE(shown(u"contextPicker"_s).size(), picker ? 1 : 0);
        QCOMPARE(shown(u"contextField"_s).size(), picker ? 0 : 1);
        if (!picker)
            QCOMPARE(qobject_cast<QLabel *>(shown(u"contextField"_s).first())->text(), u"one"_s);
        const QList<QWidget *> providerName = shown(u"providerName"_s);
        const QList<QWidget *> authField = shown(u"authLabel"_s);
        // A missing widget is turned into an empty text, which lets one comparison cover both "not
        // shown" and the wrong words.
        QCOMPARE(providerName.isEmpty() ? QString() : qobject_cast<QLabel *>(providerName.first())->text(), provider);
        // The tool tip holds the whole sign-in, whereas the text on the label may be shortened to
        // its width.
        QCOMPARE(authField.isEmpty() ? QString() : authField.first()->toolTip(), auth);
        QCOMPARE(shown(u"environment.dev"_s).size(), 1);
    }

    // The Auth field gives the sign-in the room it has: a label that fits is shown whole, a
    // longer one is shortened in the middle, the plug-in's name and the end both in sight.
    void authFieldShortensInTheMiddle_data()
    {
        // The argument is put after "eks", so the two labels are "aws eks get-token" and one with
        // 150 times "x" in its middle.
        QTest::addColumn<QString>("argument");
        QTest::newRow("fits") << QStringLiteral("get-token");
        QTest::newRow("too long") << QStringLiteral("get-token-") + QString(150, u'x') + QStringLiteral("-end");
    }
    void authFieldShortensInTheMiddle()
    {
        QFETCH(QString, argument);
        const QString config = QStringLiteral("apiVersion: v1\nkind: Config\ncurrent-context: shop\nclusters:\n"
                                              "- name: eks\n  cluster: {server: \"https:/"
                                              "/ABC123.gr7.eu-west-1.eks.amazonaws.com\"}\n"
                                              "contexts:\n- name: shop\n  context: {cluster: eks, user: u}\n"
                                              "users:\n- name: u\n  user:\n    exec:\n"
                                              "      apiVersion: client.authentication.k8s.io/v1beta1\n"
                                              "      command: /usr/local/bin/aws\n      args: [eks, %1]\n");
        ImportFixture f;
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        sheet.model().replaceText(config.arg(argument));
        waitForDetection(sheet.model());
        // The finished check may add a card to the sheet; waiting for it first keeps the layout
        // still while the field is measured.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.model().diagnostic(), kDeadline);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *auth = sheet.findChild<QLabel *>(QStringLiteral("authLabel"));
        QVERIFY(auth);
        const QString whole = QStringLiteral("aws eks ") + argument;
        QCOMPARE(auth->toolTip(), whole);
        // The room inside the label's margins, compared with the width of the text in the label's
        // own font.
        const int room = auth->contentsRect().width();
        const int shown = auth->fontMetrics().horizontalAdvance(auth->text());
        QVERIFY2(shown <= room, qPrintable(QStringLiteral("%1 > %2").arg(shown).arg(room)));
        // The font in use decides what fits, so the branch goes by the measured width and not by
        // the name of the data row. A label that fits must be unchanged, and there the test ends.
        if (auth->fontMetrics().horizontalAdvance(whole) <= room) {
            QCOMPARE(auth->text(), whole);
            return;
        }
        // The start holds the command and its first argument and the end holds "x-end", so what
        // the ellipsis replaces can only be taken from the run of "x".
        QVERIFY(auth->text().startsWith(QStringLiteral("aws eks get-token")));
        QVERIFY(auth->text().endsWith(QStringLiteral("x-end")));
        QVERIFY(auth->text().contains(QChar(0x2026)));
        // Shortened no further than the field needs.
        QVERIFY2(room - shown < 3 * auth->fontMetrics().horizontalAdvance(u'x'),
                 qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(room)));
    }

    // Text the reader refuses still lists its contexts; the details stay those of the last text
    // that parsed, and emptying the text clears them but keeps the choice.
    void refusedTextKeepsTheLastDetails()
    {
        ImportFixture f;
        KubernetesImportModel model(f.store, f.modelEnvironment());
        model.replaceText(managedKubeconfig);
        waitForDetection(model);
        QCOMPARE(model.contextName(), QStringLiteral("shop-prod"));
        // Four of the five contexts have details: "orphan" names a cluster that is not there.
        QCOMPARE(model.contextInfos().size(), 4);

        // The kind alone makes the reader refuse this. The rest tries the forms in which names
        // must still be found: in quotes, on the line after the dash, a quoted current-context,
        // and an entry under "users:" that must not be taken for a context.
        const QString broken = QStringLiteral("kind: Foo\ncurrent-context: 'b'\ncontexts:\n- name: \"a\"\n  context: "
                                              "{}\n-\n  name: b\nusers:\n- name: not-a-context\n");
        QVERIFY(!detectKubeconfig(broken).infos);
        model.replaceText(broken);
        waitForDetection(model);
        QCOMPARE(model.detected().names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(model.detected().current, QStringLiteral("b"));
        // "shop-prod" is not in the new list, so the choice moves to the current context.
        QCOMPARE(model.contextName(), QStringLiteral("b"));
        // These are still the four of managedKubeconfig, and neither "a" nor "b" is among them.
        QCOMPARE(model.contextInfos().size(), 4);

        // Picks the context that is not the current one, so that its survival below can be told
        // from a fresh choice, which would be "b".
        model.selectContext(QStringLiteral("a"));
        model.editText(QString());
        QVERIFY(model.detected().names.isEmpty());
        QVERIFY(model.contextInfos().isEmpty());
        QCOMPARE(model.contextName(), QStringLiteral("a"));
        model.replaceText(broken + QStringLiteral("# a comment\n"));
        waitForDetection(model);
        // The text is back and the choice of "a" still holds, although current-context says "b".
        QCOMPARE(model.contextName(), QStringLiteral("a"));

        // Windows line ends: "contexts:" with its carriage return opens no list.
        model.replaceText(QString(broken).replace(u'\n', QStringLiteral("\r\n")));
        waitForDetection(model);
        QVERIFY(model.detected().names.isEmpty());
    }

    // Emptying the text drops the check still running for the text that was there: no report
    // comes back over the empty buffer. The same text again gets its report.
    void emptiedTextDropsTheCheckInFlight()
    {
        ImportFixture f;
        KubernetesImportModel model(f.store, f.modelEnvironment());
        QSignalSpy reports(&model, &KubernetesImportModel::diagnosticChanged);
        model.replaceText(managedKubeconfig);
        waitForDetection(model);
        QVERIFY(!model.diagnostic()); // shop-prod's check is under way
        model.editText(QString());
        // That something does not happen cannot be awaited by a signal, so the event loop is given
        // a fixed time. A late report would show in the model and in the spy's count.
        QTest::qWait(1500);
        QVERIFY(!model.diagnostic());
        QCOMPARE(reports.count(), 0);
        QCOMPARE(model.contextName(), QStringLiteral("shop-prod"));

        model.replaceText(managedKubeconfig);
        // The context is the same as before the text was emptied, so the new check must come from
        // the text and not from a change of choice.
        QVERIFY(reports.wait(kDeadline));
        QCOMPARE(model.diagnostic()->provider, Provider::eks);
    }

    // Typing reads the text once the keys pause, off the UI thread, and the choice the user
    // made survives edits while its context is still there.
    void typingIsReadOncePerPause()
    {
        ImportFixture f;
        // The keys follow each other much faster than 150 ms, so all of them fall into one pause.
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment(150));
        KubernetesImportModel &model = sheet.model();
        QSignalSpy readings(&model, &KubernetesImportModel::detectionFinished);
        sheet.show();
        sheet.editor()->setFocus();
        type(sheet.editor(), QStringLiteral("contexts:\n- name: alpha\n  context: {cluster: c}\n- name: gamma\n  context: {cluster: c}\n"));
        // The model has the text at once, key by key; only the reading waits.
        QVERIFY(!sheet.model().yamlText().isEmpty());
        QCOMPARE(readings.count(), 0);
        // The list appears with the first key, before the reading.
        QTRY_VERIFY_WITH_TIMEOUT(texts(sheet).contains(QStringLiteral("Detected contexts (0)")), kDeadline);
        QVERIFY(readings.wait(kDeadline));
        // Twice the pause, which gives an unwanted second reading time to turn up in the count.
        QTest::qWait(300);
        QCOMPARE(readings.count(), 1);
        QCOMPARE(model.detected().names, (QStringList{QStringLiteral("alpha"), QStringLiteral("gamma")}));
        QCOMPARE(model.contextName(), QStringLiteral("alpha"));

        // "gamma" is not the context the model would pick by itself, so keeping it after the next
        // edit shows that the user's choice is respected.
        model.selectContext(QStringLiteral("gamma"));
        // Goes on at the end of the text, where the cursor was left, and so adds a third context
        // to the list.
        type(sheet.editor(), QStringLiteral("- name: delta\n  context: {cluster: c}\n"));
        QVERIFY(readings.wait(kDeadline));
        QCOMPARE(model.contextName(), QStringLiteral("gamma"));
        QCOMPARE(readings.count(), 2);

        // The next text is given to the model directly. With the editor's signals blocked, what
        // happens in the editor cannot come back as one more edit.
        const QSignalBlocker noEditor(sheet.editor());
        // "gamma" is gone from this text. The choice falls to the current context, "delta", and
        // not to the first in the list, "alpha".
        model.editText(QStringLiteral("current-context: delta\ncontexts:\n- name: alpha\n  context: {}\n- name: delta\n  context: {}\n"));
        QVERIFY(readings.wait(kDeadline));
        QCOMPARE(model.contextName(), QStringLiteral("delta"));
    }

    // The chosen context's cloud tools, checked off the UI thread against a folder of stubs;
    // only the newest choice's report shows.
    void prerequisitesOfTheChosenCloud()
    {
        ImportFixture f;
        // With a package manager present the report can offer install commands.
        f.addTool(QStringLiteral("apt-get"));
        KubernetesImportModel model(f.store, f.modelEnvironment());
        // Listens before the text goes in, so that no report can arrive unnoticed.
        QSignalSpy reports(&model, &KubernetesImportModel::diagnosticChanged);
        model.replaceText(managedKubeconfig);
        waitForDetection(model);
        QVERIFY(reports.wait(kDeadline));
        QVERIFY(model.diagnostic());
        QCOMPARE(model.diagnostic()->provider, Provider::eks);
        KubernetesImportPrerequisites card = importPrerequisites(*model.diagnostic());
        QVERIFY(card.shown);
        QVERIFY(card.blocking);
        QCOMPARE(card.missingRequired.size(), 2); // aws, and the legacy authenticator in its place
        // Two tools are missing, yet there is a single command.
        QCOMPARE(card.installCommands, QStringLiteral("sudo apt-get install awscli"));

        // Quick successive choices: the last one's report is the one kept.
        f.addTool(QStringLiteral("kubelogin"));
        // The three choices follow without a turn of the event loop, so no report can be delivered
        // between them.
        model.selectContext(QStringLiteral("gke_ops_europe-west1_ops"));
        model.selectContext(QStringLiteral("shop-prod"));
        model.selectContext(QStringLiteral("dev"));
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnostic() && model.diagnostic()->provider == Provider::aks, kDeadline);
        // Leaves time for the checks of the two earlier choices to end; a late report from one of
        // them would replace the right one here.
        QTest::qWait(300);
        QCOMPARE(model.diagnostic()->provider, Provider::aks);
        card = importPrerequisites(*model.diagnostic());
        QVERIFY(!card.blocking);
        // The sign-in tool was added above, so nothing required is missing, and without a missing
        // required tool there is no command to copy.
        QCOMPARE(card.missingOptional.size(), 1); // az
        QVERIFY(!card.installCommands);

        // A cloud without managed tools clears the report at once.
        model.selectContext(QStringLiteral("lab"));
        // Looked at without waiting: the old report must be gone as the choice returns, not after
        // a check.
        QVERIFY(!model.diagnostic());

        // With aws the legacy authenticator becomes optional: an amber card; with both, none.
        f.addTool(QStringLiteral("aws"));
        model.selectContext(QStringLiteral("shop-prod"));
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnostic(), kDeadline);
        card = importPrerequisites(*model.diagnostic());
        QVERIFY(card.shown && !card.blocking);
        QCOMPARE(card.missingOptional.size(), 1);
        f.addTool(QStringLiteral("aws-iam-authenticator"));
        // Choosing "lab" in between clears the report. The wait below then sees the new report and
        // not the one made before the tool was added.
        model.selectContext(QStringLiteral("lab"));
        model.selectContext(QStringLiteral("shop-prod"));
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnostic(), kDeadline);
        QVERIFY(!importPrerequisites(*model.diagnostic()).shown);
    }

    // The card under the details: red with its required rows and a copy of their install
    // commands while a required tool is missing; amber without a copy button when only an
    // optional tool is missing.
    void prerequisitesCardOfTheChosenContext()
    {
        ImportFixture f;
        f.addTool(QStringLiteral("apt-get"));
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        // A rebuild hides the old card before it goes.
        const auto title = [&sheet]() -> QLabel * {
            for (QLabel *label : sheet.findChildren<QLabel *>(QStringLiteral("prerequisitesTitle")))
                if (label->isVisibleTo(&sheet))
                    return label;
            return nullptr;
        };
        const auto copyButton = [&sheet]() -> QPushButton * {
            for (QPushButton *button : sheet.findChildren<QPushButton *>(QStringLiteral("copyInstallCommand")))
                if (button->isVisibleTo(&sheet))
                    return button;
            return nullptr;
        };
        // Uses title() without testing it, so it may be called only while a card is visible. Empty
        // labels, such as those holding just a picture, are left out.
        const auto cardTexts = [&] {
            QStringList found;
            for (const QLabel *label : title()->parentWidget()->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    found << label->text();
            return found;
        };
        model.replaceText(managedKubeconfig);
        waitForDetection(model);
        QTRY_VERIFY_WITH_TIMEOUT(title(), kDeadline);
        QCOMPARE(title()->text(), QStringLiteral("Missing prerequisites"));
        const KubernetesImportPrerequisites card = importPrerequisites(*model.diagnostic());
        QCOMPARE(card.missingRequired.size(), 2);
        // Built in the order the card shows it: the title, then for each tool its name, its state,
        // its description and, where there is one, its install command.
        QStringList expected{QStringLiteral("Missing prerequisites")};
        for (const K8sDepCheck &check : card.missingRequired) {
            expected << check.name << QStringLiteral("not installed") << check.description;
            if (check.installCmd)
                expected << *check.installCmd;
        }
        QCOMPARE(cardTexts(), expected);
        // The style sheet is searched for the red at a quarter of its strength, spelt by the same
        // helper, so that the notation of the colour plays no part.
        QVERIFY(title()->parentWidget()->styleSheet().contains(k8sdiag::rgba(QColor(QStringLiteral("#F87171")), 0.25)));
        QPushButton *copy = copyButton();
        QVERIFY(copy);
        // Emptied first, so that text left from elsewhere cannot pass for the button's work.
        QApplication::clipboard()->clear();
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sudo apt-get install awscli"));
        // Each row's documentation link is an 11-point symbol.
        int links = 0;
        for (const QPushButton *docs : title()->parentWidget()->findChildren<QPushButton *>())
            if (docs->toolTip() == u"Open documentation") {
                ++links;
                QCOMPARE(docs->iconSize(), QSize(13, 13));
            }
        QCOMPARE(links, card.missingRequired.size());
        // Each row lies under a half-point rule: at one device pixel it is drawn at half strength.
        const QList<QWidget *> rules = title()->parentWidget()->findChildren<QWidget *>(QStringLiteral("prerequisiteRowRule"));
        QCOMPARE(rules.size(), card.missingRequired.size());
        // A transparent image shows how strongly the rule itself is drawn, as nothing else adds to
        // its alpha.
        QImage drawn(rules.first()->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would make each pixel opaque.
        rules.first()->render(&drawn, {}, {}, QWidget::DrawChildren);
        QCOMPARE(drawn.height(), 1);
        // 255 * 0.15 is 38.25, rounded to 38; with one step either way an alpha of 37 to 39
        // passes.
        QVERIFY(qAbs(qAlpha(drawn.pixel(0, 0)) - qRound(255 * 0.15)) <= 1);

        // Azure with its sign-in tool: only the optional command-line tool is missing.
        f.addTool(QStringLiteral("kubelogin"));
        model.selectContext(QStringLiteral("dev"));
        // Waits for the title's text and not just for a card, since the red one may still be on
        // screen when the choice changes.
        QTRY_VERIFY_WITH_TIMEOUT(title() && title()->text() == QStringLiteral("Configuration warnings"), kDeadline);
        QVERIFY(title()->parentWidget()->styleSheet().contains(k8sdiag::rgba(QColor(QStringLiteral("#F59E0B")), 0.25)));
        QVERIFY(!copyButton());
        // One row is left, for the one optional tool.
        QCOMPARE(cardTexts().count(QStringLiteral("not installed")), 1);

        // A cloud without managed tools: no card.
        model.selectContext(QStringLiteral("lab"));
        QTRY_VERIFY(!title());
    }

    // The sheet runs the quick check: Google accounts are not listed, so nobody signed in does
    // not block an import whose tools are all there.
    void sheetCheckLeavesGoogleAccountsOut()
    {
        ImportFixture f;
        // Both tools the Google cluster needs are there, so whatever still blocked would have to
        // come from the accounts.
        f.addTool(QStringLiteral("gcloud"));
        f.addTool(QStringLiteral("gke-gcloud-auth-plugin"));
        KubernetesImportModel model(f.store, f.modelEnvironment());
        model.replaceText(managedKubeconfig);
        waitForDetection(model);
        model.selectContext(QStringLiteral("gke_ops_europe-west1_ops"));
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnostic() && model.diagnostic()->provider == Provider::gke, kDeadline);
        // Unset means that the accounts were not looked at. A state that is set and names no
        // active account would block, as googleAccountState shows.
        QVERIFY(!model.diagnostic()->gcpAuthState);
        QVERIFY(!model.diagnostic()->isBlocking());
        QVERIFY(!importPrerequisites(*model.diagnostic()).blocking);
    }

    // A check still waiting for a worker when the sheet closes never calls the environment,
    // whose functions read what the sheet's owner owns.
    void checksLeaveTheEnvironmentOnceTheModelIsGone()
    {
        ImportFixture f;
        // Shared, because the function that counts is copied into the model's environment and the
        // number is read after the model is gone.
        auto calls = std::make_shared<std::atomic_int>(0);
        KubernetesImportModel::Environment environment = f.modelEnvironment();
        // Captures a copy of the search and not the fixture, so the count is the only thing this
        // function touches outside itself.
        environment.toolSearch = [calls, search = f.search()] {
            ++*calls;
            return search;
        };
        // On the heap, so that the test can end the model's life at a chosen moment.
        auto model = std::make_unique<KubernetesImportModel>(f.store, environment);
        QSignalSpy reports(model.get(), &KubernetesImportModel::diagnosticChanged);
        model->replaceText(managedKubeconfig);
        waitForDetection(*model);
        QVERIFY(reports.wait(kDeadline));
        const int before = calls->load();
        // One check, one call; the count below is held against this number.
        QCOMPARE(before, 1);

        // Every worker busy: the next check waits in the queue while the model goes.
        QThreadPool &pool = *backgroundPool();
        // `started` counts the workers that have begun and `release` holds them. With 4 workers
        // the test goes on once it has taken 4 permits from `started`, which means that no worker
        // is left for another job.
        QSemaphore started;
        QSemaphore release;
        const int workers = pool.maxThreadCount();
        // However the test ends, the workers are let go before the semaphores they wait on.
        const auto letGo = qScopeGuard([&] {
            // On the normal path the workers have been released already and these permits are left
            // over; after a failed check they are what lets the workers end.
            release.release(workers);
            pool.waitForDone(kDeadline);
        });
        for (int i = 0; i < workers; ++i)
            pool.start([&] {
                // Reported before blocking, otherwise the test would wait for a sign that never
                // comes.
                started.release();
                release.acquire();
            });
        QVERIFY(started.tryAcquire(workers, kDeadline));
        // This choice queues a check that no worker can take yet, and the model is destroyed
        // before one is free.
        model->selectContext(QStringLiteral("gke_ops_europe-west1_ops"));
        model.reset();
        release.release(workers);
        // The queued check has had its turn once the pool is done, so a call to the environment
        // would be in the count by now.
        QVERIFY(pool.waitForDone(kDeadline));
        QCOMPARE(calls->load(), before);
    }

    // The Google Cloud sign-in: known accounts but none active is blocking even with every tool.
    void googleAccountState()
    {
        // Built by hand, without a model or any tools: importPrerequisites depends on the report
        // alone.
        K8sProviderDiagnosticReport report;
        report.provider = Provider::gke;
        // One known account and none active.
        report.gcpAuthState = K8sGCPAuthState{{QStringLiteral("ada@example.com")}, std::nullopt, false, std::nullopt};
        KubernetesImportPrerequisites card = importPrerequisites(report);
        QVERIFY(card.blocking && card.shown && card.noActiveGoogleAccount);
        report.gcpAuthState->activeAccount = QStringLiteral("ada@example.com");
        card = importPrerequisites(report);
        // With an active account nothing blocks and nothing is missing, yet the card is still
        // shown.
        QVERIFY(!card.blocking && card.shown && card.missingRequired.isEmpty() && card.missingOptional.isEmpty());
        // Commands shared by two missing tools are copied once; without a package manager none.
        K8sDepCheck one;
        one.name = QStringLiteral("a");
        one.required = true;
        one.installCmd = QStringLiteral("sudo apt-get install x");
        // A copy under another name: two missing tools with the very same install command.
        K8sDepCheck two = one;
        two.name = QStringLiteral("b");
        report.depChecks = {one, two};
        report.packageManagerPath = QStringLiteral("/usr/bin/apt-get");
        QCOMPARE(importPrerequisites(report).installCommands, QStringLiteral("sudo apt-get install x"));
        // The checks still carry their commands, but without a package manager none may be
        // offered.
        report.packageManagerPath.reset();
        QVERIFY(!importPrerequisites(report).installCommands);
    }

    // The chosen context, with the chosen environment, becomes a saved cluster that connects
    // to the test server; failures stay in the sheet.
    void importsTheChosenContext()
    {
        ImportFixture f;
        ServedCluster served;
        bool closed = false;
        KubernetesImportSheet sheet(f.store, [&] { closed = true; }, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        // The file's current context is "alpha". Choosing "beta" below shows that the import goes
        // by the choice and not by the file.
        model.replaceText(servedKubeconfig(served.server));
        waitForDetection(model);
        model.selectContext(QStringLiteral("beta"));
        model.setEnvironment(EnvironmentID::staging);
        QSignalSpy imported(&model, &KubernetesImportModel::imported);
        QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
        // The signal may have come during the click already, and wait() notices only later ones,
        // so the count is looked at first.
        QVERIFY(imported.count() == 1 || imported.wait(kDeadline));
        QVERIFY(closed);
        QCOMPARE(f.store.clusters().size(), 1);
        const KubernetesClusterRecord record = f.store.clusters().first();
        QCOMPARE(record.contextName, QStringLiteral("beta"));
        QCOMPARE(record.environmentId, EnvironmentID::staging);
        // "beta" names no namespace in the file, whereas "alpha" names "shop", so a mix-up of the
        // two would show here.
        QCOMPARE(record.namespace_, QStringLiteral("default"));
        QCOMPARE(record.colorHex, QStringLiteral("#4A90D9"));
        // The saved copy is cut down to the chosen context: "beta" is in it and "alpha" is not.
        const QString snapshot = KubeconfigSnapshot::read(record.id).value_or(QString());
        QVERIFY(snapshot.contains(QStringLiteral("beta")));
        QVERIFY(!snapshot.contains(QStringLiteral("alpha")));
        // Polls the log, as the event may be written after the import has been announced. It must
        // carry no environment although staging was chosen.
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::any_of(f.audit.recentEvents(),
                                                     [](const AuditEvent &event) {
                                                         return event.action
                                                                    == QStringLiteral("kubernetes.cluster.imported")
                                                             && event.targetName == QStringLiteral("beta")
                                                             && !event.environment;
                                                     }),
                                 kDeadline);
        // Connecting goes on after the import, and a client for the record shows that it worked.
        QTRY_VERIFY_WITH_TIMEOUT(f.store.apiClient(record.id), kDeadline);

        // Refusals keep the sheet open with the store's text; the button works again.
        const auto refused = [&](const QString &context, const QString &message) {
            // Reset each time, since the successful import has set it. The checks in here leave
            // only the lambda when they fail.
            closed = false;
            model.selectContext(context);
            model.startImport();
            QTRY_VERIFY_WITH_TIMEOUT(!model.isImporting(), kDeadline);
            QCOMPARE(model.errorMessage().value_or(QString()), message);
            QVERIFY(!closed);
            QVERIFY(sheet.importButton()->isEnabled());
            QVERIFY(texts(sheet).contains(message));
        };
        // "beta" was imported from this very server a moment ago; server and context together make
        // the duplicate.
        refused(QStringLiteral("beta"), QStringLiteral("Invalid kubeconfig: Cluster with this server + context already exists"));
        // The context exists but points to the undefined cluster "gone", and the message names the
        // cluster, not the context.
        refused(QStringLiteral("lost"), QStringLiteral("Cluster 'gone' has no server URL"));
        // The chosen name goes as it is spelt, never as another context's.
        refused(QStringLiteral(" beta"), QStringLiteral("Invalid kubeconfig: Context ' beta' not found"));
        model.replaceText(QStringLiteral("kind: Foo\n"));
        waitForDetection(model);
        // The kind is looked at before the context: the same empty choice gets another message
        // below, where the kind is right.
        refused(QString(), QStringLiteral("Invalid kubeconfig: kind must be Config (got 'Foo')"));
        model.replaceText(QStringLiteral("apiVersion: v1\nkind: Config\n"));
        waitForDetection(model);
        refused(QString(), QStringLiteral("Invalid kubeconfig: Context '' not found"));
        // None of the refusals has left a record behind.
        QCOMPARE(f.store.clusters().size(), 1);

        // From a file: a relative token file is the one beside that file.
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath(QStringLiteral("dev.yaml"));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // Swaps the token for a token file given without a folder. The file itself is never made,
        // as the import only has to write down its path.
        saved.write(servedKubeconfig(served.server)
                        .replace(QStringLiteral("{token: token}"), QStringLiteral("{tokenFile: token.txt}"))
                        .toUtf8());
        saved.close();
        QVERIFY(model.loadFile(file));
        waitForDetection(model);
        // "beta" from this server would be refused as a duplicate, so the other context is taken.
        model.selectContext(QStringLiteral("alpha"));
        model.startImport();
        QVERIFY(imported.count() == 2 || imported.wait(kDeadline));
        // The snapshot lies in another folder than the file it came from. The relative name must
        // therefore be saved as a full path, here the one in `elsewhere`.
        const QString fromFile = KubeconfigSnapshot::read(f.store.clusters().last().id).value_or(QString());
        QVERIFY2(fromFile.contains(u"\"tokenFile\": \""_s + elsewhere.filePath(u"token.txt"_s) + u'"'),
                 qPrintable(fromFile));
    }

    // The Import button follows the text alone: grey and disabled while there is none, blue
    // once there is, and while an import runs it stays blue, disabled and says so.
    void importButtonFollowsTheText()
    {
        ImportFixture f;
        // The answer to the plug-in question, held back by the test. Until it is given the import
        // stays under way, which leaves time to look at the button.
        QPromise<bool> pluginAnswer;
        pluginAnswer.start();
        KubernetesStore::Environment environment = f.storeEnvironment();
        environment.confirmExecPlugin = [answer = pluginAnswer.future()](QString, QStringList) {
            return answerOf(answer);
        };
        // Replaces the environment the fixture installed, and it has to happen before the import
        // asks its question.
        f.store.setEnvironment(std::move(environment));
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPushButton *button = sheet.importButton();
        // Reads one pixel 4 from the left edge at half height, inside the border and clear of the
        // text in the middle.
        const auto background = [button] { return button->grab().toImage().pixelColor(4, button->height() / 2); };
        // Gives the heading of the contexts list, or nothing while there is no such list.
        const auto listed = [&sheet] { return texts(sheet).filter(QStringLiteral("Detected contexts")); };
        const QColor grey(0x34, 0x37, 0x3F);
        const QColor blue(0x3B, 0x82, 0xF6);

        QCOMPARE(model.tab(), ImportTab::paste);
        QVERIFY(sheet.editor()->isVisible());
        QVERIFY(listed().isEmpty());
        QCOMPARE(button->text(), QStringLiteral("Import Cluster"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(background(), grey);

        // A single letter is no kubeconfig at all, which shows that the button asks for text and
        // not for contexts.
        QTest::keyClicks(sheet.editor(), QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList{QStringLiteral("Detected contexts (0)")}, kDeadline);
        QVERIFY(texts(sheet).contains(QStringLiteral("No contexts detected \u2014 check your YAML")));
        // The paste tab's stack: its heading, the editor and the contexts list 8 apart.
        QWidget *content = sheet.findChild<QScrollArea *>()->widget();
        // Positions are taken within the scrolled content, so how far it is scrolled makes no
        // difference.
        const auto top = [content](const QWidget *widget) { return widget->mapTo(content, QPoint(0, 0)).y(); };
        const auto labelled = [&sheet](const QString &text) {
            for (QLabel *label : sheet.findChildren<QLabel *>())
                if (label->isVisibleTo(&sheet) && label->text() == text)
                    return label;
            // The cast gives both returns the same type, which a lambda without a declared return
            // type needs.
            return static_cast<QLabel *>(nullptr);
        };
        // Measuring has to wait until the new list is there and the layout has placed it.
        QTRY_VERIFY(content->layout()->geometry().isValid() && labelled(QStringLiteral("Detected contexts (0)")));
        const QWidget *heading = labelled(QStringLiteral("Paste kubeconfig YAML"));
        QVERIFY(heading);
        QCOMPARE(top(sheet.editor()) - (top(heading) + heading->height()), 8);
        // Counts the editor as 220 high, so the list's heading has to start 228 below the editor's
        // top.
        QTRY_COMPARE(top(labelled(QStringLiteral("Detected contexts (0)"))) - (top(sheet.editor()) + 220), 8);
        QVERIFY(button->isEnabled());
        QCOMPARE(background(), blue);
        QTest::keyClick(sheet.editor(), Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(listed().isEmpty(), kDeadline);
        QVERIFY(!button->isEnabled());
        QCOMPARE(background(), grey);

        // The plug-in question holds the import open.
        model.replaceText(userConfig(QStringLiteral("    exec:\n      apiVersion: client.authentication.k8s.io/v1beta1\n"
                                                    "      command: aws\n")));
        // This user signs in with a command, so the import has to ask before it may go on.
        waitForDetection(model);
        // Only the button imports: no key of the sheet's does.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&sheet, key, Qt::ControlModifier);
        QVERIFY(!model.isImporting());
        QTest::mouseClick(button, Qt::LeftButton);
        // True as soon as the click returns; the answer is still open, so the state cannot change
        // while the button is looked at.
        QVERIFY(model.isImporting());
        QCOMPARE(button->text(), QStringLiteral("Importing\u2026"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(background(), blue);
        // A second click, now on the disabled button, must not start another import.
        QTest::mouseClick(button, Qt::LeftButton);
        // The user says no. The future must also be finished, as co_await goes on only then.
        pluginAnswer.addResult(false);
        pluginAnswer.finish();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isImporting(), kDeadline);
        QVERIFY(model.errorMessage().has_value());
        QVERIFY(texts(sheet).contains(*model.errorMessage()));
        QCOMPARE(button->text(), QStringLiteral("Import Cluster"));
        QVERIFY(button->isEnabled());
        // A refused plug-in leaves an error in the sheet and no cluster in the store.
        QVERIFY(f.store.clusters().isEmpty());
    }

    // The user's own ~/.kube/config (never the file $KUBECONFIG names), and a file that is not
    // UTF-8 changing nothing.
    void systemAndFileSources()
    {
        const LiveKubeconfigHome home;
        ImportFixture f;
        // This file has one context and the one in the home folder has five, so the count below
        // tells which of them was read.
        QFile other(f.dir.filePath(QStringLiteral("other-config")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("apiVersion: v1\nkind: Config\ncontexts:\n- name: elsewhere\n  context: {cluster: x}\n");
        other.close();
        const KubeconfigVariable variable(other.fileName());
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        model.setTab(ImportTab::system);
        // The home folder has no kubeconfig yet, so the tab offers nothing to load.
        QVERIFY(texts(sheet).contains(QStringLiteral("No kubeconfig found at ~/.kube/config")));
        QVERIFY(!sheet.findChild<QPushButton *>(QStringLiteral("loadSystemConfig")));
        QFile config(home.configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(managedKubeconfig.toUtf8());
        config.close();
        // Leaving the tab and coming back makes it look for the file again, which now exists.
        model.setTab(ImportTab::paste);
        model.setTab(ImportTab::system);
        auto *where = sheet.findChild<QLabel *>(QStringLiteral("systemLocation"));
        QVERIFY(where);
        QCOMPARE(where->toolTip(), "Found at " + home.home() + "/.kube/config");
        auto *load = sheet.findChild<QPushButton *>(QStringLiteral("loadSystemConfig"));
        QVERIFY(load);
        QTest::mouseClick(load, Qt::LeftButton);
        waitForDetection(model);
        QCOMPARE(model.detected().names.size(), 5);

        QFile binary(f.dir.filePath(QStringLiteral("binary.yaml")));
        QVERIFY(binary.open(QIODevice::WriteOnly));
        // The bytes FF and FE never occur in UTF-8, so the file cannot be read as text.
        binary.write("\xff\xfe\x00kind");
        binary.close();
        QVERIFY(!model.loadFile(binary.fileName()));
        // The text loaded from the home folder is still there, untouched by the failed load.
        QCOMPARE(model.yamlText(), managedKubeconfig);

        // The drop zone asks for one file: YAML, then plain text, then any name.
        model.setTab(ImportTab::file);
        auto *drop = sheet.findChild<QPushButton *>(QStringLiteral("chooseFile"));
        QVERIFY(drop);
        QTest::mouseClick(drop, Qt::LeftButton);
        // The dialog is found as a child of the sheet once the click has returned, so opening it
        // does not block.
        auto *chooser = sheet.findChild<QFileDialog *>();
        QVERIFY(chooser);
        QCOMPARE(chooser->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(chooser->nameFilters(),
                 (QStringList{"YAML (*.yaml *.yml)", "Plain text (*.txt)", "All files (*)"}));
        chooser->reject();
    }

    // The found row's path takes the row's whole room: whole while it fits, else shortened in
    // the middle with its start and its end in sight.
    void foundRowShortensThePathOnlyWhenTooLong()
    {
        const LiveKubeconfigHome home;
        ImportFixture f;
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Puts a small kubeconfig into the given home folder, makes it the user's home and returns
        // the label of the row that shows it, or null if none appears in time. Labels found
        // earlier are not to be used after a new call, as the row is remade.
        const auto foundRow = [&](const QString &homeFolder) -> QLabel * {
            QDir().mkpath(homeFolder + QStringLiteral("/.kube"));
            QFile config(homeFolder + QStringLiteral("/.kube/config"));
            if (!config.open(QIODevice::WriteOnly))
                return nullptr;
            config.write("kind: Config\n");
            config.close();
            // The location shown depends on HOME, so it is set before the tab is opened again.
            qputenv("HOME", QFile::encodeName(homeFolder));
            model.setTab(ImportTab::paste);
            model.setTab(ImportTab::system);
            // The row is made again: the one on screen, once laid out.
            QLabel *where = nullptr;
            (void)QTest::qWaitFor([&] {
                for (QLabel *label : sheet.findChildren<QLabel *>(QStringLiteral("systemLocation")))
                    if (label->isVisibleTo(&sheet) && !label->text().isEmpty())
                        where = label;
                return where != nullptr;
            }, kDeadline);
            // The result of the wait is dropped above because null says the same.
            return where;
        };
        QLabel *where = foundRow(home.home());
        QVERIFY(where);
        QCOMPARE(where->text(), "Found at " + home.home() + "/.kube/config");
        // Taken from the first, short path and used for the later ones too, since the sheet keeps
        // its width.
        const int room = where->contentsRect().width();
        QVERIFY2(room > 420, qPrintable(QString::number(room)));
        const QFontMetrics metrics = where->fontMetrics();

        // A path just short of the room.
        QString fits = home.home() + u'/';
        // Measures the text with one more "x" before adding it, so the finished path itself stays
        // more than 12 pixels short of the room. If the room were 450, the text would end below
        // 438.
        while (metrics.horizontalAdvance("Found at " + fits + "x/.kube/config") < room - 12)
            fits += u'x';
        where = foundRow(fits);
        QVERIFY(where);
        QCOMPARE(where->text(), "Found at " + fits + "/.kube/config");

        // Hangs a folder of 80 letters under a path that nearly fills the row, so the text is sure
        // to be too long.
        const QString tooLong = fits + QStringLiteral("/") + QString(80, u'y');
        where = foundRow(tooLong);
        QVERIFY(where);
        // The tool tip still has the whole path, which the label no longer shows.
        QCOMPARE(where->toolTip(), "Found at " + tooLong + "/.kube/config");
        QVERIFY(where->text().contains(u'…'));
        QVERIFY(where->text().startsWith("Found at "));
        QVERIFY(where->text().endsWith(".kube/config"));
        QVERIFY(metrics.horizontalAdvance(where->text()) <= room);
        saveShot(sheet, QStringLiteral("kubernetes-import-sheet-system-long-path"));
    }

    // A scroll bar only while the content is taller than the sheet, as in the app's other lists.
    void scrollBarOnlyWhileTheContentScrolls()
    {
        ImportFixture f;
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *scroll = sheet.findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The layout settles in the event loop, so the heights are polled before the bar is
        // judged.
        QTRY_VERIFY(scroll->widget()->height() <= scroll->viewport()->height());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        // Only the height changes: the vertical bar must come, and the room it takes must not
        // bring a horizontal one.
        sheet.resize(sheet.width(), 320);
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        saveShot(sheet, QStringLiteral("kubernetes-import-sheet-short"));
    }

    // The sheet with three contexts at its own size, and in a short window with keyboard focus
    // on a context row.
    void sheetPictures()
    {
        ImportFixture f;
        f.addTool(QStringLiteral("apt-get"));
        KubernetesImportSheet sheet(f.store, [] {}, f.modelEnvironment());
        KubernetesImportModel &model = sheet.model();
        QString three = managedKubeconfig;
        // Cuts the text where the context "lab" begins and puts the users back on, which drops
        // "lab" and "orphan" and leaves three contexts. The search includes the next line, because
        // the clusters have a "- name: lab" of their own further up.
        three.truncate(three.indexOf(QStringLiteral("- name: lab\n  context")));
        three += managedKubeconfig.mid(managedKubeconfig.indexOf(QStringLiteral("users:")));
        model.replaceText(three);
        waitForDetection(model);
        // Waits for the check, so that its card is in the picture.
        QTRY_VERIFY_WITH_TIMEOUT(model.diagnostic(), kDeadline);
        sheet.show();
        QVERIFY(texts(sheet).contains(QStringLiteral("Detected contexts (3)")));
        QVERIFY(texts(sheet).contains(QStringLiteral("Missing prerequisites")));
        QVERIFY(texts(sheet).contains(QStringLiteral("Amazon Elastic Kubernetes Service")));
        // The cloud's own icon, in the context row's badge and in the details' provider row.
        QList<int> eksIcons;
        // Goes through all widgets and picks the icons by their C++ type, then keeps only those of
        // the chosen cloud.
        for (QWidget *child : sheet.findChildren<QWidget *>())
            if (const auto *icon = dynamic_cast<K8sProviderIcon *>(child); icon && icon->provider() == Provider::eks)
                eksIcons << icon->width();
        // Sorted, since the order of the children says nothing: the smaller icon is the badge's
        // and the larger one the details'.
        std::ranges::sort(eksIcons);
        QCOMPARE(eksIcons, (QList<int>{9, 13}));
        // The badge is a capsule: its corner stays clear of the tint its inside has.
        auto *badge = sheet.findChild<QWidget *>(QStringLiteral("providerBadge"));
        QVERIFY(badge && badge->height() >= 8);
        const QImage drawn = badge->grab().toImage();
        // Compares a pixel in the corner with one at half height near the left end. In a plain
        // rectangle both would have the same tint.
        QCOMPARE_NE(drawn.pixelColor(1, 1), drawn.pixelColor(3, drawn.height() / 2));
        // The picker lists the names; the current context's "(default)" is drawn after its name
        // in the secondary colour.
        auto *picker = sheet.findChild<QComboBox *>(QStringLiteral("contextPicker"));
        QVERIFY(picker);
        QCOMPARE(picker->currentText(), QStringLiteral("shop-prod"));
        // The item's text is the bare name, so nothing drawn beside a name can get into the
        // choice.
        QCOMPARE(picker->itemText(1), QStringLiteral("gke_ops_europe-west1_ops"));
        const QImage box = picker->grab().toImage();
        const int nameEnd = picker->fontMetrics().horizontalAdvance(QStringLiteral("shop-prod"));
        bool secondary = false;
        // Searches from the width of the name to the right edge and stops at the first hit.
        for (int x = nameEnd; x < box.width() && !secondary; ++x)
            for (int y = 0; y < box.height() && !secondary; ++y) {
                const QColor c = box.pixelColor(x, y);
                // 0xA0 is 160, so each channel may lie between 155 and 165, which allows for
                // slightly blended pixels.
                secondary = std::abs(c.red() - 0xA0) < 6 && std::abs(c.green() - 0xA0) < 6 && std::abs(c.blue() - 0xA0) < 6;
            }
        QVERIFY(secondary);
        saveShot(sheet, QStringLiteral("kubernetes-import-sheet"));

        QWidget window;
        window.resize(900, 500);
        QPalette backdrop = window.palette();
        backdrop.setColor(QPalette::Window, QColor(0x10, 0x11, 0x12));
        window.setPalette(backdrop);
        window.setAutoFillBackground(true);
        // From here on the window is the sheet's parent, and its 500 points of height are less
        // than the sheet would take by itself.
        sheet.setParent(&window);
        // The sheet is the test's, not the window's, also when a check below fails: the
        // window would delete it and the test's frame then end it a second time.
        const auto giveBack = qScopeGuard([&sheet] { sheet.setParent(nullptr); });
        sheet.move((900 - sheet.width()) / 2, 0);
        sheet.resize(560, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *row = sheet.findChild<QPushButton *>(QStringLiteral("context:dev"));
        QVERIFY(row);
        // Focus given as if by the Tab key, so the row is drawn the way a keyboard user sees it.
        row->setFocus(Qt::TabFocusReason);
        // Space presses a focused button. The press remakes the rows, so `row` must not be used
        // after it.
        QTest::keyClick(row, Qt::Key_Space);
        QCOMPARE(model.contextName(), QStringLiteral("dev"));
        // The row is made again with the choice; the keyboard focus moves to the new one.
        const auto focusedRow = [&] {
            // Asks the application for the focused widget and compares names, because the new row
            // is another object than the one that was pressed.
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->objectName() == QStringLiteral("context:dev") && focus->isVisible();
        };
        QTRY_VERIFY_WITH_TIMEOUT(focusedRow(), kDeadline);
        saveShot(window, QStringLiteral("kubernetes-import-sheet-900x500"));
    }
};

OBRE_TEST(ClusterImportTest)

#include "ClusterImportTest.moc"
