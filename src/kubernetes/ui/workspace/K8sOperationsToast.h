#pragma once

#include <QWidget>

class QVBoxLayout;

namespace obre {

class K8sOperations;

// The recent cluster operations in the workspace's bottom-right corner: one card each, newest
// on top, with its status, title and target. Hidden while there are none; a failed card keeps
// its reason as a tooltip and a button that dismisses it.
class K8sOperationsToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxShown = 5;

    explicit K8sOperationsToast(K8sOperations &operations, QWidget *parent = nullptr);

    // The shown cards, top to bottom, as "status title — target" texts.
    QStringList shownLines() const;

private:
    void rebuild();

    K8sOperations &m_operations;
    QVBoxLayout *m_rows;
};

} // namespace obre
