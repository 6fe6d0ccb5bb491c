/*
 * Holds what the inspector shows for one release and runs its actions through the data service.
 * Actions set a busy or loading state, emit changed() and start a coroutine, which stores the
 * result and emits again. The release on show is known by its key, and a generation number rises
 * whenever that key changes or is cleared. A coroutine carries the number it started with and
 * drops its result when the number has moved on or the model is gone. Relisting after a successful
 * change is exempt from this, because the cluster has changed whatever is on show.
 */
#include "helm/releases/HelmReleaseInspectorModel.h"

#include "core/OBRETime.h"

#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace obre {

namespace {
bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }
} // namespace

HelmReleaseInspectorModel::HelmReleaseInspectorModel(HelmReleaseDataService &service, Environment environment,
                                                     QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_environment(std::move(environment))
{
}

QString HelmReleaseInspectorModel::keyOf(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster) const
{
    // A release value is built afresh on every relisting (its id with it), so a release is
    // known by where it lives and its name.
    return cluster.id.toString() + u'/' + release.namespaceName + u'/' + release.name;
}

void HelmReleaseInspectorModel::show(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster)
{
    const QString key = keyOf(release, cluster);
    // Stored before the keys are compared, so that a relisted value of the same release replaces
    // the old one. Its loaded sections, edits and running tasks are kept, as the generation stays
    // the same.
    m_release = release;
    m_cluster = cluster;
    if (key == m_key) {
        emit changed();
        return;
    }
    m_key = key;
    resetState();
    loadAll();
}

void HelmReleaseInspectorModel::clear()
{
    // Clearing twice emits nothing the second time.
    if (m_key.isEmpty())
        return;
    m_key.clear();
    m_release = {};
    m_cluster = {};
    resetState();
    emit changed();
}

// Emits nothing itself: clear() does so afterwards, and show() leaves it to loadAll().
void HelmReleaseInspectorModel::resetState()
{
    // Tasks still running for the former release now hold an outdated number. With 4 on start and
    // 5 now, their results are dropped, which is why the busy flags have to be cleared here and
    // not by those tasks.
    ++m_generation;
    m_values = {};
    m_notes = {};
    m_history = {};
    m_editedValues.clear();
    m_savingUpgrade = false;
    m_upgradeError.reset();
    m_upgradeDone = false;
    m_refreshing = false;
    m_uninstalling = false;
    m_uninstallError.reset();
}

// The loading states are set and announced before the tasks start. A QCoro task runs at once up to
// its first wait, so a read that fails early, for example without helm, may store its result
// before this method returns; set later, the loading state would overwrite it.
void HelmReleaseInspectorModel::loadAll()
{
    const quint64 generation = m_generation;
    m_values = {HelmTextState::Phase::loading, {}};
    m_notes = {HelmTextState::Phase::loading, {}};
    m_history = {HelmTextState::Phase::loading, {}, {}};
    emit changed();
    QCoro::connect(loadValues(generation), this, [] {});
    QCoro::connect(loadNotes(generation), this, [] {});
    QCoro::connect(loadHistory(generation), this, [] {});
}

QCoro::Task<> HelmReleaseInspectorModel::loadValues(quint64 generation)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    QCoro::Task<ValuesState> loading = m_service.getValues(m_release, m_cluster);
    ValuesState state = co_await loading;
    // The pointer is tested first, as reading m_generation needs a living model. The same order
    // holds after the other waits.
    if (!self || generation != m_generation)
        co_return;
    m_values = std::move(state);
    // The editor holds this release's values or nothing: an empty or failed load must not
    // leave an earlier text there for Upgrade to send.
    m_editedValues = m_values.phase == HelmTextState::Phase::loaded ? m_values.text : QString();
    emit changed();
}

QCoro::Task<> HelmReleaseInspectorModel::loadNotes(quint64 generation)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    QCoro::Task<NotesState> loading = m_service.getNotes(m_release, m_cluster);
    NotesState state = co_await loading;
    if (!self || generation != m_generation)
        co_return;
    m_notes = std::move(state);
    emit changed();
}

QCoro::Task<> HelmReleaseInspectorModel::loadHistory(quint64 generation)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    QCoro::Task<HistoryState> loading = m_service.getHistory(m_release, m_cluster);
    HistoryState state = co_await loading;
    if (!self || generation != m_generation)
        co_return;
    m_history = std::move(state);
    emit changed();
}

void HelmReleaseInspectorModel::setEditedValues(const QString &text)
{
    // The editor's own text: nothing to redraw.
    m_editedValues = text;
}

