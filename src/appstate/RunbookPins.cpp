#include "appstate/RunbookPins.h"

#include "runbooks/store/RunbookProjectStore.h"

#include <algorithm>

namespace obre {

QList<std::pair<QUuid, QString>> RunbookPins::pinnedTo(const QUuid &sessionId) const
{
    QList<std::pair<QUuid, QString>> pinned;
    for (const RunbookProject &project : m_projects.projects())
        if (std::ranges::any_of(project.metadata.pinnedTargets, [&](const PinnedRunbookTarget &pin) {
                return pin.kind == PinnedRunbookTarget::Kind::session && pin.id == sessionId;
            }))
            pinned.append({project.id, project.metadata.name});
    return pinned;
}

QMetaObject::Connection RunbookPins::onChange(QObject *receiver, std::function<void()> action) const
{
    return QObject::connect(&m_projects, &RunbookProjectStore::projectsChanged, receiver, std::move(action));
}

} // namespace obre
