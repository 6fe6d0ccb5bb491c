#pragma once

#include "helm/catalog/HelmCatalogModel.h"
#include "helm/install/HelmInstallProgress.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace obre {

class HelmIconCache;
class HelmInstallService;
class HelmInstallStream;

// The modal sheet that installs one chart into one saved cluster and shows it happen: the helm
// commands and their output as a log, a state badge, and one button that closes it once the
// install has ended. The install starts when the sheet is first shown; letting the sheet go
// lets go of the install (which then stops before its install command).
class HelmInstallSheet : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        HelmChartEntry chart;
        QString releaseName;
        QString namespaceName;
        QString version;
        QUuid clusterId;
        std::optional<QString> customValues;
    };
    // The saved cluster of an id; none when there is no such record.
    using ClusterLookup = std::function<std::optional<KubernetesClusterRecord>(const QUuid &)>;

    HelmInstallSheet(Inputs inputs, HelmInstallService &service, ClusterLookup clusters, HelmIconCache *icons,
                     std::function<void()> dismiss, QWidget *parent = nullptr);
    ~HelmInstallSheet() override;

    const HelmInstallProgress &progress() const { return m_progress; }
    QToolButton *button() const { return m_button; }
    // "Cancel" while the install runs: stops it, helm included.
    QToolButton *cancelButton() const { return m_cancel; }
    // Whether a saved cluster has its kubeconfig snapshot; the snapshot file's presence when unset.
    void setKubeconfigCheck(std::function<bool(const QUuid &)> check) { m_hasKubeconfig = std::move(check); }
    // Starts the install unless it started already (the first show does this).
    void startInstall();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void apply(const HelmInstallEvent &event);
    void refresh();
    void appendLine(const QString &line);
    void followLog();

    Inputs m_inputs;
    HelmInstallService &m_service;
    ClusterLookup m_clusters;
    std::function<void()> m_dismiss;
    std::function<bool(const QUuid &)> m_hasKubeconfig;
    HelmInstallProgress m_progress;
    std::shared_ptr<HelmInstallStream> m_stream;
    bool m_started = false;
    bool m_followLog = false; // set by the first line: the log keeps its newest line in view
    QLabel *m_badge;
    QWidget *m_running;
    QToolButton *m_button;
    QToolButton *m_cancel = nullptr;
    QScrollArea *m_scroll;
    QVBoxLayout *m_log;
};

} // namespace obre
