#include "sftp/ui/SFTPBrowserTab.h"

#include "monitoring/HostInventoryService.h"
#include "sftp/FileBrowserWindow.h"
#include "sftp/FileBrowsers.h"
#include "sftp/SFTPBrowser.h"
#include "window/WindowModel.h"
#include "sftp/ui/SFTPBrowserView.h"

#include <QPointer>

namespace obre {

namespace {

QCoro::Task<QList<RemotePathSuggestion>> completeIn(QPointer<SFTPBrowserView> view, QString typed)
{
    QList<RemotePathSuggestion> suggestions;
    if (view)
        suggestions = co_await view->browser().completePath(typed);
    co_return suggestions;
}

} // namespace

ViewRegistry::Factory sftpBrowserViewFactory(std::function<WindowModel *(QObject *)> windowModel)
{
    return [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        if (!tab)
            return nullptr;
        WindowModel *model = windowModel(parent);
        FileBrowserWindow *browsers = windowPort<FileBrowserWindow>(model);
        SFTPBrowserView::Options options;
        // The attachment as the pane is made: the browser's folder moves are that machine's.
        std::optional<SFTPAttachment> attachment;
        if (model && browsers) {
            options.environment.vault = model->services().vault;
            options.environment.policy = model->services().securityPolicy;
            // A dot still green from an earlier probe is probed again once the browser found
            // the host out of reach or its login refused.
            if (QPointer<HostInventoryService> inventory = model->services().hostInventory)
                options.environment.sshFailed = [inventory](const Session &session, ConnectivityFailureCause) {
                    if (inventory && !inventory->probeStates().value(session.id).failure())
                        inventory->refresh(session);
                };
            const FileBrowsers &files = browsers->files();
            if (const auto found = files.sftpAttachments.constFind(tab->id); found != files.sftpAttachments.cend())
                attachment = *found;
            if (attachment)
                options.transport = attachment->transport;
            options.initialPath = files.initialSFTPPath(attachment ? &*attachment : nullptr, tab->session.id);
        }
        const bool startsAtTop = options.initialPath == QLatin1String("/");
        auto *view = new SFTPBrowserView(tab->session, std::move(options), parent);
        if (!model || !browsers)
            return view;
        WindowModelPointer state(model);
        QPointer<SFTPBrowserView> browser(view);
        const QUuid session = tab->session.id;
        // The session moved to another environment or renamed: the tab's copy changes, the view follows.
        QObject::connect(&model->tabs(), &WorkspaceTabs::activeTabsChanged, view, [state, browser, tabId = tab->id] {
            if (!state || !browser)
                return;
            if (const WorkspaceTab *current = state->tabs().tab(tabId); current && current->session != browser->session())
                browser->followSession(current->session);
        });
        view->onPathChange = [state, browsers, attachment, session](const QString &path) {
            if (state)
                browsers->files().recordSFTPPath(path, attachment, session);
        };
        // Every tab on the machine shows the machine's folder: another tab's move moves this one.
        if (attachment)
            QObject::connect(&browsers->files(), &FileBrowsers::sftpAttachmentStateByIdentityChanged, view,
                             [browsers, browser, identity = attachment->runtimeIdentity] {
                                 const auto &states = browsers->files().sftpAttachmentStateByIdentity;
                                 const auto state = states.constFind(identity);
                                 if (browser && state != states.cend()
                                     && state->cwd != browser->browser().requestedPath())
                                     browser->navigate(state->cwd);
                             });
        browsers->files().registerCallbacks(
            session,
            [browser] {
                if (browser)
                    browser->refresh();
            },
            // The address bar and the history list the folder; the typed filter and search
            // stay (a breadcrumb click is what empties them).
            [browser](const QString &path) {
                if (browser)
                    browser->browser().navigate(path);
            },
            [browser](const QString &typed) { return completeIn(browser, typed); });
        // A browser that opens at the top folder lists it without a move, so the window is told
        // here where it stands: the first folder entered can then be stepped back from.
        if (startsAtTop)
            view->onPathChange(view->browser().currentPath());
        return view;
    };
}

} // namespace obre
