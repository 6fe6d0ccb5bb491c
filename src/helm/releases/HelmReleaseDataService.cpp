/*
 * Runs the helm program to read a release's values, notes and history, and to upgrade, roll back
 * or uninstall it. Each of these calls goes through prepare() first, so a missing helm or a
 * rejected name ends the call before anything is run or asked. Reads then share read(), which
 * hands back loaded or failed and leaves it to its caller to decide what counts as empty. Rollback
 * and uninstall share change(), which passes the gate, runs helm and records the outcome. Upgrade
 * keeps the same order by itself, with a repository registration and a values file between the
 * gate and the helm run.
 */
#include "helm/releases/HelmReleaseDataService.h"

#include "helm/HelmCommand.h"
#include "helm/HelmText.h"
#include "helm/catalog/HelmCatalogModel.h"
#include "kubernetes/connection/KubeconfigSnapshot.h"

#include <QPointer>
#include <QRegularExpression>

namespace obre {

namespace {

using namespace Qt::StringLiterals;

// The inspector's short text; the install sheet says how to get helm.
const QString helmMissing = u"helm not found"_s;

// The failure text of a run: what helm said, else the operation's own words.
QString failureText(const HelmRun &run, const QString &fallback)
{
    // Output of nothing but blanks counts as silence, so a failure still carries a message.
    const QString said = run.trimmedStreamsJoined().trimmed();
    return said.isEmpty() ? fallback : said;
}

// Turns the gate's answer into the error the inspector receives. The kind matters there: after a
// rollback or uninstall a declined error is passed over in silence, while a denied one is shown.
// With the verb "Rollback" the first text reads "Rollback was cancelled."
std::optional<HelmError> refusal(HelmGateRefusal refused, const QString &verb)
{
    if (refused == HelmGateRefusal::declined)
        return HelmError{HelmError::Kind::declined, u"%1 was cancelled."_s.arg(verb)};
    // Any refusal other than declined ends here, so a value added to the enum would also read as a
    // PROD denial.
    return HelmError{HelmError::Kind::denied, u"PROD authentication was not approved."_s};
}

} // namespace

HelmReleaseDataService::HelmReleaseDataService(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

// The first step that fails decides the message: helm, then the kubeconfig, then the checked
// values. Changes call this before the gate, so nobody is asked to confirm a run that cannot
// start.
std::expected<HelmReleaseDataService::Prepared, QString>
HelmReleaseDataService::prepare(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster,
                                QList<std::pair<QString, QString>> extraValues) const
{
    // An injected lookup replaces the default altogether: when it returns none, resolveHelmPath()
    // is not tried as well.
    const auto helm = m_environment.helmPath ? m_environment.helmPath() : HelmCommand::resolveHelmPath();
    if (!helm)
        return std::unexpected(helmMissing);
    std::optional<QString> kubeconfig;
    if (m_environment.kubeconfigPath) {
        kubeconfig = m_environment.kubeconfigPath(cluster.id);
    } else {
        // Only the location: a snapshot that is not there is helm's to report.
        kubeconfig = KubeconfigSnapshot::filePath(cluster.id);
    }
    if (!kubeconfig)
        return std::unexpected(u"kubeconfig missing"_s);
    // Prepending in reverse leaves the list as release name, namespace, context, then the caller's
    // extras. An upgrade with a version thus checks five values, in the order release name,
    // namespace, context, chart, version.
    extraValues.prepend({u"context"_s, cluster.contextName});
    extraValues.prepend({u"namespace"_s, release.namespaceName});
    extraValues.prepend({u"release name"_s, release.name});
    const auto checked = HelmCommand::validate(extraValues);
    if (!checked)
        return std::unexpected(checked.error());
    return Prepared{*helm,
                    {u"--namespace"_s, release.namespaceName, u"--kubeconfig"_s, *kubeconfig, u"--kube-context"_s,
                     cluster.contextName}};
}

// The parameters are taken by value because the coroutine outlives the call: its frame must own
// them while helm runs. The result is loaded, possibly with an empty text, or failed with a
// message.
QCoro::Task<HelmTextState> HelmReleaseDataService::read(kube::HelmRelease release, KubernetesClusterRecord cluster,
                                                        QStringList command, QString fallback, QStringList options,
                                                        ReadText text)
{
    const auto prepared = prepare(release, cluster);
    if (!prepared)
        co_return HelmTextState::failed(prepared.error());
    // The cluster arguments go between the command and its options, so a history read becomes:
    // history, the release name, the namespace, kubeconfig and context flags, then --max 20
    // --output table.
    QCoro::Task<HelmRun> running = HelmCommand::run(prepared->helm, command + prepared->clusterArguments + options,
                                                    readTimeout, HelmCommand::releaseEnvironment());
    const HelmRun result = co_await running;
    // Only a fallback with a placeholder gets the exit status, as QString::arg warns when there is
    // none to fill. Status 1 gives "helm get values failed (exit 1)", while "helm history failed"
    // stays as it is.
    if (result.status != 0)
        co_return HelmTextState::failed(
            failureText(result, fallback.contains(u"%1"_s) ? fallback.arg(result.status) : fallback));
    if (text == ReadText::withWarnings)
        co_return HelmTextState::loaded(result.trimmedStreamsJoined().trimmed());
    co_return HelmTextState::loaded(result.standardOutput.trimmed());
}

QCoro::Task<ValuesState> HelmReleaseDataService::getValues(kube::HelmRelease release, KubernetesClusterRecord cluster)
{
    // Standard output alone is read here, the default of read(): a warning mixed into the text
    // would end up in the values sent back on Upgrade.
    QCoro::Task<HelmTextState> reading =
        read(release, cluster, {u"get"_s, u"values"_s, release.name}, u"helm get values failed (exit %1)"_s);
    HelmTextState state = co_await reading;
    // Helm prints null for a release without values of its own. That becomes the empty phase, so
    // the word does not reach the editor as if it were a value. A failed state passes through with
    // its message.
    if (state.phase == HelmTextState::Phase::loaded && (state.text.isEmpty() || state.text.startsWith(u"null"_s)))
        co_return HelmTextState::empty();
    co_return state;
}

QCoro::Task<NotesState> HelmReleaseDataService::getNotes(kube::HelmRelease release, KubernetesClusterRecord cluster)
{
    QCoro::Task<HelmTextState> reading = read(release, cluster, {u"get"_s, u"notes"_s, release.name},
                                              u"helm get notes failed (exit %1)"_s, {}, ReadText::withWarnings);
    HelmTextState state = co_await reading;
    if (state.phase != HelmTextState::Phase::loaded)
        co_return state;
    QString text = state.text;
    // Helm heads the notes with "NOTES:", which is six characters long. "NOTES:" followed by a
    // line "Visit the page" leaves "Visit the page", and a heading with nothing below it becomes
    // the empty phase.
    if (text.startsWith(u"NOTES:"_s))
        text = text.mid(6).trimmed();
    if (text.isEmpty())
        co_return HelmTextState::empty();
    co_return HelmTextState::loaded(text);
}

QCoro::Task<HistoryState> HelmReleaseDataService::getHistory(kube::HelmRelease release, KubernetesClusterRecord cluster)
{
    QCoro::Task<HelmTextState> reading = read(release, cluster, {u"history"_s, release.name}, u"helm history failed"_s,
                                              {u"--max"_s, u"20"_s, u"--output"_s, u"table"_s});
    const HelmTextState state = co_await reading;
    HistoryState history;
    // read() yields failed or loaded, so past this branch the text is helm's table and can be
    // parsed.
    if (state.phase == HelmTextState::Phase::failed) {
        history.phase = HelmTextState::Phase::failed;
        history.message = state.text;
        co_return history;
    }
    QList<HelmRevision> rows = parseHistory(state.text);
    // Helm lists the oldest revision first and the state promises the newest first: rows 1, 2, 3
    // become 3, 2, 1. A table without usable rows ends as empty, not as failed.
    std::reverse(rows.begin(), rows.end());
    history.phase = rows.isEmpty() ? HelmTextState::Phase::empty : HelmTextState::Phase::loaded;
    history.revisions = rows;
    co_return history;
}

// Reads columns by position: revision, updated, status, chart, app version, description. A row
// that doesn't fit is skipped and the others are kept, so a damaged line costs only itself.
QList<HelmRevision> HelmReleaseDataService::parseHistory(const QString &output)
{
    QStringList lines;
    for (const QString &piece : output.split(QLatin1Char('\n'))) {
        const QString line = helmtext::trimmedBlanks(piece);
        if (!line.isEmpty())
            lines.append(line);
    }
    QList<HelmRevision> rows;
    // The first line that isn't blank is taken as the heading, so a table needs at least two lines
    // to hold a row.
    if (lines.size() < 2)
        return rows;
    static const QRegularExpression integer(u"^[+-]?\\d+$"_s);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringList fields;
        for (const QString &field : lines[i].split(QLatin1Char('\t')))
            fields.append(helmtext::trimmedBlanks(field));
        // Four tab fields or fewer mean the row was probably aligned with spaces, so it is cut
        // again at double spaces. Single blanks, as in "Upgrade complete", stay inside their
        // field. A gap of five blanks leaves empty pieces and one leading blank, which the
        // trimming and the empty check remove.
        if (fields.size() <= 4) {
            fields.clear();
            for (const QString &piece : lines[i].split(u"  "_s)) {
                const QString field = helmtext::trimmedBlanks(piece);
                if (!field.isEmpty())
                    fields.append(field);
            }
        }
        // Revision, updated and status are required, while chart and description may be absent and
        // are then left empty.
        if (fields.size() < 3 || !integer.match(fields[0]).hasMatch())
            continue;
        bool ok = false;
        // The pattern admits any number of digits, so a value beyond 64 bits gets this far and is
        // dropped here.
        const qint64 id = fields[0].toLongLong(&ok);
        if (!ok)
            continue;
        rows.append({id, fields.size() >= 4 ? fields[3] : QString(), fields[2], fields[1],
                     fields.size() >= 6 ? fields[5] : QString()});
    }
    return rows;
}

// Shared course of rollback and uninstall. The helm path and arguments come ready from prepare(),
// and the caller words the fallback and the success record.
QCoro::Task<std::optional<HelmError>> HelmReleaseDataService::change(KubernetesClusterRecord cluster, HelmAction action,
                                                                     std::optional<SafeguardConfirmation> confirmation,
                                                                     QString helm, QStringList arguments,
                                                                     QString fallback, QString doneMessage)
{
    // The gate is copied into the coroutine's frame, and nothing below reads a member after the
    // wait, so the outcome can still be recorded when the service is gone by then.
    const HelmActionGate gate = m_environment.gate;
    QCoro::Task<std::optional<HelmGateRefusal>> passing = gate.pass(cluster, action, confirmation);
    const std::optional<HelmGateRefusal> refused = co_await passing;
    // A refusal returns before helm starts, so the cluster is untouched. This method records an
    // outcome only for a run that took place.
    if (refused)
        co_return refusal(*refused, action.verb);
    QCoro::Task<HelmRun> running = HelmCommand::run(helm, arguments, changeTimeout, HelmCommand::releaseEnvironment());
    const HelmRun result = co_await running;
    if (result.status != 0) {
        const QString why = failureText(result, fallback);
        gate.record(cluster, action, AuditResult::failure,
                    u"%1 of Helm release '%2' failed"_s.arg(action.verb, action.releaseName), why);
        co_return HelmError{HelmError::Kind::failed, why};
    }
    gate.record(cluster, action, AuditResult::success, doneMessage);
    co_return std::optional<HelmError>();
}

// Without an injected refresh the task ends at once, so callers can await it either way.
QCoro::Task<> HelmReleaseDataService::relist(QUuid clusterId)
{
    if (!m_environment.relist)
        co_return;
    QCoro::Task<> relisting = m_environment.relist(clusterId);
    co_await relisting;
}

QCoro::Task<std::optional<HelmError>> HelmReleaseDataService::rollback(kube::HelmRelease release, qint64 revision,
                                                                       KubernetesClusterRecord cluster)
{
    const auto prepared = prepare(release, cluster);
    if (!prepared)
        co_return HelmError{HelmError::Kind::failed, prepared.error()};
    // One string serves the audit details, the question, the command and the success text, so the
    // user confirms the very revision that helm is given.
    const QString number = QString::number(revision);
    const HelmAction action{
        u"helm.rollback"_s, u"Rollback"_s, release.name, release.namespaceName, {{u"revision"_s, number}}};
    // The four texts are filled in by one arg() call, which replaces all the places in a single
    // pass. With chained calls, a "%2" inside a name would be taken for a place to fill.
    const SafeguardConfirmation confirmation = HelmActionGate::confirmation(
        cluster, action, u"Roll Back Helm Release?"_s,
        u"'%1' in namespace '%2' on cluster '%3' will be rolled back to revision %4."_s.arg(
            release.name, release.namespaceName, cluster.contextName, number),
        u"Roll Back"_s);
    QCoro::Task<std::optional<HelmError>> changing =
        change(cluster, action, confirmation, prepared->helm,
               QStringList{u"rollback"_s, release.name, number} + prepared->clusterArguments, u"helm rollback failed"_s,
               u"Rolled back Helm release '%1' to revision %2"_s.arg(release.name, number));
    std::optional<HelmError> error = co_await changing;
    co_return error;
}

QCoro::Task<std::optional<HelmError>> HelmReleaseDataService::uninstall(kube::HelmRelease release,
                                                                        KubernetesClusterRecord cluster)
{
    const auto prepared = prepare(release, cluster);
    if (!prepared)
        co_return HelmError{HelmError::Kind::failed, prepared.error()};
    // The details stay empty, as an uninstall has no parameter beyond the release and its
    // namespace.
    const HelmAction action{u"helm.uninstall"_s, u"Uninstall"_s, release.name, release.namespaceName, {}};
    const SafeguardConfirmation confirmation = HelmActionGate::confirmation(
        cluster, action, u"Uninstall "_s + release.name + u'?',
        u"Removes all K8s resources managed by this release from namespace \"%1\". Cannot be undone."_s.arg(
            release.namespaceName),
        u"Uninstall"_s);
    QCoro::Task<std::optional<HelmError>> changing =
        change(cluster, action, confirmation, prepared->helm,
               QStringList{u"uninstall"_s, release.name} + prepared->clusterArguments, u"helm uninstall failed"_s,
               u"Uninstalled Helm release '%1'"_s.arg(release.name));
    std::optional<HelmError> error = co_await changing;
    co_return error;
}

// Steps in order: check, gate, register the repository, write the values file, run helm. Each
// later step needs the earlier ones to have succeeded, and any failure ends the upgrade with an
// error.
QCoro::Task<std::optional<HelmError>> HelmReleaseDataService::upgrade(kube::HelmRelease release,
                                                                      HelmChartReference chart, QString values,
                                                                      KubernetesClusterRecord cluster)
{
    const QString chartRef = chart.repoId + QLatin1Char('/') + chart.name;
    // Chart and version become helm arguments too, so they are checked along with the names from
    // prepare().
    QList<std::pair<QString, QString>> extra{{u"chart"_s, chartRef}};
    if (chart.version)
        extra.append({u"version"_s, *chart.version});
    const auto prepared = prepare(release, cluster, extra);
    if (!prepared)
        co_return HelmError{HelmError::Kind::failed, prepared.error()};
    const QPointer<HelmReleaseDataService> self(this);
    HelmAction action{u"helm.upgrade"_s, u"Upgrade"_s, release.name, release.namespaceName, {{u"chart"_s, chartRef}}};
    if (chart.version)
        action.details.insert(u"version"_s, *chart.version);
    const HelmActionGate gate = m_environment.gate;
    // No confirmation is handed over here, unlike for rollback and uninstall.
    QCoro::Task<std::optional<HelmGateRefusal>> passing = gate.pass(cluster, action, std::nullopt);
    const std::optional<HelmGateRefusal> refused = co_await passing;
    if (refused)
        co_return refusal(*refused, action.verb);

    // Helm resolves a reference such as "repo/chart" through its registered repositories, so this
    // one is added first; --force-update lets it replace an entry of the same name. A repository
    // not in the list is skipped, and the reference then relies on what helm already has
    // registered. A failed registration is recorded as a failed upgrade.
    if (const auto repository = HelmRepository::find(m_environment.repositories, chart.repoId)) {
        QCoro::Task<HelmRun> adding = HelmCommand::run(
            prepared->helm,
            {u"repo"_s, u"add"_s, repository->id, repository->url.toString(QUrl::FullyEncoded), u"--force-update"_s},
            readTimeout);
        const HelmRun added = co_await adding;
        if (added.status != 0) {
            const QString why = failureText(added, u"helm repo add failed (exit %1)"_s.arg(added.status));
            gate.record(cluster, action, AuditResult::failure,
                        u"Upgrade of Helm release '%1' failed"_s.arg(release.name), why);
            co_return HelmError{HelmError::Kind::failed, why};
        }
    }
    auto file = HelmValuesFile::write(values);
    if (!file)
        co_return HelmError{HelmError::Kind::failed, file.error()};
    QStringList arguments{u"upgrade"_s, release.name, chartRef};
    // Without --version helm picks the newest stable version of the chart.
    if (chart.version)
        arguments << u"--version"_s << *chart.version;
    arguments += prepared->clusterArguments;
    // Helm opens the file by its path, so the file object must stay alive until the run has ended.
    // With --reuse-values helm merges this file over the values of the release's last revision.
    arguments << u"--values"_s << (*file)->path() << u"--reuse-values"_s;
    QCoro::Task<HelmRun> running =
        HelmCommand::run(prepared->helm, arguments, changeTimeout, HelmCommand::releaseEnvironment());
    const HelmRun result = co_await running;
    file->reset(); // the values file goes whatever helm said
    if (result.status != 0) {
        const QString why = failureText(result, u"helm upgrade failed"_s);
        gate.record(cluster, action, AuditResult::failure, u"Upgrade of Helm release '%1' failed"_s.arg(release.name),
                    why);
        co_return HelmError{HelmError::Kind::failed, why};
    }
    gate.record(cluster, action, AuditResult::success,
                u"Upgraded Helm release '%1' to %2"_s.arg(release.name, chartRef));
    // The caller shows the outcome first and then relists the cluster.
    co_return std::optional<HelmError>();
}

} // namespace obre

#include "moc_HelmReleaseDataService.cpp"
