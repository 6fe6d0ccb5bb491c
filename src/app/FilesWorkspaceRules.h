#pragma once

#include "core/Diagnostics.h"
#include "model/Session.h"
#include "terminal/TerminalContext.h"

#include <QList>
#include <QString>
#include <QUuid>


namespace obre {

// The console lines written when an SFTP pane is built ("[SFTP-DIAG-A]"), and for the active
// one ("[SFTP-DIAG-D]").
DiagnosticLine sftpPaneRenderLine(const QUuid &tabId, bool isActive, const Session &session,
                                  const SFTPAttachment *attachment, int attachmentCount);
DiagnosticLine sftpSelectedMountLine(const QUuid &tabId, bool attachmentExists, const QList<QUuid> &attachmentKeys);

} // namespace obre
