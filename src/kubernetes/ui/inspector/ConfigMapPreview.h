#pragma once

#include "kubernetes/workspace/ConfigMapLanguage.h"

#include <QWidget>

namespace obre {

class EditorHostView;
class MonacoHostStore;

// The read-only preview of a ConfigMap key's value under the inspector's keys: the shared
// "configmap-preview" editor (none without a host store), and "No data keys" over it while
// no key is selected.
class ConfigMapPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int previewHeight = 320;

    ConfigMapPreview(MonacoHostStore *editors, QWidget *parent = nullptr);

    void show(const ConfigMapPreviewText &preview);
    EditorHostView *editor() const { return m_editor; }
    QWidget *emptyLayer() const { return m_empty; }

private:
    EditorHostView *m_editor = nullptr;
    QWidget *m_empty;
};

} // namespace obre
