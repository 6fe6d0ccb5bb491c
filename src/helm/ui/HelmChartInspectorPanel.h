#pragma once

#include "helm/docs/HelmDocContent.h"
#include "helm/install/HelmDeployForm.h"
#include "helm/ui/HelmInstallSheet.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace obre {

class EditorHostView;
class HelmChartDocumentationService;
class HelmIconCache;
class HelmInstallService;
class HelmMarkdownView;

// The right-hand inspector of one chart of the catalog: who publishes it and what it is, a
// form that installs it into the open cluster (through the install sheet), its facts and
// links, and its README, loaded as soon as it is shown.
class HelmChartInspectorPanel : public QWidget {
    Q_OBJECT
public:
    struct Services {
        HelmChartDocumentationService &documentation;
        HelmInstallService &install;
        HelmInstallSheet::ClusterLookup clusters;
        HelmIconCache *icons = nullptr;
        std::function<EditorHostView *()> makeEditor; // none: the code editor page
    };

    HelmChartInspectorPanel(const HelmChartEntry &chart, const QUuid &clusterId, Services services,
                            QWidget *parent = nullptr);

    // Shows another chart (or the same one again): a new chart gets its current version and
    // its name as release name, and its README; the namespace and custom values stay.
    void setChart(const HelmChartEntry &chart);

    const HelmDeployForm &form() const { return m_form; }
    const HelmDocLoadState &docState() const { return m_docState; }
    // The deploy form's Install: the install sheet over the window.
    void openInstallSheet();
    void loadChartDefaults();
    // The custom values editor is fading in or out.
    bool isValuesEditorFading() const { return m_valuesFading; }

signals:
    void closeRequested();

private:
    void rebuildChart();
    QWidget *header();
    QWidget *deployForm();
    QWidget *about();
    void updateForm();
    void fadeValuesEditor();
    void setValuesEditorShown(bool shown);
    void loadDocumentation();

    Services m_services;
    QUuid m_clusterId;
    HelmDeployForm m_form;
    HelmDocLoadState m_docState;
    quint64 m_docGeneration = 0;
    QVBoxLayout *m_outer;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_about = nullptr;
    QWidget *m_docRule = nullptr;
    QWidget *m_docSection = nullptr;
    HelmMarkdownView *m_markdown = nullptr;
    // The deploy form's live parts.
    QLineEdit *m_releaseField = nullptr;
    QLineEdit *m_namespaceField = nullptr;
    QComboBox *m_versionMenu = nullptr;
    QLabel *m_toggleChevron = nullptr;
    QLabel *m_editedMark = nullptr;
    QWidget *m_valuesEditor = nullptr;
    QWidget *m_defaultsSpinner = nullptr;
    bool m_valuesShown = false;  // what the editor shows or fades towards
    bool m_valuesFading = false;
    QToolButton *m_defaultsButton = nullptr;
    QToolButton *m_clearButton = nullptr;
    EditorHostView *m_editor = nullptr;
    QString m_editorText; // what the editor holds
    QLabel *m_command = nullptr;
};

} // namespace obre
