#pragma once

#include "kubernetes/runtime/K8sConnectionDiagnostics.h"

#include <QCoreApplication>
#include <QEvent>

namespace obre::test {

// A recorded connection step joins its cluster's list a turn later, whichever thread recorded
// it: deliver the steps queued so far.
inline const K8sConnectionDiagnostics &settle(const K8sConnectionDiagnostics &log)
{
    QCoreApplication::sendPostedEvents(const_cast<K8sConnectionDiagnostics *>(&log), QEvent::MetaCall);
    return log;
}

} // namespace obre::test
