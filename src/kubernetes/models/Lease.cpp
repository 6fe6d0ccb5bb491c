#include "kubernetes/models/Lease.h"

#include "core/OBRETime.h"

namespace obre::kube {

std::optional<QDateTime> Lease::expiry() const
{
    if (!spec || !spec->renewTime || !spec->leaseDurationSeconds || *spec->leaseDurationSeconds <= 0)
        return std::nullopt;
    const auto renewed = OBRETime::parseISO(*spec->renewTime);
    if (!renewed)
        return std::nullopt;
    return renewed->addSecs(*spec->leaseDurationSeconds);
}

} // namespace obre::kube
