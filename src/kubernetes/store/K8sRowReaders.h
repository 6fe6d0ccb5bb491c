#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QHash>
#include <QUuid>

#include <atomic>
#include <memory>
#include <utility>

namespace obre {

// The open tables of each kind in each cluster. A listing's table rows are made beside its
// decode only while one is open: at a hundred thousand pods the rows nobody shows are close to
// a hundred megabytes made and thrown away, and a table opened later makes its own. UI thread;
// a count is also read on the workers that decode.
class K8sRowReaders {
public:
    using Count = std::shared_ptr<std::atomic<int>>;

    // Held by a table for as long as it shows the kind's rows.
    class Reading {
    public:
        Reading() = default;
        explicit Reading(Count count);
        Reading(Reading &&other) noexcept = default;
        Reading &operator=(Reading &&other) noexcept;
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;
        ~Reading();

    private:
        Count m_count;
    };

    Reading read(const QUuid &clusterId, K8sResource kind);
    bool isRead(const QUuid &clusterId, K8sResource kind) const;
    // For a worker to ask as it decodes.
    std::shared_ptr<const std::atomic<int>> count(const QUuid &clusterId, K8sResource kind);

private:
    const Count &slot(const QUuid &clusterId, K8sResource kind);

    QHash<std::pair<QUuid, int>, Count> m_counts;
};

} // namespace obre
