#include "app/ui/chrome/FilesWorkspacePane.h"

#include "app/FilesWorkspaceRules.h"
#include "modules/TabKinds.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "platform/ui/FilledBackground.h"

#include <QVBoxLayout>

namespace obre {

FilesWorkspacePane::FilesWorkspacePane(const WorkspaceTab &tab, const AppState *state, QWidget *parent)
    : QWidget(parent)
{
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    setObjectName(viewName(kind.view));
    fillBackground(this, QColor(0x191A1B));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool sftp = kind.navigation == TabNavigation::remoteDirectories;
    if (sftp && state) {
        const FileBrowsers &files = state->files();
        const auto found = files.sftpAttachments.constFind(tab.id);
        const SFTPAttachment *attachment = found != files.sftpAttachments.cend() ? &*found : nullptr;
        const bool active = state->tabs().selectedTabId() == tab.id;
        diagnostic(sftpPaneRenderLine(tab.id, active, tab.session, attachment, int(files.sftpAttachments.size())));
        if (active)
            diagnostic(sftpSelectedMountLine(tab.id, attachment != nullptr, files.sftpAttachments.keys()));
    }
    QWidget *browser = kind.paneView ? ViewRegistry::builtIn().make(*kind.paneView, &tab, this) : nullptr;
    if (browser)
        layout->addWidget(browser);
}

} // namespace obre

#include "moc_FilesWorkspacePane.cpp"