void HelmReleaseInspectorModel::saveUpgrade()
{
    // The flag keeps a second press from starting another upgrade. Blank text is refused, which
    // also covers the time after clear(), when the editor's text has been emptied.
    if (isBlank(m_editedValues) || m_savingUpgrade)
        return;
    m_savingUpgrade = true;
    m_upgradeError.reset();
    m_upgradeDone = false;
    emit changed();
    // The text is passed as a copy, so typing during the upgrade doesn't alter what is sent.
    QCoro::connect(runUpgrade(m_generation, m_editedValues), this, [] {});
}

QCoro::Task<> HelmReleaseInspectorModel::runUpgrade(quint64 generation, QString values)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    // A change made is relisted even when the inspector went on to another release or away.
    const QUuid clusterId = m_cluster.id;
    // Copied before the first wait: afterwards m_cluster may belong to another release, or the
    // model may be gone.
    const std::function<QCoro::Task<>(QUuid)> relist = m_environment.relist;
    // No lookup and no match end alike, in an error without any helm run. That error takes the
    // same path as one from helm.
    const std::optional<HelmChartReference> chart =
        m_environment.chartOf ? m_environment.chartOf(m_release) : std::nullopt;
    std::optional<HelmError> error;
    if (!chart) {
        error = HelmError{HelmError::Kind::failed,
                          u"The chart of release '%1' was not found in the Helm catalog."_s.arg(m_release.name)};
    } else {
        QCoro::Task<std::optional<HelmError>> upgrading = m_service.upgrade(m_release, *chart, values, m_cluster);
        error = co_await upgrading;
    }
    // A result for a release no longer on show sets no banner, but the relisting below still goes
    // ahead.
    if (self && generation == m_generation) {
        m_savingUpgrade = false;
        if (error)
            m_upgradeError = error->description();
        else
            m_upgradeDone = true;
        emit changed();
    }
    // The banner shows at once; the cluster's lists then catch up with the new revision.
    if (!error && relist) {
        QCoro::Task<> relisting = relist(clusterId);
        co_await relisting;
    }
}

void HelmReleaseInspectorModel::resetValues()
{
    // Only a loaded text can be restored. In the other phases the editor keeps what it has, and
    // just the upgrade's outcome is dismissed.
    if (m_values.phase == HelmTextState::Phase::loaded)
        m_editedValues = m_values.text;
    m_upgradeError.reset();
    m_upgradeDone = false;
    emit changed();
}

void HelmReleaseInspectorModel::refreshRelease()
{
    if (m_refreshing || m_key.isEmpty())
        return;
    m_refreshing = true;
    emit changed();
    QCoro::connect(runRefresh(m_generation), this, [] {});
}

// The relisting comes first, so the sections are read after the cluster's lists are up to date. If
// show() is called meanwhile with the same release, the generation holds and the reload uses the
// newer value.
QCoro::Task<> HelmReleaseInspectorModel::runRefresh(quint64 generation)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    if (m_environment.relist) {
        QCoro::Task<> relisting = m_environment.relist(m_cluster.id);
        co_await relisting;
    }
    // Leaving the flag alone is right here: resetState() has already cleared it, and by now it may
    // stand for the next release's refresh.
    if (!self || generation != m_generation)
        co_return;
    m_refreshing = false;
    loadAll();
}

void HelmReleaseInspectorModel::rollback(qint64 revision)
{
    if (m_key.isEmpty())
        return;
    // The list is kept aside because the loading state replaces it while the question is open. The
    // copy travels with the task and comes back if the user cancels.
    HistoryState before = m_history;
    m_history = {HelmTextState::Phase::loading, {}, {}};
    emit changed();
    QCoro::connect(runRollback(m_generation, revision, std::move(before)), this, [] {});
}

QCoro::Task<> HelmReleaseInspectorModel::runRollback(quint64 generation, qint64 revision, HistoryState before)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    const QUuid clusterId = m_cluster.id;
    const std::function<QCoro::Task<>(QUuid)> relist = m_environment.relist;
    QCoro::Task<std::optional<HelmError>> rolling = m_service.rollback(m_release, revision, m_cluster);
    const std::optional<HelmError> error = co_await rolling;
    const bool shown = self && generation == m_generation;
    if (error) {
        if (shown) {
            // A cancelled confirmation changed nothing: the list the user chose from comes back.
            m_history = error->kind == HelmError::Kind::declined
                ? std::move(before)
                : HistoryState{HelmTextState::Phase::failed, {}, error->description()};
            emit changed();
        }
        co_return;
    }
    // The history is read again with the same generation, so switching releases during this second
    // wait drops that result as well. The lines after it use only the local copies.
    if (shown) {
        m_history = {HelmTextState::Phase::loading, {}, {}};
        emit changed();
        co_await loadHistory(generation);
    }
    // The history shows the new revision first; the cluster's lists then catch up, also when
    // the inspector went on to another release or away meanwhile.
    if (relist) {
        QCoro::Task<> relisting = relist(clusterId);
        co_await relisting;
    }
}

