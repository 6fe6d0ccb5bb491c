#pragma once

#include "kubernetes/workspace/K8sCommands.h"

#include <QFrame>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace obre {

// The command palette over the workspace: a search field, the matching commands grouped by
// category, and key hints. Up and Down move the selection, Return runs it, Escape closes.
class K8sCommandPalette : public QFrame {
    Q_OBJECT
public:
    explicit K8sCommandPalette(const QStringList &namespaces, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    const K8sCommandSelection &selection() const { return m_selection; }
    QLabel *emptyLabel() const { return m_empty; }
    // Shown while there is a query; it empties the query.
    QToolButton *clearButton() const { return m_clear; }
    // The host's namespaces changed while the palette is open.
    void setNamespaces(const QStringList &namespaces);
    // Shortens the result area so that the whole palette fits in the height given; its own
    // height where there is room.
    void fitHeight(int height);

signals:
    // A command ran; the host carries it out and closes the palette.
    void commandChosen(const obre::K8sCommandTarget &target);
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    // The result list as high as its rows, at most 380, within the height the host gave.
    void fitResults();
    int naturalListHeight() const;
    // Marks the selected row and, unless the pointer chose it, centres it in the list.
    void showSelection(bool centre = true);
    void runSelected();
    // The pointer moved over the list: a command row it moved onto becomes the selection.
    void pointerMoved(const QPoint &position);
    bool handleKey(QKeyEvent *event);

    K8sCommandSelection m_selection;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_empty;
    QToolButton *m_clear;
    std::optional<int> m_fitHeight;
    int m_pointerRow = -1; // the list row the pointer last moved onto
};

} // namespace obre
