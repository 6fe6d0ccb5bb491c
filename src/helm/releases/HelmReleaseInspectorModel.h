#pragma once

#include "helm/releases/HelmReleaseDataService.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/HelmRelease.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace obre {

// The state behind one release inspector: the three fetched sections, the values being edited
// and the outcome of the last upgrade, refresh and uninstall. Everything it shows belongs to the
// release shown: showing another release starts from a clean state, and an answer that arrives
// for a release no longer shown is dropped. UI thread.
class HelmReleaseInspectorModel : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Relists the cluster (the header's refresh).
        std::function<QCoro::Task<>(QUuid)> relist;
        // The chart an upgrade installs for a release; none when it is not known.
        std::function<std::optional<HelmChartReference>(const kube::HelmRelease &)> chartOf;
    };

    HelmReleaseInspectorModel(HelmReleaseDataService &service, Environment environment, QObject *parent = nullptr);

    // Shows a release. Another release (cluster, namespace or name differ) resets every state
    // and loads its sections; the same release only takes the new figures.
    void show(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster);
    // The panel went away (closed, or the inspector turned to another object kind): what it
    // held goes, and the next show starts from the created state and loads its release afresh.
    // Changes under way run on to their end (and their relisting); their outcome is dropped.
    void clear();

    const kube::HelmRelease &release() const { return m_release; }
    const KubernetesClusterRecord &cluster() const { return m_cluster; }
    const ValuesState &valuesState() const { return m_values; }
    const NotesState &notesState() const { return m_notes; }
    const HistoryState &historyState() const { return m_history; }
    const QString &editedValues() const { return m_editedValues; }
    bool isSavingUpgrade() const { return m_savingUpgrade; }
    const std::optional<QString> &upgradeError() const { return m_upgradeError; }
    bool upgradeDone() const { return m_upgradeDone; }
    bool isRefreshing() const { return m_refreshing; }
    bool isUninstalling() const { return m_uninstalling; }
    // Why the last uninstall did not happen; none after a cancelled confirmation.
    const std::optional<QString> &uninstallError() const { return m_uninstallError; }

    // The editor's text.
    void setEditedValues(const QString &text);
    // Upgrade with the edited text (sent untrimmed); nothing when it is blank or one runs.
    void saveUpgrade();
    // Back to the loaded values; the upgrade outcome goes.
    void resetValues();
    // Relist the cluster, then load the three sections again.
    void refreshRelease();
    void rollback(qint64 revision);
    void uninstallRelease();
    void dismissUninstallError();

    // "rev 3", "—" for an empty chart version… the texts both the header and overview show.
    static QString chartLine(const kube::HelmRelease &release);
    static QString updatedText(const kube::HelmRelease &release,
                               const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The catalog's chart of a release, for its upgrade: the chart named as the release's chart
    // (or as it without a "-<version>" suffix), from the first repository that carries it.
    // The chart's name without the version Helm appends to it ("nginx-15.0.1" → "nginx").
    static QString chartName(const QString &chart);
    static std::optional<HelmChartReference> chartInCatalog(const QList<HelmChartEntry> &charts,
                                                            const kube::HelmRelease &release);
    // The badge colour of a release or revision status (exact, case-sensitive).
    static QRgb statusColor(const QString &status);

signals:
    void changed();
    // An uninstall succeeded: the inspector closes.
    void closeRequested();

private:
    QString keyOf(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster) const;
    // Every state back to the created one; answers still on their way are dropped.
    void resetState();
    void loadAll();
    QCoro::Task<> loadValues(quint64 generation);
    QCoro::Task<> loadNotes(quint64 generation);
    QCoro::Task<> loadHistory(quint64 generation);
    QCoro::Task<> runUpgrade(quint64 generation, QString values);
    QCoro::Task<> runRefresh(quint64 generation);
    QCoro::Task<> runRollback(quint64 generation, qint64 revision, HistoryState before);
    QCoro::Task<> runUninstall(quint64 generation);

    HelmReleaseDataService &m_service;
    Environment m_environment;
    kube::HelmRelease m_release;
    KubernetesClusterRecord m_cluster;
    QString m_key;
    quint64 m_generation = 0; // bumped when another release is shown
    ValuesState m_values;
    NotesState m_notes;
    HistoryState m_history;
    QString m_editedValues;
    bool m_savingUpgrade = false;
    std::optional<QString> m_upgradeError;
    bool m_upgradeDone = false;
    bool m_refreshing = false;
    bool m_uninstalling = false;
    std::optional<QString> m_uninstallError;
};

} // namespace obre
