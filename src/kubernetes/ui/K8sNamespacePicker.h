#pragma once

#include <QFrame>

class QLineEdit;
class QListWidget;

namespace obre {

// The namespace popover of the header: a search field over "All Namespaces" and the
// cluster's namespaces. Each opening starts with an empty search.
class K8sNamespacePicker : public QFrame {
    Q_OBJECT
public:
    K8sNamespacePicker(const QStringList &choices, const QString &selected, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // The entries shown for the search ("all" stays while it matches "All Namespaces").
    QStringList shown() const;

signals:
    void chosen(const QString &namespaceName);

private:
    void refill();

    QStringList m_choices;
    QString m_selected;
    QLineEdit *m_search;
    QListWidget *m_list;
};

} // namespace obre
