/*
 * Picks out the tabs the files workspace is drawn from and builds the diagnostic lines about its
 * SFTP panes. The functions work only on their arguments and write nothing themselves: the lines
 * are returned to the caller. Both lines shorten ids in the same way, so a tab can be followed
 * from one to the other.
 */
#include "app/FilesWorkspaceRules.h"

namespace obre {

namespace {

// Without braces, the first eight characters are the UUID's first group, so no dash is included.
// This is for reading logs only, as two ids may share these characters.
QString short8(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Tabs keep their order, and kinds other than SFTP and local files are dropped. With a terminal
// tab selected, or none, both selected ids stay empty; the workspace's inputs then do not change
// when the selection moves between two terminals.
FilesWorkspaceInputs filesWorkspaceInputs(const QList<WorkspaceTab> &tabs, const std::optional<QUuid> &selectedTabId)
{
    FilesWorkspaceInputs inputs;
    for (const WorkspaceTab &tab : tabs) {
        // An empty optional equals no id, so nothing counts as selected without a selection.
        const bool selected = selectedTabId == tab.id;
        if (tab.kind() == TabKind::sftp) {
            inputs.sftpTabs.append(tab);
            if (selected)
                inputs.selectedSFTPTabId = tab.id;
        } else if (tab.kind() == TabKind::localFiles) {
            inputs.localFilesTabs.append(tab);
            if (selected)
                inputs.selectedLocalFilesTabId = tab.id;
        }
    }
    return inputs;
}

// Built by concatenation: session texts may hold "%1"-like sequences.
DiagnosticLine sftpPaneRenderLine(const QUuid &tabId, bool isActive, const Session &session,
                                  const SFTPAttachment *attachment, int attachmentCount)
{
    const QString nil = QStringLiteral("<nil>");
    const QString quote = QStringLiteral("'");
    // A null attachment is allowed: its id, transport and endpoint host are written as "<nil>",
    // and both presence flags as false.
    const QStringList pairs{
        QStringLiteral("tabId=") + short8(tabId),
        QStringLiteral("isActive=") + flag(isActive),
        QStringLiteral("sessionId=") + short8(session.id),
        QStringLiteral("sessionName=") + quote + session.name + quote,
        QStringLiteral("sessionHost=") + quote + session.host + quote,
        QStringLiteral("sessionUser=") + quote + session.username + quote,
        QStringLiteral("sessionPort=") + QString::number(session.port),
        QStringLiteral("attachmentExists=") + flag(attachment != nullptr),
        QStringLiteral("attachmentId=") + (attachment ? short8(attachment->id) : nil),
        QStringLiteral("transportPresent=") + flag(attachment != nullptr),
        QStringLiteral("transportDesc=") + (attachment ? attachment->transport.logDescription() : nil),
        QStringLiteral("transportEndpointHost=") + quote + (attachment ? attachment->transportEndpoint.host : nil)
            + quote,
        QStringLiteral("attachmentsDictCount=") + QString::number(attachmentCount),
    };
    return {QtInfoMsg, QStringLiteral("SFTP-DIAG-A"), QStringLiteral("FilesWorkspaceView render ") + pairs.join(u' ')};
}

// The tab's id is also the lookup key, so the one argument fills both "%1" markers. A found tab
// with two attachments reads "lookupResult=HIT dictKeys=[0A1B2C3D,4E5F6A7B]"; with no attachments
// the brackets are empty.
DiagnosticLine sftpSelectedMountLine(const QUuid &tabId, bool attachmentExists, const QList<QUuid> &attachmentKeys)
{
    QStringList keys;
    for (const QUuid &key : attachmentKeys)
        keys << short8(key);
    return {
        QtInfoMsg, QStringLiteral("SFTP-DIAG-D"),
        QStringLiteral("selected SFTP tab mount selectedSFTPTabId=%1 lookupKey=%1 lookupResult=%2 dictKeys=[%3]")
            .arg(short8(tabId), attachmentExists ? QStringLiteral("HIT") : QStringLiteral("MISS"), keys.join(u','))};
}

} // namespace obre
