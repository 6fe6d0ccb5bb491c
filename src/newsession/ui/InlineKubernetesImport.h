#pragma once

#include "kubernetes/connection/KubeconfigContexts.h"
#include "model/EnvironmentID.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace obre {

// The new-session sheet's pane that adds a Kubernetes cluster from kubeconfig text (pasted, from
// a file or from ~/.kube/config). It stores nothing itself: the importer adds the cluster.
class InlineKubernetesImport : public QWidget {
    Q_OBJECT
public:
    enum class Source { paste, file, system };
    // Adds the cluster of `context` (the current one when empty) and calls `done` with nothing,
    // or with why it could not. `folder` is that of the file the text was loaded from, if any.
    using Done = std::function<void(std::optional<QString> error)>;
    using Importer = std::function<void(const QString &yaml, const QString &folder, const QString &context,
                                        EnvironmentID environment, Done done)>;

    InlineKubernetesImport(Importer importer, std::function<void()> onBack, std::function<void()> onDone,
                           QWidget *parent = nullptr);

    void setYAMLText(const QString &text);
    void loadKubeconfig(const QString &path);
    void selectContext(const QString &name);
    void setEnvironment(EnvironmentID environment);
    void runImport();

    const DetectedKubeContexts &detected() const { return m_detected; }
    const QString &contextName() const { return m_contextName; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

private:
    void detectContexts();
    void rebuildBody();
    QWidget *buildHeader();
    QWidget *buildSourceBar();
    QWidget *buildSourcePane();
    QWidget *buildContextsBlock();
    QWidget *buildDetailsBlock();
    QWidget *buildFooter();

    Importer m_importer;
    std::function<void()> m_onBack;
    std::function<void()> m_onDone;
    Source m_source = Source::paste;
    QString m_yamlText;
    QString m_sourceFolder;
    QString m_contextName;
    EnvironmentID m_environment = EnvironmentID::dev;
    bool m_isImporting = false;
    std::optional<QString> m_errorMessage;
    DetectedKubeContexts m_detected;
    QWidget *m_sourceBar = nullptr;
    QWidget *m_sourcePane = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_importButton = nullptr;
    QWidget *m_spinner = nullptr;
};

} // namespace obre
