#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace obre {

class EditorHostView;
class HelmReleaseInspectorModel;
class KubernetesStore;

// The inspector of one installed Helm release: a header with the release's identity, badges
// and refresh, uninstall and close, over one scrolling column of OVERVIEW, VALUES (an editor
// with copy, reset and upgrade), NOTES, MANAGED RESOURCES (from the store's live lists) and
// REVISION HISTORY (with rollback). Everything it shows comes from its model and the store.
class HelmReleaseInspectorPanel : public QWidget {
    Q_OBJECT
public:
    // `makeEditor` makes the values editor (the code editor page when none is given).
    HelmReleaseInspectorPanel(HelmReleaseInspectorModel &model, KubernetesStore &store,
                              std::function<EditorHostView *()> makeEditor = {}, QWidget *parent = nullptr);

    HelmReleaseInspectorModel &model() const { return m_model; }

signals:
    // The close button, or an uninstall that went through.
    void closeRequested();

private:
    void rebuild();
    QWidget *header();
    QWidget *overview();
    void fillValuesSection();
    QWidget *notesSection();
    QWidget *resourcesSection();
    QWidget *historySection();
    QWidget *editorBox();

    HelmReleaseInspectorModel &m_model;
    KubernetesStore &m_store;
    std::function<EditorHostView *()> m_makeEditor;
    QVBoxLayout *m_outer;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QWidget *m_resources = nullptr;
    QWidget *m_valuesSection = nullptr;
    QVBoxLayout *m_valuesLayout = nullptr;
    QWidget *m_editorBox = nullptr; // kept across rebuilds: the editor page is not made again
    EditorHostView *m_editor = nullptr;
    QString m_editorText; // what the editor holds
    QWidget *m_editorCover = nullptr;
    bool m_editorReady = false;
};

} // namespace obre
