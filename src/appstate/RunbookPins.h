#pragma once

#include "monitoring/PinnedRunbooks.h"

namespace obre {

class RunbookProjectStore;

// The runbook projects' session pins as the monitoring pages read them. The store must
// outlive it.
class RunbookPins final : public PinnedRunbooks {
public:
    explicit RunbookPins(const RunbookProjectStore &projects) : m_projects(projects) {}

    QList<std::pair<QUuid, QString>> pinnedTo(const QUuid &sessionId) const override;
    QMetaObject::Connection onChange(QObject *receiver, std::function<void()> action) const override;

private:
    const RunbookProjectStore &m_projects;
};

} // namespace obre
