#pragma once

#include "core/Diagnostics.h"
#include "model/Session.h"
#include "model/WorkspaceTab.h"
#include "terminal/TerminalContext.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// What the files workspace is drawn from: it is drawn again, and each SFTP pane writes its
// lines again, only when one of these changes.
struct FilesWorkspaceInputs {
    QList<WorkspaceTab> sftpTabs;
    QList<WorkspaceTab> localFilesTabs;
    std::optional<QUuid> selectedSFTPTabId;
    std::optional<QUuid> selectedLocalFilesTabId;
    bool operator==(const FilesWorkspaceInputs &) const = default;
};
FilesWorkspaceInputs filesWorkspaceInputs(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedTabId);

// The console lines written when an SFTP pane is built ("[SFTP-DIAG-A]"), and for the active
// one ("[SFTP-DIAG-D]").
DiagnosticLine sftpPaneRenderLine(const QUuid &tabId, bool isActive, const Session &session,
                                  const SFTPAttachment *attachment, int attachmentCount);
DiagnosticLine sftpSelectedMountLine(const QUuid &tabId, bool attachmentExists, const QList<QUuid> &attachmentKeys);

} // namespace obre
