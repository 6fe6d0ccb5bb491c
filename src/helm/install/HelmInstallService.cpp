/*
 * Runs helm one operation at a time, to install a chart or to read its default values. Operations
 * queue through m_tail: each waits for the future of the one before and finishes its own promise
 * at the end. An install goes from local checks to the gate, the repository registration, the
 * values file and the helm run, reporting to a stream it holds only weakly and recording the
 * outcome with the gate. Both the service and the stream can vanish while a coroutine is
 * suspended, so they are checked again after waits.
 */
#include "helm/install/HelmInstallService.h"

#include "platform/ProcessRunner.h"

#include "kubernetes/connection/KubeconfigSnapshot.h"

#include <QCoroFuture>

#include <QFileInfo>
#include <QPointer>

namespace obre {

using namespace Qt::StringLiterals;

QString HelmInstallError::description() const
{
    // Only processFailed uses output and code: with no output and code 1 the text is "helm exited
    // with code 1".
    switch (kind) {
    case Kind::processFailed:
        return output.isEmpty() ? u"helm exited with code %1"_s.arg(code) : output;
    case Kind::helmNotFound:
        // Not "brew install helm": Homebrew is the Mac's way to get helm. Debian ships no helm,
        // so the text says what the lookup needs instead.
        return u"helm not found — install helm and make sure it is on PATH"_s;
    case Kind::invalidReleaseName:
        return u"Release name must be lowercase letters, digits, and hyphens (RFC 1123)"_s;
    case Kind::invalidNamespace:
        return u"Namespace must be lowercase letters, digits, and hyphens (RFC 1123)"_s;
    case Kind::kubeconfigMissing:
        return u"kubeconfig not found for this cluster"_s;
    }
    return {};
}

void HelmInstallStream::add(HelmInstallEvent event)
{
    if (m_finished)
        return;
    // Stored before the signal goes out, so a slot that reads events() finds the new event there.
    // Events after finish() are dropped, which keeps the failure or success last.
    m_events.append(event);
    emit eventAdded(m_events.last());
}

void HelmInstallStream::cancel()
{
    if (m_finished || m_cancelRequested)
        return;
    // The flag is for runInstall(), which polls it between steps; the signal reaches a helm
    // process that is already running. Setting the flag first means slots see it, and a second
    // call emits nothing.
    m_cancelRequested = true;
    emit cancelRequested();
}

void HelmInstallStream::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

HelmInstallService::HelmInstallService(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

// For " web-1\t" begin stops at 1 and end at 6, so "web-1" is judged and passes; "-web" and "Web"
// fail. The blanks are skipped only for this check: the caller still holds the untrimmed name.
bool HelmInstallService::isValidRFC1123Name(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    const QStringView text = QStringView(name).sliced(begin, end - begin);
    // The emptiness test must come before front() and back(), which need at least one character.
    if (text.isEmpty() || text.size() > 253)
        return false;
    const auto alnum = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    };
    if (!alnum(text.front()) || !alnum(text.back()))
        return false;
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return alnum(c) || c == QLatin1Char('-'); });
}

std::optional<QString> HelmInstallService::helmPath() const
{
    // A function given in the environment has the last word: when it returns none, the usual
    // lookup is not tried.
    return m_environment.helmPath ? m_environment.helmPath() : HelmCommand::resolveHelmPath();
}

// The tail is swapped before the first suspension, so operations run in the order they were
// called: with A running, B waits for A's future and C for B's. After the wait no member is
// touched, because the service may be gone by then; callers check that themselves.
QCoro::Task<std::shared_ptr<QPromise<void>>> HelmInstallService::takeTurn()
{
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    QFuture<void> before = m_tail;
    m_tail = turn->future();
    // The first operation finds a default-made future, which is not valid, and goes straight on.
    if (before.isValid() && !before.isFinished())
        co_await before;
    co_return turn;
}

// The parameters are taken by value because the coroutine outlives the caller's expression. With
// --force-update helm replaces an entry of the same name instead of refusing a differing one, so
// this can run before each operation.
QCoro::Task<HelmRun> HelmInstallService::addRepository(QString helm, HelmRepository repository)
{
    const QStringList arguments{u"repo"_s, u"add"_s, repository.id, repository.url.toString(QUrl::FullyEncoded),
                                u"--force-update"_s};
    QCoro::Task<HelmRun> running = HelmCommand::run(helm, arguments, showTimeout);
    HelmRun result = co_await running;
    co_return result;
}

std::shared_ptr<HelmInstallStream> HelmInstallService::install(HelmInstallRequest request)
{
    auto stream = std::make_shared<HelmInstallStream>();
    // The coroutine starts running inside this call. With nothing queued before it, a bad release
    // name has already put its failure in events() when the stream is returned, so a caller must
    // read the stored events as well as connect to the signals.
    QCoro::connect(runInstall(std::move(request), stream), this, [] {});
    return stream;
}

