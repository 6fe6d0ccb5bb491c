#include "monitoring/HostMetricsService.h"

namespace obre {

HostMetricsService &HostMetricsService::shared()
{
    static HostMetricsService *instance = new HostMetricsService;
    return *instance;
}

HostMetricsService::HostMetricsService(QObject *parent)
    : QObject(parent)
{
}

void HostMetricsService::copyMetrics(const QUuid &from, const QUuid &to)
{
    if (from == to)
        return;
    bool copied = false;
    if (const auto state = probeStates.constFind(from); state != probeStates.constEnd()) {
        probeStates.insert(to, *state);
        copied = true;
    }
    if (const auto cause = lastFailureCauses.constFind(from); cause != lastFailureCauses.constEnd()) {
        lastFailureCauses.insert(to, *cause);
        copied = true;
    }
    if (const auto samples = history.constFind(from); samples != history.constEnd()) {
        history.insert(to, *samples);
        copied = true;
    }
    if (copied)
        emit metricsChanged();
}

} // namespace obre

#include "moc_HostMetricsService.cpp"
