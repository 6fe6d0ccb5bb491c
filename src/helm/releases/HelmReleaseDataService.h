#pragma once

#include "helm/HelmActionGate.h"
#include "helm/catalog/HelmCatalogModel.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "kubernetes/models/HelmRelease.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// A release section's load state: values and notes carry a text.
struct HelmTextState {
    enum class Phase { idle, loading, loaded, failed, empty };
    Phase phase = Phase::idle;
    QString text; // loaded: the text; failed: the message

    static HelmTextState loaded(QString text) { return {Phase::loaded, std::move(text)}; }
    static HelmTextState failed(QString message) { return {Phase::failed, std::move(message)}; }
    static HelmTextState empty() { return {Phase::empty, {}}; }
    bool operator==(const HelmTextState &) const = default;
};
using ValuesState = HelmTextState;
using NotesState = HelmTextState;

// One row of a release's history.
struct HelmRevision {
    qint64 id = 0;
    QString chart;
    QString status;
    QString updated; // as helm prints it
    QString description;
    bool operator==(const HelmRevision &) const = default;
};

struct HistoryState {
    HelmTextState::Phase phase = HelmTextState::Phase::idle;
    QList<HelmRevision> revisions; // loaded, newest first
    QString message;               // failed
};

// Why a change of a release did not happen; its description is the message.
struct HelmError {
    enum class Kind { failed, declined, denied };
    Kind kind = Kind::failed;
    QString message;
    QString description() const { return message; }
};

// The chart an upgrade installs: its repository and name, and optionally a version.
struct HelmChartReference {
    QString repoId;
    QString name;
    std::optional<QString> version;
};

// The one service behind a release's inspector: reads its values, notes and history, and
// upgrades, rolls back or uninstalls it. Every helm run names the cluster's kubeconfig
// snapshot and its context; what is read as data comes from helm's standard output only.
// Changes pass the Helm action gate (confirmation naming the release for rollback and
// uninstall, the PROD gate on PROD, one audit event). The caller relists the cluster once it
// has shown the outcome (`relist`). UI thread; helm runs as a child with a time-out.
class HelmReleaseDataService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes readTimeout{2};
    static constexpr std::chrono::minutes changeTimeout{15};

    struct Environment {
        std::function<std::optional<QString>()> helmPath;                    // none: HelmCommand's lookup
        std::function<std::optional<QString>(const QUuid &)> kubeconfigPath; // none: the cluster's snapshot
        HelmActionGate gate;
        std::function<QCoro::Task<>(QUuid)> relist; // the cluster's full refresh; none: no relisting
        QList<HelmRepository> repositories = HelmRepository::builtIn(); // registered before an upgrade
    };

    explicit HelmReleaseDataService(Environment environment, QObject *parent = nullptr);

    QCoro::Task<ValuesState> getValues(kube::HelmRelease release, KubernetesClusterRecord cluster);
    QCoro::Task<NotesState> getNotes(kube::HelmRelease release, KubernetesClusterRecord cluster);
    QCoro::Task<HistoryState> getHistory(kube::HelmRelease release, KubernetesClusterRecord cluster);

    // Nothing when the change was made.
    QCoro::Task<std::optional<HelmError>> upgrade(kube::HelmRelease release, HelmChartReference chart, QString values,
                                                  KubernetesClusterRecord cluster);
    QCoro::Task<std::optional<HelmError>> rollback(kube::HelmRelease release, qint64 revision,
                                                   KubernetesClusterRecord cluster);
    QCoro::Task<std::optional<HelmError>> uninstall(kube::HelmRelease release, KubernetesClusterRecord cluster);
    // The cluster's full refresh, after a change; nothing without one.
    QCoro::Task<> relist(QUuid clusterId);

    // The rows of a `helm history` table (tab- or double-space-separated), in table order.
    static QList<HelmRevision> parseHistory(const QString &output);

private:
    struct Prepared {
        QString helm;
        QStringList clusterArguments; // --namespace, --kubeconfig, --kube-context
    };
    // The preamble of every call: helm, the snapshot, and the checked values.
    std::expected<Prepared, QString> prepare(const kube::HelmRelease &release, const KubernetesClusterRecord &cluster,
                                             QList<std::pair<QString, QString>> extraValues = {}) const;
    // What a successful read hands back: standard output alone where the text is data (values
    // go back to helm on Upgrade, history rows are parsed), else helm's warnings after it.
    enum class ReadText { standardOutput, withWarnings };
    QCoro::Task<HelmTextState> read(kube::HelmRelease release, KubernetesClusterRecord cluster, QStringList command,
                                    QString fallback, QStringList options = {},
                                    ReadText text = ReadText::standardOutput);
    QCoro::Task<std::optional<HelmError>> change(KubernetesClusterRecord cluster, HelmAction action,
                                                 std::optional<SafeguardConfirmation> confirmation, QString helm,
                                                 QStringList arguments, QString fallback, QString doneMessage);

    Environment m_environment;
};

} // namespace obre
