#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QDialog>
#include <QUuid>

#include <functional>

class QLineEdit;
class QPushButton;

namespace obre {

class K8sKindRegistry;

// The small sheet the "+" of the Namespaces page opens: it asks for the new namespace's name
// and, once the name is one the API accepts, hands a Namespace manifest of it to `openEditor`
// (the drawer's YAML tab, in create mode) and closes. Nothing is sent to the cluster here.
class K8sNameBootstrapSheet : public QDialog {
    Q_OBJECT
public:
    using OpenEditor = std::function<void(const QString &manifest)>;

    // `kinds` names the kind in the title.
    K8sNameBootstrapSheet(const K8sKindRegistry &kinds, K8sResource resource, QUuid clusterId, OpenEditor openEditor,
                          QWidget *parent = nullptr);

    bool isValid() const;
    // With a valid name: closes the sheet and opens the manifest; else nothing.
    void openInEditor();

    QLineEdit *nameField() const { return m_name; }
    QPushButton *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButton();

    K8sResource m_resource;
    QUuid m_clusterId;
    OpenEditor m_openEditor;
    QLineEdit *m_name = nullptr;
    QPushButton *m_open = nullptr;
};

} // namespace obre