// The flag blocks a second uninstall while one is waiting for its confirmation or for helm.
void HelmReleaseInspectorModel::uninstallRelease()
{
    if (m_uninstalling || m_key.isEmpty())
        return;
    m_uninstalling = true;
    m_uninstallError.reset();
    emit changed();
    QCoro::connect(runUninstall(m_generation), this, [] {});
}

QCoro::Task<> HelmReleaseInspectorModel::runUninstall(quint64 generation)
{
    const QPointer<HelmReleaseInspectorModel> self(this);
    const QUuid clusterId = m_cluster.id;
    const std::function<QCoro::Task<>(QUuid)> relist = m_environment.relist;
    QCoro::Task<std::optional<HelmError>> removing = m_service.uninstall(m_release, m_cluster);
    const std::optional<HelmError> error = co_await removing;
    const bool shown = self && generation == m_generation;
    if (!error) {
        // The inspector closes first (it may go with it: only the copies above are used after
        // it); the releases list then loses the release with the relisting, also when the
        // inspector had gone on to another release or away.
        if (shown) {
            m_uninstalling = false;
            emit changed();
            emit closeRequested();
        }
        if (relist) {
            QCoro::Task<> relisting = relist(clusterId);
            co_await relisting;
        }
        co_return;
    }
    // The error belongs to a release that is no longer on show, so it isn't reported under the
    // present one.
    if (!shown)
        co_return;
    m_uninstalling = false;
    // A cancelled confirmation is the user's own choice: nothing to report.
    if (error->kind != HelmError::Kind::declined)
        m_uninstallError = error->description();
    emit changed();
}

void HelmReleaseInspectorModel::dismissUninstallError()
{
    m_uninstallError.reset();
    emit changed();
}

QString HelmReleaseInspectorModel::chartLine(const kube::HelmRelease &release)
{
    // Chart "web" with version "1.2.3" gives "web 1.2.3"; without a version no blank is left at
    // the end.
    return release.chartVersion.isEmpty() ? release.chart : release.chart + u' ' + release.chartVersion;
}

QString HelmReleaseInspectorModel::updatedText(const kube::HelmRelease &release, const QDateTime &now)
{
    return release.updatedAt ? OBRETime::relativeText(*release.updatedAt, true, now) : u"—"_s;
}

// Finds the catalog entry to upgrade from, trying the label as it stands and then without its
// version. The outer loop runs over the names, so an exact match wins wherever it is: "web-2"
// picks the chart "web-2" even if "web" comes earlier in the catalog. Among entries of one name
// the first is taken. The version is left open, and an empty label matches nothing.
std::optional<HelmChartReference> HelmReleaseInspectorModel::chartInCatalog(const QList<HelmChartEntry> &charts,
                                                                         const kube::HelmRelease &release)
{
    QStringList names{release.chart};
    if (const QString name = chartName(release.chart); name != release.chart)
        names << name;
    for (const QString &name : names)
        for (const HelmChartEntry &chart : charts)
            if (!name.isEmpty() && chart.name == name)
                return HelmChartReference{chart.repoId, chart.name, std::nullopt};
    return std::nullopt;
}

QString HelmReleaseInspectorModel::chartName(const QString &chart)
{
    // Helm labels a release's chart "name-version" (the version starts with a digit).
    static const QRegularExpression versioned(u"^(.+)-v?\\d[^-]*(-.*)?$"_s);
    // The first group takes as much as it can: "cert-manager-v1.14.0" gives "cert-manager",
    // "web-2048-1.0.0" gives "web-2048" and "app-1.2.3-rc.1" gives "app". "redis-ha" has no digit
    // after its hyphen and is returned whole.
    const auto match = versioned.match(chart);
    return match.hasMatch() ? match.captured(1) : chart;
}

// Compares the exact lower-case word. Any other status, such as "pending-upgrade" or an unknown
// one, gets the last colour. The leading FF in each value is the alpha part, fully opaque.
QRgb HelmReleaseInspectorModel::statusColor(const QString &status)
{
    if (status == "deployed"_L1)
        return 0xFF34C759;
    if (status == "failed"_L1)
        return 0xFFF87171;
    if (status == "superseded"_L1)
        return 0xFF6E6E6E;
    return 0xFFF59E0B;
}

} // namespace obre

#include "moc_HelmReleaseInspectorModel.cpp"
