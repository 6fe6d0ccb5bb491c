#pragma once

#include <QComboBox>
#include <QStringList>

namespace obre {

// The NAMESPACE field of the creation sheets: a menu of the namespaces its host offers. It
// checks and stores nothing; its host reads the user's choice from the combo box's signals.
class K8sNamespacePicker : public QComboBox {
    Q_OBJECT
public:
    explicit K8sNamespacePicker(QWidget *parent = nullptr);

    // The choices, in order, with `selection` shown, without telling of it. A selection that
    // is not among them shows as no text: the first item would read as chosen while the host
    // still holds the old one.
    void setNamespaces(const QStringList &namespaces, const QString &selection);
};

} // namespace obre
