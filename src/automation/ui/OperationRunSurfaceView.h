#pragma once

#include "automation/OperationRecords.h"
#include "platform/CoalescedCall.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QTimer>

class QLabel;
class QShortcut;
class QVBoxLayout;

namespace obre {

class AutomationOperationStore;

// The live surface of one run of an operation: status line with stopwatch and Stop, header,
// progress and findings feed, then the verdict and what to do next once the run settles.
class OperationRunSurfaceView : public QScrollArea {
    Q_OBJECT
public:
    OperationRunSurfaceView(Operation operation, AutomationOperationStore &store, QWidget *parent = nullptr);
    // The operation as it stands now (its cluster renamed, say): the surface keeps its run.
    void setOperation(const Operation &operation);
    // The second next action: the settled run goes and the same operation starts afresh.
    void runAgain();

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *statusLine();
    QWidget *header();
    QWidget *progressRow();
    QWidget *feed();
    QWidget *findingRow(int position, const OperationFinding &finding);
    QWidget *verdictSection(const OperationRun &run);
    QWidget *nextActionsSection();
    void tick();

    Operation m_operation;
    AutomationOperationStore &m_store;
    QWidget *m_strip = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_stopwatch = nullptr;
    QShortcut *m_stopShortcut = nullptr;
    QTimer m_stopwatchTimer;
    QTimer m_ageTimer;
    QList<QPair<QLabel *, QDateTime>> m_ages;
    // The finding rows of the last build by finding, so that a finding arriving later comes in
    // and one that goes fades out; none come in on the surface's first look.
    QHash<QUuid, QWidget *> m_findingRows;
    bool m_feedShown = false;
    CoalescedCall m_rebuild{nullptr, [this] { rebuild(); }};
};

} // namespace obre
