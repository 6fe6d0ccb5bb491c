#pragma once

#include "helm/HelmActionGate.h"
#include "helm/HelmCommand.h"
#include "helm/catalog/HelmCatalogModel.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QPromise>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace obre {

// One step of an install, in stream order; at most one failure or success, and it is last.
struct HelmInstallEvent {
    enum class Kind { command, output, failure, success };
    Kind kind = Kind::command;
    QString text; // command: its display form; output: what helm printed; failure: the message
    bool operator==(const HelmInstallEvent &) const = default;
};

// The install service's errors with their texts.
struct HelmInstallError {
    enum class Kind { processFailed, helmNotFound, invalidReleaseName, invalidNamespace, kubeconfigMissing };
    Kind kind;
    QString output; // processFailed
    int code = 0;   // processFailed
    QString description() const;
};

// What to install where.
struct HelmInstallRequest {
    HelmChartEntry chart;
    QString releaseName;
    QString namespaceName;
    QString version;
    KubernetesClusterRecord cluster;
    std::optional<QString> customValues; // YAML
};

// The events of one install as they come. The install stops before its install command when
// the last holder lets go of the stream; cancel() stops it there too, or ends a running helm.
class HelmInstallStream : public QObject {
    Q_OBJECT
public:
    static QString cancelledText() { return QStringLiteral("Install cancelled: helm was stopped before it finished."); }

    const QList<HelmInstallEvent> &events() const { return m_events; }
    bool isFinished() const { return m_finished; }
    bool isCancelRequested() const { return m_cancelRequested; }
    // Asks the install to stop; it ends with a failure saying so (nothing once it has ended).
    void cancel();

signals:
    void eventAdded(const obre::HelmInstallEvent &event);
    void finished();
    void cancelRequested();

private:
    friend class HelmInstallService;
    void add(HelmInstallEvent event);
    void finish();

    QList<HelmInstallEvent> m_events;
    bool m_finished = false;
    bool m_cancelRequested = false;
};

// Runs helm for what starts from the chart catalog: registers a chart's repository (in OBRE's
// own helm repository list), reads a chart's default values, and installs a chart into a
// saved cluster with its kubeconfig snapshot and context, streaming what happens. Installs
// are confirmed by the PROD gate on PROD and audited. One operation at a time. UI thread.
class HelmInstallService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::minutes installTimeout{15};
    static constexpr std::chrono::minutes showTimeout{2};

    struct Environment {
        std::function<std::optional<QString>()> helmPath;                     // none: HelmCommand's lookup
        std::function<std::optional<QString>(const QUuid &)> kubeconfigPath; // none: the cluster's snapshot
        HelmActionGate gate;
        QList<HelmRepository> repositories = HelmRepository::builtIn(); // registered before use
    };

    explicit HelmInstallService(Environment environment, QObject *parent = nullptr);

    // Starts the install at once; the stream keeps every event.
    std::shared_ptr<HelmInstallStream> install(HelmInstallRequest request);
    // The chart's default values as helm prints them on standard output; nothing on failure.
    QCoro::Task<std::optional<QString>> defaultValues(HelmChartEntry chart, QString version);

    // Lower-case letters, digits and "-", 1 to 253 long, letter or digit at both ends (spaces
    // and tabs at the ends are not counted).
    static bool isValidRFC1123Name(const QString &name);

    // The helm this service runs, or none when it is not installed.
    std::optional<QString> helmPath() const;

private:
    QCoro::Task<> runInstall(HelmInstallRequest request, std::weak_ptr<HelmInstallStream> stream);
    // Waits for the operation before; the returned promise ends this one.
    QCoro::Task<std::shared_ptr<QPromise<void>>> takeTurn();
    QCoro::Task<HelmRun> addRepository(QString helm, HelmRepository repository);

    Environment m_environment;
    QFuture<void> m_tail;
};

} // namespace obre
