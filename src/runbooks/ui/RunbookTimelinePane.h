#pragma once

#include "runbooks/execution/RunbookChange.h"

#include <QFutureWatcher>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace obre {

class RunbookChangeCoordinator;

// Every runbook change of a project (or of all projects) with its review history, newest
// activity first: one card per change with its state and its transitions. Read only; follows
// the coordinator's open changes and reads the change files once, off the UI thread.
class RunbookTimelinePane : public QWidget {
    Q_OBJECT
public:
    // `changesRoot`: the runbooks root the change files are under; empty: the app's.
    RunbookTimelinePane(std::optional<QUuid> projectId, RunbookChangeCoordinator &coordinator,
                        QString changesRoot = {}, QWidget *parent = nullptr);

    static QString stateLabel(RunbookChangeState state);
    QList<RunbookChange> allChanges() const;
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();

private:
    void redraw();
    QWidget *buildCard(const RunbookChange &change);

    std::optional<QUuid> m_projectId;
    RunbookChangeCoordinator &m_coordinator;
    QList<RunbookChange> m_persisted;
    bool m_loaded = false;
    QFutureWatcher<QList<RunbookChange>> m_load;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace obre
