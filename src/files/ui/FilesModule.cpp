/*
 * Plugs local files into the application by handing filesModule()'s caller functions that register
 * views, tab kinds and a sidebar section, and one that starts the module's run. The view factories
 * look up their window through the parent widget and wire the new view to that window's services
 * and actions. FilesRun puts the shared folder measuring service into the services and manages the
 * life of the editor pages. Text tabs and file browsers meet only through a notification: a
 * successful save posts the file's path, and the browsers observing it pass that path on.
 */
#include "files/ui/FilesModule.h"

#include "files/LocalTextFile.h"
#include "files/editor/MonacoHostStore.h"
#include "files/editor/ui/MonacoHost.h"
#include "files/local/FolderSizeService.h"
#include "files/ui/LocalFileBrowserView.h"
#include "files/ui/LocalTextFileTabView.h"
#include "modules/AppStateServices.h"
#include "modules/SidebarSections.h"
#include "modules/TabKinds.h"
#include "modules/ViewKeys.h"
#include "modules/WindowActions.h"
#include "modules/ui/ViewRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    // The window's own editor hosts: a closed tab's host goes with it.
    r.add(ViewKey::localTextFileTab, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        // A text tab cannot work without an editor host store, so a missing tab, window or store
        // gives no view at all. The browser factory below is more lenient.
        if (!tab || !window || !window->services().editorHosts)
            return nullptr;
        auto *view = new LocalTextFileTabView(*tab, *window->services().editorHosts, parent);
        const LocalTextFileTabData *file = tab->textFile();
        // A tab without a path posts nothing. The path is copied when the view is made, so the
        // lambda does not depend on the tab object staying alive.
        if (NotificationCenter *center = window->services().notifications; center && file && file->path)
            QObject::connect(view, &LocalTextFileTabView::saveFinished, view, [center, path = *file->path](bool saved) {
                if (saved)
                    center->post(LocalTextFile::savedNotification, {{u"path"_s, path}});
            });
        return view;
    });
    // A local-files tab's browser: its folder goes to the window's model, text files to
    // the window's text-file tabs.
    r.add(ViewKey::localFileBrowser, [windowModel](const WorkspaceTab *tab, QWidget *parent) -> QWidget * {
        WindowActions *window = windowModel.actions(parent);
        // Read once for each new view, so this code does not carry a later change of the setting
        // to a browser already open.
        const bool automaticSizes = automaticLocalFolderSizes(UserDefaults::standard());
        localfiles::FolderSizeService *sizes = window ? window->services().folderSizes : nullptr;
        // Without a window the browser is still built. It then has no measuring service and no
        // callbacks, so text files open externally.
        auto *view = new LocalFileBrowserView(QDir::homePath(), {nullptr, sizes, automaticSizes, 250}, parent);
        if (window && tab) {
            // The callbacks hold a raw window pointer. The QPointer turns null when the window's
            // object is destroyed, and testing it first keeps a late call from using a dead
            // window.
            QPointer<QObject> alive(&window->object());
            // The session id is copied here because the view can outlive the tab pointer it was
            // built from.
            view->onPathChanged = [alive, window, session = tab->session.id](const QString &folder) {
                if (alive)
                    window->recordLocalDirectory(session, QUrl::fromLocalFile(folder));
            };
            view->onOpenTextFile = [alive, window](const QString &file) {
                if (alive)
                    window->openLocalTextFile(QUrl::fromLocalFile(file));
            };
            if (NotificationCenter *center = window->services().notifications)
                center->observe(LocalTextFile::savedNotification, view, [view](const QVariantMap &info) {
                    // The key must match the one used where the save is posted. A missing key
                    // would give an empty path.
                    view->browser().fileChanged(info.value(u"path"_s).toString());
                });
        }
        return view;
    });
}

