#include "kubernetes/models/Job.h"

namespace obre::kube {

bool Job::isFailed() const
{
    if (!status || !status->conditions)
        return false;
    for (const DeploymentCondition &condition : *status->conditions)
        if (condition.type == QLatin1StringView("Failed") && condition.status == QLatin1StringView("True"))
            return true;
    return false;
}

} // namespace obre::kube
