#pragma once

#include "kubernetes/connection/K8sProviderDiagnosticReport.h"
#include "kubernetes/connection/KubeconfigImportDetails.h"
#include "kubernetes/runtime/K8sProviders.h"
#include "model/EnvironmentID.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class KubernetesStore;
struct ImportEnvironmentGate;

// The import sheet's sources, in the order of its tabs.
enum class ImportTab { paste, file, system };
inline constexpr ImportTab allImportTabs[] = {ImportTab::paste, ImportTab::file, ImportTab::system};
QString title(ImportTab tab);

// What the import sheet's logic works with.
struct KubernetesImportEnvironment {
    // Where the prerequisite checks look for tools; called off the UI thread, never once the
    // model is gone. The login shell's PATH and the usual install folders when null.
    std::function<K8sToolSearch()> toolSearch;
    int debounceMs = 250;
};

// The state of the cluster import sheet: the kubeconfig text, the contexts found in it with
// their details, the chosen context and environment, the chosen provider's prerequisites, and
// the import. Detection and the prerequisite checks run off the UI thread; typing waits for a
// short pause before the text is read again.
class KubernetesImportModel : public QObject {
    Q_OBJECT
public:
    using Environment = KubernetesImportEnvironment;

    explicit KubernetesImportModel(KubernetesStore &store, Environment environment = {}, QObject *parent = nullptr);
    ~KubernetesImportModel() override;

    ImportTab tab() const { return m_tab; }
    void setTab(ImportTab tab);

    const QString &yamlText() const { return m_yamlText; }
    // Typing: the text is read again once the typing pauses.
    void editText(const QString &text);
    // A file or the user's kubeconfig: replaces the text and reads it at once.
    void replaceText(const QString &text);
    // Unreadable or not UTF-8: nothing changes and false.
    bool loadFile(const QString &path);

    // "System Config": the user's ~/.kube/config, and whether it is there.
    QString systemPath() const;
    bool systemKubeconfigExists() const;
    bool loadSystemKubeconfig();

    const DetectedKubeContexts &detected() const { return m_detected; }
    const QHash<QString, ImportContextInfo> &contextInfos() const { return m_infos; }
    const QString &contextName() const { return m_contextName; }
    void selectContext(const QString &name);
    // The chosen context, else the first one found.
    QString selectedContext() const;
    std::optional<ImportContextInfo> selectedContextInfo() const;

    EnvironmentID environment() const { return m_environment; }
    void setEnvironment(EnvironmentID environment);

    const std::optional<K8sProviderDiagnosticReport> &diagnostic() const { return m_diagnostic; }
    bool isDetecting() const { return m_detecting; }

    bool isImporting() const { return m_importing; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // Imports the chosen context (the kubeconfig's current one when none is chosen).
    void startImport();

signals:
    void changed();
    // A reading of the text has been applied.
    void detectionFinished();
    void diagnosticChanged();
    // The cluster is saved; its connection has been started.
    void imported();

private:
    void detectNow();
    void applyDetection(const KubeconfigDetection &detection);
    void refreshDiagnostic();

    KubernetesStore &m_store;
    Environment m_env;
    QTimer m_debounce;
    ImportTab m_tab = ImportTab::paste;
    QString m_yamlText;
    // The folder of the file last loaded: relative paths in the text are read from there.
    QString m_sourceFolder;
    QString m_contextName;
    EnvironmentID m_environment = EnvironmentID::dev;
    bool m_importing = false;
    std::optional<QString> m_errorMessage;
    DetectedKubeContexts m_detected;
    QHash<QString, ImportContextInfo> m_infos;
    std::optional<K8sProviderDiagnosticReport> m_diagnostic;
    bool m_detecting = false;
    // Only the newest reading and the newest check may publish.
    quint64 m_detectionGeneration = 0;
    quint64 m_diagnosticGeneration = 0;
    // Closed by the destructor: a check that starts after it no longer calls the environment.
    std::shared_ptr<ImportEnvironmentGate> m_gate;
};

} // namespace obre
