#pragma once

#include "monitoring/AppIssue.h"

#include <QFrame>

#include <functional>

namespace obre {

// One issue of a host: severity symbol, title, message and, for an issue that leads to a
// host's monitoring section, a link there.
class WorkspaceIssueRow : public QFrame {
public:
    WorkspaceIssueRow(const AppIssue &issue, std::function<void(const AppIssue &)> openTarget,
                      QWidget *parent = nullptr);
};

} // namespace obre