// One run of the module. It owns the folder measuring service and only borrows the editor host
// store.
class FilesRun final : public ModuleRun {
public:
    // The window's local-files tabs measure folders in one pool and share what they measured.
    void addServices(ModuleContext &context) override
    {
        // The services receive a plain pointer to a member, so it is valid only as long as this
        // object lives.
        context.services.folderSizes = &m_folderSizes;
        // Kept because quitting() is given no context to read the store from.
        m_editorHosts = context.services.editorHosts;
    }
    // Once the window has settled, an editor page waits ready for the first file opened.
    void windowShown(ModuleContext &context) override
    {
        if (context.services.editorHosts)
            MonacoHost::keepSpare(*context.services.editorHosts, std::chrono::seconds(5));
    }
    // Editor pages go while the web engine is still there.
    void quitting() override
    {
        // Null when the services had no store, in which case there are no pages to release.
        if (m_editorHosts)
            m_editorHosts->releaseAll();
    }

private:
    localfiles::FolderSizeService m_folderSizes;
    MonacoHostStore *m_editorHosts = nullptr;
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    return std::make_unique<FilesRun>();
}

void registerTabKinds(TabKindRegistry &registry)
{
    registry.add(localFilesTabKind(), 30);
    registry.add(localTextFileTabKind(), 80);
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(
        sidebarSection(SidebarSection::files, 20, u"File Browser"_s, u"folder"_s, {ViewKey::fileBrowserSessionList}, true));
}

} // namespace

// This computer's files in the files workspace.
TabKindDescriptor localFilesTabKind()
{
    TabKindDescriptor d =
        describedTabKind(TabKind::localFiles, u"Local Files"_s, u"folder"_s, TabOpening::sessionBrowser,
                         TabPlacement::files, true, ViewKey::filesWorkspace);
    d.paneView = ViewKey::localFileBrowser;
    d.navigation = TabNavigation::localDirectories;
    d.splits = true;
    d.chipSymbol = fixedChipSymbol(u"folder.fill"_s);
    d.chipTint = u"#8E8E93"_s;
    // The session id in the crumb's identifier keeps the crumbs of tabs with different sessions
    // apart, although they share the title "My Files".
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        return {sectionCrumb(SidebarSection::files),
                inertCrumb(u"local-finder-"_s + crumbIdText(t.session.id), u"My Files"_s,
                           u"applelogo"_s, true)};
    };
    return d;
}

// One file of this computer open in the code editor.
TabKindDescriptor localTextFileTabKind()
{
    TabKindDescriptor d =
        describedTabKind(TabKind::localTextFile, u"Text File"_s, u"doc.plaintext"_s, TabOpening::localFile,
                         TabPlacement::textFiles, false, ViewKey::localTextFileTab);
    d.duplicates = true;
    d.chipSymbol = fixedChipSymbol(u"doc.plaintext"_s);
    d.chipTint = u"#8E8E93"_s;
    // The tab carries this computer's session; its chip names the file.
    d.chipShowsTabTitle = true;
    d.breadcrumbs = [](const WorkspaceTab &t, const SessionCrumb &) -> QList<WorkspaceBreadcrumbItem> {
        const LocalTextFileTabData *file = t.textFile();
        // A missing file, a missing path and an empty path all give "Untitled". Otherwise only the
        // last part shows: /home/me/notes.txt gives notes.txt.
        const QString title =
            file && file->path && !file->path->isEmpty() ? QFileInfo(*file->path).fileName() : u"Untitled"_s;
        return {
            sectionCrumb(SidebarSection::sessions), inertCrumb(u"local-mac"_s, u"My Computer"_s, u"applelogo"_s, false),
            inertCrumb(u"local-text-file-"_s + crumbIdText(t.id), title, u"doc.plaintext"_s, true)};
    };
    return d;
}

bool automaticLocalFolderSizes(const UserDefaults &defaults)
{
    // The stored value is optional: unset gives true, a stored false gives false.
    return defaults.boolValue(u"obreAutoCalcLocalFolderSizes"_s).value_or(true);
}

AppModule filesModule()
{
    // The values are matched by position, so their order must follow AppModule's: name, views,
    // start, tab kinds, sections.
    return {"files", &addViews, &start, &registerTabKinds, &registerSections};
}

} // namespace obre