QCoro::Task<> HelmInstallService::runInstall(HelmInstallRequest request, std::weak_ptr<HelmInstallStream> weak)
{
    using K = HelmInstallError::Kind;
    // Taken before the first wait, while the service surely exists.
    const QPointer<HelmInstallService> self(this);
    const std::shared_ptr<QPromise<void>> turn = co_await takeTurn();
    // Locks the stream anew for each event, so the coroutine does not keep it alive; once the
    // reader has let go, events are silently discarded.
    const auto send = [&weak](HelmInstallEvent::Kind kind, const QString &text) {
        if (const auto stream = weak.lock())
            stream->add({kind, text});
    };
    // Every way out below passes through here, directly or by fail(). The turn is finished even
    // when the stream is gone, so the next operation can start.
    const auto finish = [&weak, &turn] {
        if (const auto stream = weak.lock())
            stream->finish();
        turn->finish();
    };
    const auto fail = [&](const QString &text) {
        send(HelmInstallEvent::Kind::failure, text);
        finish();
    };
    // The service was destroyed while this install queued: m_environment is gone, and only locals
    // may be used. The stream then ends without a failure or success event.
    if (!self) {
        finish();
        co_return;
    }
    const QString chartRef = request.chart.repoId + QLatin1Char('/') + request.chart.name;
    HelmAction action{u"helm.install"_s,
                      u"Install"_s,
                      request.releaseName,
                      request.namespaceName,
                      {{u"chart"_s, chartRef}, {u"version"_s, request.version}}};
    if (!isValidRFC1123Name(request.releaseName)) {
        fail(HelmInstallError{K::invalidReleaseName, {}, 0}.description());
        co_return;
    }
    if (!isValidRFC1123Name(request.namespaceName)) {
        fail(HelmInstallError{K::invalidNamespace, {}, 0}.description());
        co_return;
    }
    const auto helm = helmPath();
    if (!helm) {
        fail(HelmInstallError{K::helmNotFound, {}, 0}.description());
        co_return;
    }
    // A path function in the environment replaces the snapshot lookup entirely; otherwise the
    // snapshot counts only if its file exists.
    const auto kubeconfig = m_environment.kubeconfigPath ? m_environment.kubeconfigPath(request.cluster.id)
        : QFileInfo::exists(KubeconfigSnapshot::filePath(request.cluster.id))
        ? std::optional<QString>(KubeconfigSnapshot::filePath(request.cluster.id))
        : std::nullopt;
    if (!kubeconfig) {
        fail(HelmInstallError{K::kubeconfigMissing, {}, 0}.description());
        co_return;
    }
    // The values checked as helm receives them: untrimmed.
    const auto checked = HelmCommand::validate({{u"release name"_s, request.releaseName},
                                                {u"namespace"_s, request.namespaceName},
                                                {u"chart"_s, chartRef},
                                                {u"version"_s, request.version},
                                                {u"context"_s, request.cluster.contextName}});
    if (!checked) {
        fail(checked.error());
        co_return;
    }

    // The local checks come first, so a request that cannot run never asks the user for approval.
    const std::optional<HelmGateRefusal> refused =
        co_await m_environment.gate.pass(request.cluster, action, std::nullopt);
    if (!self) {
        finish();
        co_return;
    }
    if (refused) {
        fail(u"PROD authentication was not approved."_s);
        co_return;
    }

    // A repository that is not in the list is not registered, and the install goes ahead with the
    // chart reference as it is.
    if (const auto repository = HelmRepository::find(m_environment.repositories, request.chart.repoId)) {
        send(HelmInstallEvent::Kind::command,
             u"helm repo add %1 %2 --force-update"_s.arg(repository->id, repository->url.toString(QUrl::FullyEncoded)));
        const HelmRun added = co_await addRepository(*helm, *repository);
        if (!self) {
            finish();
            co_return;
        }
        if (!added.combined().isEmpty())
            send(HelmInstallEvent::Kind::output, added.combined());
        // Unlike in defaultValues(), a failed registration ends the install here.
        if (added.status != 0) {
            const QString why =
                added.combined().isEmpty() ? u"helm repo add failed (exit %1)"_s.arg(added.status) : added.combined();
            m_environment.gate.record(request.cluster, action, AuditResult::failure,
                                      u"Install of Helm release '%1' failed"_s.arg(request.releaseName), why);
            fail(why);
            co_return;
        }
    }
    // Must precede cancelled(), which answers false for a stream that is gone. From here on a
    // dropped stream no longer stops the install; only its reports are lost.
    if (weak.expired()) { // the sheet went away: no install starts
        finish();
        co_return;
    }
    const auto cancelled = [&weak] {
        const auto stream = weak.lock();
        return stream && stream->isCancelRequested();
    };
    if (cancelled()) {
        m_environment.gate.record(request.cluster, action, AuditResult::cancelled,
                                  u"Install of Helm release '%1' cancelled"_s.arg(request.releaseName), {});
        fail(HelmInstallStream::cancelledText());
        co_return;
    }

    // Held in the coroutine's frame because helm gets only the path and reads the file while it
    // runs. Blank text such as " \n" creates no file and adds no --values.
    std::unique_ptr<HelmValuesFile> values;
    if (request.customValues) {
        const QString trimmed = request.customValues->trimmed();
        if (!trimmed.isEmpty()) {
            auto written = HelmValuesFile::write(trimmed);
            if (!written) {
                fail(u"Failed to write custom values file: "_s + written.error());
                co_return;
            }
            values = std::move(*written);
        }
    }
    QStringList arguments{u"install"_s,          request.releaseName,     chartRef,
                          u"--version"_s,        request.version,         u"--namespace"_s,
                          request.namespaceName, u"--create-namespace"_s, u"--kubeconfig"_s,
                          *kubeconfig,           u"--kube-context"_s,     request.cluster.contextName};
    if (values)
        arguments << u"--values"_s << values->path();
    // The displayed command leaves out --kubeconfig and --kube-context and shows values.yaml for
    // the real path, so it is not the exact argument list.
    send(HelmInstallEvent::Kind::command,
         u"helm install %1 %2 --version %3 --namespace %4 --create-namespace"_s.arg(
             request.releaseName, chartRef, request.version, request.namespaceName)
             + (values ? u" --values values.yaml"_s : QString()));
    // A cancel while helm runs ends its process group. It is remembered apart from the stream,
    // which its reader may drop right after cancelling (the sheet closing).
    const auto stopped = std::make_shared<bool>(false);
    QCoro::Task<HelmRun> running =
        HelmCommand::run(*helm, arguments, installTimeout, [weak, stopped](ProcessRunner &runner) {
            // The runner is the connection's context object: Qt drops the connection when the
            // runner is destroyed, so the captured reference is not used after that.
            if (const auto stream = weak.lock())
                QObject::connect(stream.get(), &HelmInstallStream::cancelRequested, &runner, [&runner, stopped] {
                    *stopped = true;
                    runner.cancel();
                });
        });
    const HelmRun result = co_await running;
    values.reset();
    if (!self) {
        finish();
        co_return;
    }
    // Tested before the exit status, so a requested cancel is reported as cancelled even if helm
    // returned 0. When the reader cancels and then drops the stream, cancelled() is false and only
    // stopped still tells.
    if (*stopped || cancelled()) {
        if (!result.combined().isEmpty())
            send(HelmInstallEvent::Kind::output, result.combined());
        m_environment.gate.record(request.cluster, action, AuditResult::cancelled,
                                  u"Install of Helm release '%1' cancelled"_s.arg(request.releaseName),
                                  u"helm was stopped before it finished"_s);
        fail(HelmInstallStream::cancelledText());
        co_return;
    }
    if (!result.combined().isEmpty())
        send(HelmInstallEvent::Kind::output, result.combined());
    if (result.status != 0) {
        const QString why =
            result.combined().isEmpty() ? u"helm install failed (exit %1)"_s.arg(result.status) : result.combined();
        m_environment.gate.record(request.cluster, action, AuditResult::failure,
                                  u"Install of Helm release '%1' failed"_s.arg(request.releaseName), why);
        fail(why);
        co_return;
    }
    // Recorded before the success event, so the audit entry does not depend on a reader. The event
    // must precede finish(), after which add() ignores it.
    m_environment.gate.record(
        request.cluster, action, AuditResult::success,
        u"Installed Helm release '%1' (%2 %3)"_s.arg(request.releaseName, chartRef, request.version));
    send(HelmInstallEvent::Kind::success, {});
    finish();
}

