#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class ElidedLabel;
class K8sConnectionDiagnostics;

// "Connection Updates": the steps of one cluster's current connection attempt, newest at the
// bottom, with a filter, each step's command to copy and documentation link, a button that
// copies the whole log and Retry.
class K8sConnectionDiagnosticsView : public QWidget {
    Q_OBJECT
public:
    K8sConnectionDiagnosticsView(QUuid clusterId, K8sConnectionDiagnostics &log, std::function<void()> onClose,
                                 std::function<void()> onRetry = {}, QWidget *parent = nullptr);

    void setSearch(const QString &text);

private:
    void rebuild();
    // Moves the list so that the last shown row stands at its bottom edge.
    void followLastShownRow();

    QUuid m_clusterId;
    std::function<void()> m_onClose;
    std::function<void()> m_onRetry;
    K8sConnectionDiagnostics *m_log;
    ElidedLabel *m_clusterName = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_copyAll = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPropertyAnimation *m_follow = nullptr; // the scroll to the newest row
    bool m_followPending = false;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    // Each shown event's row (with its divider) by the event's id: a row that stays shown
    // keeps its state (a copied command's check mark, a text selection) across changes.
    QHash<QUuid, QPointer<QWidget>> m_rowById;
    QList<QUuid> m_shownOrder; // the ids of the rows shown, in order
    QPointer<QWidget> m_lastShownRow;
    QLabel *m_empty = nullptr;
    qsizetype m_lastCount = -1;
};

} // namespace obre
