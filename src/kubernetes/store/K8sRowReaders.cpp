/*
 * Counts the open readers of each cluster and kind in shared atomics. A Reading adds one when made
 * from a count and gives it back when destroyed or overwritten.
 */
#include "kubernetes/store/K8sRowReaders.h"

namespace obre {

K8sRowReaders::Reading::Reading(Count count)
    : m_count(std::move(count))
{
    if (m_count)
        m_count->fetch_add(1);
}

K8sRowReaders::Reading &K8sRowReaders::Reading::operator=(Reading &&other) noexcept
{
    if (this != &other) {
        // The count held so far is given back first. The move then leaves `other` empty, so its
        // destructor subtracts nothing.
        if (m_count)
            m_count->fetch_sub(1);
        m_count = std::move(other.m_count);
    }
    return *this;
}

K8sRowReaders::Reading::~Reading()
{
    if (m_count)
        m_count->fetch_sub(1);
}

const K8sRowReaders::Count &K8sRowReaders::slot(const QUuid &clusterId, K8sResource kind)
{
    // The counter is made once and never replaced, so a worker holding it sees tables that open
    // later.
    Count &count = m_counts[{clusterId, int(kind)}];
    if (!count)
        count = std::make_shared<std::atomic<int>>(0);
    return count;
}

K8sRowReaders::Reading K8sRowReaders::read(const QUuid &clusterId, K8sResource kind)
{
    return Reading(slot(clusterId, kind));
}

bool K8sRowReaders::isRead(const QUuid &clusterId, K8sResource kind) const
{
    const Count count = m_counts.value({clusterId, int(kind)});
    return count && count->load() > 0;
}

std::shared_ptr<const std::atomic<int>> K8sRowReaders::count(const QUuid &clusterId, K8sResource kind)
{
    return slot(clusterId, kind);
}

} // namespace obre
