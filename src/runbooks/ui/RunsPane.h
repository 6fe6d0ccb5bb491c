#pragma once

#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookRunRows.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

class QListView;
class QStackedLayout;

namespace obre {

class WindowModel;
class RunbookExecutionRegistry;

// The runs of one project as rows.
class RunsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    void setRows(QList<RunbookRunRow> rows);
    const QList<RunbookRunRow> &rows() const { return m_rows; }

private:
    QList<RunbookRunRow> m_rows;
};

// The open project's run history: its live runs, then the runs saved in "executions" (read
// off the UI thread when the pane is made). A live row brings its run to the front; a saved
// row opens the run's record.
class RunsPane : public QWidget {
    Q_OBJECT
public:
    RunsPane(const RunbookProject &project, WindowModel &appState, RunbookExecutionRegistry &registry,
             QWidget *parent = nullptr);
    ~RunsPane() override;

    const QList<RunbookRunRow> &rows() const { return m_model.rows(); }
    bool isLoaded() const { return m_loaded; }
    QListView *list() const { return m_list; }
    void activate(const RunbookRunRow &row);

signals:
    void loaded();

private:
    void refresh();
    void scheduleRefresh();

    QUuid m_projectId;
    WindowModel &m_appState;
    RunbookExecutionRegistry &m_registry;
    QList<RunbookRunRow> m_saved;
    std::optional<QUuid> m_pendingActivation;
    bool m_loaded = false;
    QFutureWatcher<QList<RunbookRunRow>> m_load;
    QList<QMetaObject::Connection> m_runConnections;
    QTimer m_refresh;
    RunsListModel m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QListView *m_list = nullptr;
};

} // namespace obre
