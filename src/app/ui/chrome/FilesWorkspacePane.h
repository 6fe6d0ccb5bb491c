#pragma once

#include "model/WorkspaceTab.h"

#include <QWidget>

namespace obre {

class AppState;

// One pane of the files workspace: the SFTP browser of an sftp tab or the local browser of a
// localFiles tab, kept alive while other tabs are in front. Building an SFTP pane writes its
// diagnostic lines to the console log (inside a window, whose model it reads), and so does
// every new drawing of the workspace its layer holds (its tabs or their selection changed).
class FilesWorkspacePane : public QWidget {
    Q_OBJECT
public:
    FilesWorkspacePane(const WorkspaceTab &tab, const AppState *state, QWidget *parent = nullptr);

    const QUuid &tabId() const { return m_tabId; }

private:
    QUuid m_tabId;
};

} // namespace obre
