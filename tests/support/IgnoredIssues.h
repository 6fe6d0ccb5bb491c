#pragma once

#include "monitoring/IssuesStore.h"
#include "platform/UserDefaults.h"

#include <QStringList>

namespace obre::test {

// The defaults an issues store is made from, holding the issue ids ignored at start: the
// store reads them once, when it is made, and nothing changes them afterwards.
inline UserDefaults &ignoringIssues(UserDefaults &defaults, const QStringList &ids)
{
    if (!ids.isEmpty())
        defaults.setValue(IssuesStore::ignoredIdsKey(), ids);
    return defaults;
}

} // namespace obre::test
