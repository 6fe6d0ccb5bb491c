#pragma once

#include "logging/AuditEvent.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace obre {

class AuditLogStore;

// The workbench's audit tab: the runbook events of the audit log as they are recorded, only
// the open project's when one is open. Read only.
class RunbookAuditPane : public QWidget {
    Q_OBJECT
public:
    RunbookAuditPane(std::optional<RunbookProject> project, AuditLogStore &store, QWidget *parent = nullptr);

    // How many of the listed events have their row built: rows are built as they scroll into
    // view, up to a screen ahead.
    qsizetype builtRowCount() const { return m_built; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void buildVisibleRows();
    QWidget *row(const AuditEvent &event);

    std::optional<RunbookProject> m_project;
    AuditLogStore &m_store;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<AuditEvent> m_events;
    qsizetype m_built = 0;
    int m_builtHeight = 0;
};

} // namespace obre
