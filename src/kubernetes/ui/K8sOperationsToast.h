#pragma once

#include <QWidget>

class QVBoxLayout;

namespace obre {

class K8sOperations;

// The recent cluster operations in the workspace's bottom-right corner: one line each with
// its status. Hidden while there are none; a finished operation leaves after a while, a
// failed one stays until it is closed.
class K8sOperationsToast : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxShown = 4;
    static constexpr int succeededLingerMs = 4000;

    explicit K8sOperationsToast(K8sOperations &operations, QWidget *parent = nullptr);

    // The shown lines, top to bottom, as "status title" texts.
    QStringList shownLines() const;

private:
    void rebuild();

    K8sOperations &m_operations;
    QVBoxLayout *m_rows;
};

} // namespace obre
