#pragma once

#include "core/Diagnostics.h"
#include "model/Session.h"
#include "terminal/TerminalContext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// The folder an SFTP browser starts in: its machine's remembered folder when it is attached
// to a terminal's machine, else the session's last folder; "/" when none is known.
QString initialSFTPPath(const SFTPAttachment *attachment, const std::optional<QString> &sessionPath,
                        const QHash<RuntimeIdentity, SFTPState> &stateByIdentity);

// The machine's state after its browser moved to `path`.
SFTPState movedSFTPState(const std::optional<SFTPState> &before, const QString &path);

// The console lines written when an SFTP pane is built ("[SFTP-DIAG-A]"), and for the active
// one ("[SFTP-DIAG-D]").
DiagnosticLine sftpPaneRenderLine(const QUuid &tabId, bool isActive, const Session &session,
                                  const SFTPAttachment *attachment, int attachmentCount);
DiagnosticLine sftpSelectedMountLine(const QUuid &tabId, bool attachmentExists, const QList<QUuid> &attachmentKeys);

} // namespace obre
