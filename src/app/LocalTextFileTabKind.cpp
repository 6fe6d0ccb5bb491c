// The local text-file tab: one file of this computer open in the code editor.
#include "app/BuiltInTabKinds.h"

#include "app/WorkspaceBreadcrumbs.h"

#include <QFileInfo>

namespace obre {

// Sets its fields directly. Those not named here, such as splits, navigation and
// showsSessionToolbar, keep the descriptor's defaults.
TabKindDescriptor localTextFileTabKind()
{
    TabKindDescriptor d;
    d.kind = TabKind::localTextFile;
    d.title = QStringLiteral("Text File");
    d.icon = QStringLiteral("doc.plaintext");
    d.opens = TabOpening::localFile;
    d.placement = TabPlacement::textFiles;
    d.view = ViewKey::localTextFileTab;
    d.duplicates = true;
    d.chipSymbol = [](const WorkspaceTab &) { return QStringLiteral("doc.plaintext"); };
    d.chipTint = QStringLiteral("#8E8E93");
    d.breadcrumbs = [](const WorkspaceTab &t) -> QList<WorkspaceBreadcrumbItem> {
        // The tab may lack file data, a path or any text in the path; each case gives "Untitled".
        // Otherwise only the last part shows: "/tmp/notes.txt" becomes "notes.txt".
        const LocalTextFileTabData *file = t.textFile();
        const QString title = file && file->path && !file->path->isEmpty() ? QFileInfo(*file->path).fileName()
                                                                           : QStringLiteral("Untitled");
        // The computer crumb has one fixed id for all text-file tabs, while the file crumb uses
        // the tab's id, so two tabs on the same file stay distinct.
        return {sectionCrumb(SidebarSection::sessions),
                inertCrumb(QStringLiteral("local-mac"), QStringLiteral("My Computer"), QStringLiteral("applelogo"),
                           false),
                inertCrumb(QStringLiteral("local-text-file-") + t.id.toString(QUuid::WithoutBraces), title,
                           QStringLiteral("doc.plaintext"), true)};
    };
    return d;
}

} // namespace obre
