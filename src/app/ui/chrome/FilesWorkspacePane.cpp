#include "app/ui/chrome/FilesWorkspacePane.h"

#include "app/FilesWorkspaceRules.h"
#include "modules/TabKinds.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "platform/ui/FilledBackground.h"

#include <QHash>
#include <QVBoxLayout>

namespace obre {

namespace {

void writeSFTPPaneLines(const AppState &state, const WorkspaceTab &tab, bool active)
{
    const FileBrowsers &files = state.files();
    const auto found = files.sftpAttachments.constFind(tab.id);
    const SFTPAttachment *attachment = found != files.sftpAttachments.cend() ? &*found : nullptr;
    diagnostic(sftpPaneRenderLine(tab.id, active, tab.session, attachment, int(files.sftpAttachments.size())));
    if (active)
        diagnostic(sftpSelectedMountLine(tab.id, attachment != nullptr, files.sftpAttachments.keys()));
}

// The files workspace is drawn again whenever its tabs or their selection change, and every
// SFTP pane writes its lines again then, in tab order: once the layer holding the panes has
// settled after the change, so that a pane made for a new tab is among them.
class FilesWorkspaceLog : public QObject {
public:
    FilesWorkspaceLog(const AppState &state, QWidget &layer)
        : QObject(&layer)
        , m_state(state)
        , m_layer(layer)
    {
        setObjectName(QStringLiteral("FilesWorkspaceLog"));
        connect(&state.tabs(), &WorkspaceTabs::activeTabsChanged, this, &FilesWorkspaceLog::schedule);
        connect(&state.tabs(), &WorkspaceTabs::selectedTabIdChanged, this, &FilesWorkspaceLog::schedule);
    }

    static FilesWorkspaceLog &of(const AppState &state, QWidget &layer)
    {
        if (auto *log = layer.findChild<FilesWorkspaceLog *>(QStringLiteral("FilesWorkspaceLog"),
                                                             Qt::FindDirectChildrenOnly))
            return *log;
        return *new FilesWorkspaceLog(state, layer);
    }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] { write(); }, Qt::QueuedConnection);
    }

private:
    void write()
    {
        m_pending = false;
        FilesWorkspaceInputs inputs = filesWorkspaceInputs(m_state.tabs().activeTabs(), m_state.tabs().selectedTabId());
        if (m_last && *m_last == inputs)
            return;
        QHash<QUuid, const FilesWorkspacePane *> panes;
        for (const auto *pane : m_layer.findChildren<FilesWorkspacePane *>(Qt::FindDirectChildrenOnly))
            panes.insert(pane->tabId(), pane);
        for (const WorkspaceTab &tab : std::as_const(inputs.sftpTabs))
            if (panes.contains(tab.id))
                writeSFTPPaneLines(m_state, tab, inputs.selectedSFTPTabId == tab.id);
        m_last = std::move(inputs);
    }

    const AppState &m_state;
    QWidget &m_layer;
    std::optional<FilesWorkspaceInputs> m_last;
    bool m_pending = false;
};

} // namespace

FilesWorkspacePane::FilesWorkspacePane(const WorkspaceTab &tab, const AppState *state, QWidget *parent)
    : QWidget(parent)
    , m_tabId(tab.id)
{
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    setObjectName(viewName(kind.view));
    fillBackground(this, QColor(0x191A1B));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (kind.navigation == TabNavigation::remoteDirectories && state) {
        if (parent)
            FilesWorkspaceLog::of(*state, *parent).schedule();
        else
            writeSFTPPaneLines(*state, tab, state->tabs().selectedTabId() == tab.id);
    }
    QWidget *browser = kind.paneView ? ViewRegistry::builtIn().make(*kind.paneView, &tab, this) : nullptr;
    if (browser)
        layout->addWidget(browser);
}

} // namespace obre

#include "moc_FilesWorkspacePane.cpp"
