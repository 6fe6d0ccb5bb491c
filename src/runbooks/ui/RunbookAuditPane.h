#pragma once

#include "runbooks/store/RunbookProjectStore.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace obre {

class AuditLogStore;
struct AuditEvent;

// The workbench's audit tab: the runbook events of the audit log as they are recorded, only
// the open project's when one is open. Read only.
class RunbookAuditPane : public QWidget {
    Q_OBJECT
public:
    RunbookAuditPane(std::optional<RunbookProject> project, AuditLogStore &store, QWidget *parent = nullptr);

private:
    void rebuild();
    QWidget *row(const AuditEvent &event);

    std::optional<RunbookProject> m_project;
    AuditLogStore &m_store;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace obre
