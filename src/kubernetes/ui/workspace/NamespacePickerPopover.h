#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>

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
    // The button that opens the picker: a press on it closes the picker and goes no further,
    // so that the button toggles the picker rather than opening it again.
    void setAnchor(QWidget *anchor) { m_anchor = anchor; }

signals:
    void chosen(const QString &namespaceName);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refill();

    QStringList m_choices;
    QString m_selected;
    QHash<QString, qint64> m_podCounts;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QListWidget *m_list;
    QListWidgetItem *m_justClicked = nullptr; // the item of the click being handled
    QPointer<QWidget> m_anchor;
};

} // namespace obre
