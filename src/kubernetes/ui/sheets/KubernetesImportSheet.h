#pragma once

#include "kubernetes/workspace/KubernetesImportModel.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class KubernetesStore;

// "Import Kubernetes Cluster": a kubeconfig pasted, chosen as a file or read from the user's
// own, its contexts with their cluster, server, sign-in and cloud, the prerequisites of the
// chosen one's cloud, the environment, and the import. `close` ends the sheet (also after an
// import).
class KubernetesImportSheet : public QWidget {
    Q_OBJECT
public:
    KubernetesImportSheet(KubernetesStore &store, std::function<void()> close,
                          KubernetesImportModel::Environment environment = {}, QWidget *parent = nullptr);

    KubernetesImportModel &model() const { return *m_model; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *importButton() const { return m_importButton; }
    // Opens the file chooser (the "From File" drop zone).
    void chooseFile();

    QSize sizeHint() const override { return {560, 640}; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    QWidget *buildTabBar();
    QWidget *buildSourcePane();
    QWidget *buildContextsList();
    QWidget *buildDetails();
    QWidget *buildPrerequisites();
    void updateImportButton();

    KubernetesImportModel *m_model;
    std::function<void()> m_close;
    QWidget *m_tabBar = nullptr;
    QWidget *m_sourcePane = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QWidget *m_editorGap = nullptr;
    QVBoxLayout *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_importButton = nullptr;
    QWidget *m_spinner = nullptr;
};

} // namespace obre
