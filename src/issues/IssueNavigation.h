#pragma once

#include "monitoring/AppIssue.h"

namespace obre {

class AppState;

// Takes the window to where an issue leads: a host's monitoring section, the tunnel or port
// forward in its section, the cluster's workspace or the remote desktop session.
void openIssueTarget(AppState &state, const IssueNavigationTarget &target);

} // namespace obre