QCoro::Task<std::optional<QString>> HelmInstallService::defaultValues(HelmChartEntry chart, QString version)
{
    const QPointer<HelmInstallService> self(this);
    const std::shared_ptr<QPromise<void>> turn = co_await takeTurn();
    const auto helm = helmPath();
    const QString chartRef = chart.repoId + QLatin1Char('/') + chart.name;
    if (!self || !helm || !HelmCommand::validate({{u"chart"_s, chartRef}, {u"version"_s, version}})) {
        turn->finish();
        co_return std::optional<QString>();
    }
    if (const auto repository = HelmRepository::find(m_environment.repositories, chart.repoId))
        (void)co_await addRepository(*helm, *repository); // a failure shows in the next step
    QCoro::Task<HelmRun> running =
        HelmCommand::run(*helm, {u"show"_s, u"values"_s, chartRef, u"--version"_s, version}, showTimeout);
    const HelmRun result = co_await running;
    // The turn ends before the result is examined, as the rest uses only locals and the next
    // operation need not wait.
    turn->finish();
    if (result.status != 0)
        co_return std::optional<QString>();
    // Standard output only: a warning on standard error is no part of the values.
    const std::optional<QString> values(result.standardOutput);
    // A chart that prints nothing gives an empty string, not none;
    // HelmDeployForm::applyChartDefaults() treats the two alike.
    co_return values;
}

} // namespace obre

#include "moc_HelmInstallService.cpp"
