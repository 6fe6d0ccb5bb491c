#pragma once

#include <QFrame>
#include <QHash>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace obre {

// The namespace popover of the header: a search field over "All Namespaces" and the
// cluster's namespaces, each with its number of pods. Each opening starts with an empty search.
class NamespacePickerPopover : public QFrame {
    Q_OBJECT
public:
    // `podCounts`: pods per namespace, and every pod under "all".
    NamespacePickerPopover(const QStringList &choices, const QString &selected, QHash<QString, qint64> podCounts = {},
                       QWidget *parent = nullptr);

    // The cluster's namespaces or pods changed while the picker is open: the list follows,
    // under the same search.
    void setEntries(const QStringList &choices, QHash<QString, qint64> podCounts);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // The entries shown for the search; every namespace is searched as "all", not as its label.
    QStringList shown() const;

signals:
    void chosen(const QString &namespaceName);

private:
    void refill();

    QStringList m_choices;
    QString m_selected;
    QHash<QString, qint64> m_podCounts;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QListWidget *m_list;
    QListWidgetItem *m_justClicked = nullptr; // the item of the click being handled
};

} // namespace obre
