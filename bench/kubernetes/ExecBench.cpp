// 10 MB through a pod exec against the test API server (on a thread of its own): `cat` in the
// stand-in container sends its input back, and the time runs from the start until the last
// byte is back. Measured three ways: the exec session alone, the drawer's Exec tab (view model,
// decoding, cap and the drawn text), and the real `kubectl exec -i` on the same server.
// Prints the figures and the ratio to kubectl; not run as a test.
#include "BenchMeters.h"
#include "BenchServerThread.h"
#include "KubernetesTestServer.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/ui/drawer/KubernetesExecPanel.h"
#include "kubernetes/workspace/PodExecViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace obre;
using namespace obre::bench;

namespace {

// Builds one payload and passes the same bytes to sessionRun, panelRun and kubectlRun, each of
// which returns its time in milliseconds, or -1 if it failed or timed out. The session and panel
// runs share one client and log and alternate; the kubectl runs follow, with a config file written
// for the same server address. A -1 travels on through best and the printed lists, so a failed run
// shows up in the figures instead of improving them.
constexpr qsizetype totalBytes = 10 * 1024 * 1024;
constexpr qsizetype chunkBytes = 32 * 1024; // as kubectl reads its input
constexpr int runs = 3;

// Exactly totalBytes long and ending in a line "END", which panelRun looks for. A full line is 101
// bytes, since ü and ß take two bytes each in UTF-8: 103,819 lines make 10,485,719 bytes, then 36
// 'y' and a newline, then the 4 bytes of "END\n", 10,485,760 in all.
QByteArray payload()
{
    QByteArray data;
    data.reserve(totalBytes);
    const QByteArray line = QByteArray("grüße ") + QByteArray(92, 'x') + '\n';
    // The 5 bytes held back are the filler line's newline and "END\n".
    while (data.size() + line.size() <= totalBytes - 5)
        data += line;
    data += QByteArray(totalBytes - 5 - data.size(), 'y') + '\n';
    return data + "END\n";
}

// Counts the bytes of stdout; the session's own cost without the view model.
struct Counter : KubernetesExecDelegate {
    qsizetype received = 0;
    bool closed = false;
    void didReceive(const QByteArray &data, ExecChannel) override { received += data.size(); }
    void didClose(const std::optional<KubernetesError> &) override { closed = true; }
};

// Makes 320 chunks of the payload. 32,768 is not a multiple of the 101-byte line, so some cuts
// fall inside a two-byte character, and text decoded chunk by chunk has to carry the half over.
void send(KubernetesExecSession &session, const QByteArray &data)
{
    for (qsizetype at = 0; at < data.size(); at += chunkBytes)
        session.send(data.mid(at, chunkBytes));
}

// The clock starts before the session is made, so connecting is part of the time, as it is for the
// other two ways.
double sessionRun(KubernetesAPIClient &client, const QByteArray &data, K8sDebugLog &log)
{
    QElapsedTimer clock;
    clock.start();
    KubernetesExecSession session(&client, QStringLiteral("web-0"), QStringLiteral("shop"), QStringLiteral("app"),
                                  {QStringLiteral("cat")}, {nullptr, &log});
    auto counter = std::make_shared<Counter>();
    // Set before connecting, so that no output or close can come before there is a delegate to
    // count it.
    session.setDelegate(counter);
    if (!QCoro::waitFor(session.connect()))
        return -1;
    send(session, data);
    // A close ends the wait early, so a broken session does not use up the whole two minutes.
    if (!waitFor([&] { return counter->received >= data.size() || counter->closed; }, 120'000))
        return -1;
    // Read before the close, which is not part of the measurement.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    session.close();
    // The wait accepts too many bytes, but this does not: only an echo of exactly the input's
    // length counts as a run.
    return counter->received == data.size() ? ms : -1;
}

// Building, showing and filling in the panel happen before the clock starts; starting the exec,
// decoding and updating the document fall within it.
double panelRun(KubernetesAPIClient &client, const QByteArray &data, K8sDebugLog &log)
{
    PodExecViewModel vm({nullptr, &log});
    KubernetesExecPanel panel(QUuid::createUuid(), vm, {});
    panel.resize(1000, 300);
    panel.show();
    panel.setPod(QStringLiteral("shop"), QStringLiteral("web-0"), {QStringLiteral("app")}, QStringLiteral("app"));
    QElapsedTimer clock;
    clock.start();
    vm.start(&client, QStringLiteral("web-0"), QStringLiteral("shop"), QStringLiteral("app"), {QStringLiteral("cat")});
    send(*vm.session(), data);
    // Until the last line is drawn.
    const auto drawnToTheEnd = [&] {
        // The payload's last newline leaves an empty block at the end of the document, so "END" is
        // in the block before it. The text is checked rather than its length because the view
        // model caps what it keeps.
        const QTextBlock last = panel.outputView()->document()->lastBlock();
        return last.text().isEmpty() && last.previous().text() == QStringLiteral("END");
    };
    // The wait also ends when the exec stops running, so the text is checked once more to tell a
    // finished run from one cut short.
    if (!waitFor([&] { return drawnToTheEnd() || !vm.running(); }, 120'000) || !drawnToTheEnd())
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    vm.stop();
    // A run whose kept output exceeds the cap counts as failed, however fast it was.
    return vm.output().size() <= PodExecViewModel::maxOutputChars ? ms : -1;
}

// The time includes kubectl's own start. HOME points to the bench's folder and KUBECONFIG is
// removed, so the user's own kubectl settings do not affect the run.
double kubectlRun(const QString &kubectl, const QString &config, const QString &home, const QByteArray &data)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("KUBECONFIG"));
    process.setProcessEnvironment(environment);
    qsizetype received = 0;
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [&] { received += process.readAllStandardOutput().size(); });
    QElapsedTimer clock;
    clock.start();
    process.start(kubectl, {QStringLiteral("--kubeconfig=") + config, QStringLiteral("exec"), QStringLiteral("-i"),
                            QStringLiteral("--namespace=shop"), QStringLiteral("web-0"), QStringLiteral("--"),
                            QStringLiteral("cat")});
    if (!process.waitForStarted())
        return -1;
    process.write(data);
    if (!waitFor([&] { return received >= data.size() || process.state() == QProcess::NotRunning; }, 120'000))
        return -1;
    // Taken while kubectl still runs: `cat` ends only once its input is closed, which comes next,
    // so the exit is left out.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    process.closeWriteChannel();
    process.waitForFinished(10'000);
    return received == data.size() ? ms : -1;
}

// One failure spoils the set: 812, -1, 790 gives -1, while 812, 805, 790 gives 790. The list must
// not be empty, since the smallest element is dereferenced; main returns before calling this for a
// kubectl that is not installed.
double best(const QList<double> &times)
{
    if (times.contains(-1))
        return -1;
    return *std::min_element(times.begin(), times.end());
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is made, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchServerThread serverThread;
    test::KubernetesTestServer *server = serverThread.server();
    // Waits for listen to return, so the address read below for both the client and kubectl's
    // config is the listening one.
    serverThread.run([server] {
        server->bearerTokens << QStringLiteral("bench-token");
        server->allowAnonymous = true; // kubectl sends no token over plain http
        server->setMinorVersion(32);   // a kubectl that speaks WebSocket to it
        server->upsert(QJsonObject{{"apiVersion", "v1"},
                                   {"kind", "Pod"},
                                   {"metadata", QJsonObject{{"name", "web-0"}, {"namespace", "shop"}}},
                                   {"spec", QJsonObject{{"containers", QJsonArray{QJsonObject{{"name", "app"}}}}}},
                                   {"status", QJsonObject{{"phase", "Running"}}}});
        server->listen();
    });
    const KubernetesConnectionParams params = benchConnection(serverThread);
    KubernetesAPIClient client(params);
    K8sDebugLog log;
    const QByteArray data = payload();

    QList<double> session, panel, kubectl;
    for (int i = 0; i < runs; ++i) {
        session << sessionRun(client, data, log);
        panel << panelRun(client, data, log);
    }
    const QString kubectlPath = QStandardPaths::findExecutable(QStringLiteral("kubectl"));
    QTemporaryDir home;
    const QString config = home.filePath(QStringLiteral("config.yaml"));
    {
        // The inner scope closes the file, and so flushes it, before kubectl reads it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QStringLiteral("apiVersion: v1\nkind: Config\ncurrent-context: bench\n"
                                  "clusters:\n- name: c\n  cluster:\n    server: %1\n"
                                  "users:\n- name: u\n  user: {}\n"
                                  "contexts:\n- name: bench\n  context:\n    cluster: c\n    user: u\n")
                       .arg(params.serverURL.toString())
                       .toUtf8());
    }
    // Without kubectl the list stays empty, which is reported as not installed, unlike a list of
    // failed runs.
    if (!kubectlPath.isEmpty())
        for (int i = 0; i < runs; ++i)
            kubectl << kubectlRun(kubectlPath, config, home.path(), data);

    const auto list = [](const QList<double> &times) {
        QStringList texts;
        for (double t : times)
            texts << (t < 0 ? QStringLiteral("failed") : QString::number(t, 'f', 0));
        return texts.join(QStringLiteral(", "));
    };
    std::printf("10 MiB through exec `cat`, best of %d (ms; runs: …)\n", runs);
    std::printf("  session:  %.0f  (%s)\n", best(session), qPrintable(list(session)));
    std::printf("  Exec tab: %.0f  (%s)\n", best(panel), qPrintable(list(panel)));
    if (kubectl.isEmpty()) {
        std::printf("  kubectl:  not installed\n");
        return 0;
    }
    std::printf("  kubectl:  %.0f  (%s)\n", best(kubectl), qPrintable(list(kubectl)));
    // Skipped when either best is -1, as a ratio would mean nothing; 900 ms against 600 ms prints
    // 1.50.
    if (best(kubectl) > 0 && best(panel) > 0)
        std::printf("  ratio Exec tab / kubectl: %.2f (target under 2)\n", best(panel) / best(kubectl));
    return 0;
}
