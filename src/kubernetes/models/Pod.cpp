/*
 * Sums up a pod's health from its container statuses and finds the owner that controls it. The
 * container questions go through one helper that hides a missing status, so a pod without statuses
 * gives false or 0.
 */
#include "kubernetes/models/Pod.h"

#include <limits>

namespace obre::kube {

namespace {

// Points into the pod itself, so the pointer holds only while the pod lives unchanged; null
// without a status or list.
const QList<ContainerStatus> *containerStatuses(const Pod &pod)
{
    if (!pod.status || !pod.status->containerStatuses)
        return nullptr;
    return &*pod.status->containerStatuses;
}

} // namespace

bool Pod::isCrashLooping() const
{
    if (const auto *statuses = containerStatuses(*this))
        for (const ContainerStatus &s : *statuses)
            if (s.state && s.state->waiting && s.state->waiting->reason == u"CrashLoopBackOff")
                return true;
    return false;
}

bool Pod::wasOOMKilled() const
{
    if (const auto *statuses = containerStatuses(*this))
        for (const ContainerStatus &s : *statuses)
            if (s.lastState && s.lastState->terminated && s.lastState->terminated->reason == u"OOMKilled")
                return true;
    return false;
}

qint64 Pod::readyContainerCount() const
{
    qint64 count = 0;
    if (const auto *statuses = containerStatuses(*this))
        for (const ContainerStatus &s : *statuses)
            count += s.ready.value_or(false) ? 1 : 0;
    return count;
}

// Missing counts add 0. On overflow the sign of the count being added tells which limit was
// crossed, and the wrapped total is dropped.
qint64 Pod::totalRestarts() const
{
    qint64 total = 0;
    if (const auto *statuses = containerStatuses(*this))
        for (const ContainerStatus &s : *statuses)
            if (qAddOverflow(total, s.restartCount.value_or(0), &total))
                return s.restartCount.value_or(0) > 0 ? std::numeric_limits<qint64>::max()
                                                      : std::numeric_limits<qint64>::min();
    return total;
}

QString Pod::controllerOwner() const
{
    if (!metadata || !metadata->ownerReferences)
        return {};
    // The first owner marked as controller wins; a missing kind still leaves the slash, as in
    // "/web".
    for (const OwnerReference &owner : *metadata->ownerReferences)
        if (owner.controller.value_or(false))
            return owner.kind.value_or(QString()) + u'/' + owner.name.value_or(QString());
    return {};
}

} // namespace obre::kube
