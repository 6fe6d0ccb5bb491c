/*
 * Builds the row of small tool buttons for the current sidebar section and wires them to
 * navigation, stores or a dialog. refresh() is the entry: it rebuilds the row through makeTool()
 * when the section differs from the one last built, and brings the expand/collapse button up to
 * date on each call. The click handlers keep references into AppState, so it has to outlive this
 * widget.
 */
#include "app/ui/chrome/SidebarHeaderTools.h"

#include "monitoring/IssuesStore.h"
#include "app/ui/AppPalette.h"
#include "app/ui/chrome/UtilButton.h"
#include "appstate/AppState.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/TunnelsStore.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/MenuText.h"
#include "platform/ui/Symbols.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "tunnels/TunnelPresetStore.h"
#include "window/Navigation.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace obre {

namespace {

// The menu is a child of the button, so both go together when the row is rebuilt. The button shows
// an icon and no text, which is why the tooltip also serves as its accessible name.
QToolButton *menuButton(const ToolLook &look, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(look.symbol, QColor(255, 255, 255, 140)));
    button->setIconSize(QSize(15, 15));
    button->setToolTip(look.tooltip);
    button->setAccessibleName(look.tooltip);
    button->setAutoRaise(true);
    // 28 wide and as high as the title bar.
    button->setFixedSize(28, 40);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
    button->setMenu(new QMenu(button));
    return button;
}

QIcon kubeconfigImportIcon(qreal devicePixelRatio)
{
    // The shipped logo in its own colours; without it, the layers symbol.
    const QPixmap logo = Symbols::markPixmap(QStringLiteral("KubernetesLogo"), 14, devicePixelRatio);
    return logo.isNull() ? Symbols::icon(QStringLiteral("square.3.layers.3d")) : QIcon(logo);
}

} // namespace

SidebarHeaderTools::SidebarHeaderTools(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("SidebarHeaderTools"));
    m_layout->setContentsMargins(0, 0, 4, 0);
    m_layout->setSpacing(0);
    refresh();
}

void SidebarHeaderTools::refresh()
{
    const SidebarSection section = m_state.navigation().sidebarSection();
    // m_section starts empty, and an empty optional differs from any section, so the constructor's
    // call builds the first row.
    if (m_section != section) {
        m_section = section;
        // takeAt() hands over the layout item but leaves its widget alive as a child of this one.
        // Deleting the item alone would leave the old button on screen.
        while (QLayoutItem *item = m_layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (HeaderTool tool : headerTools(section)) {
            QWidget *widget = makeTool(tool);
            m_layout->addWidget(widget);
            widget->show();
        }
    }
    // Outside the section test, since the session list can collapse or expand while the section
    // stays. The button is found by the object name makeTool() gave it, so the two strings must
    // match; a section without this tool finds nothing and skips the update.
    if (auto *toggle = findChild<UtilButton *>(QStringLiteral("expandCollapseGroups"))) {
        const ToolLook look =
            headerToolLook(HeaderTool::expandCollapseGroups, m_state.navigation().sessionListIsCollapsed());
        toggle->setSymbol(look.symbol);
        toggle->setToolTip(look.tooltip);
    }
}

// The two menu tools return early with a button from menuButton(). The rest share one UtilButton,
// and a single click handler switches on the captured tool.
QWidget *SidebarHeaderTools::makeTool(HeaderTool tool)
{
    using T = HeaderTool;
    Navigation &navigation = m_state.navigation();
    const ToolLook look = headerToolLook(tool, navigation.sessionListIsCollapsed());
    if (tool == T::importMenu) {
        QToolButton *button = menuButton(look, this);
        QMenu *menu = button->menu();
        connect(menu->addAction(Symbols::icon(QStringLiteral("tablecells")), QStringLiteral("Import from CSV")),
                &QAction::triggered, this, [&navigation] { navigation.setImportingSSH(true); });
        connect(menu->addAction(Symbols::icon(QStringLiteral("camera.viewfinder")),
                                QStringLiteral("Import from Screenshot")),
                &QAction::triggered, this, [&navigation] { navigation.setImportingSSHFromImage(true); });
        menu->addSeparator();
        connect(menu->addAction(kubeconfigImportIcon(devicePixelRatioF()), QStringLiteral("Import Kubeconfig")),
                &QAction::triggered, this, [this] { m_state.services().kubernetesStore->setShowImportSheet(true); });
        button->setObjectName(QStringLiteral("importMenu"));
        return button;
    }
    if (tool == T::tunnelPresetsMenu) {
        QToolButton *button = menuButton(look, this);
        button->setObjectName(QStringLiteral("tunnelPresetsMenu"));
        fillPresetsMenu(*button->menu());
        // The menu is the context of this connection, so the connection ends when a rebuild
        // deletes the button and its menu. With `this` as context, later signals would still reach
        // the deleted menu.
        if (TunnelPresetStore *presets = m_state.services().tunnelPresets)
            connect(presets, &TunnelPresetStore::presetsChanged, button->menu(),
                    [this, menu = button->menu()] { fillPresetsMenu(*menu); });
        return button;
    }
    auto *button = new UtilButton(look.symbol, look.tooltip, this);
    connect(button, &QAbstractButton::clicked, this, [this, tool, &navigation] {
        switch (tool) {
        case T::expandCollapseGroups:
            navigation.requestSessionListToggle();
            break;
        case T::newTunnel:
            navigation.setAddingTunnel(true);
            break;
        case T::deleteAllTunnels:
            deleteAllTunnels();
            break;
        case T::newRunbook:
            navigation.setAddingRunbook(true);
            break;
        case T::importScripts:
            navigation.requestRunbookImportScripts();
            break;
        case T::rescanIssues:
            if (IssuesStore *issues = m_state.services().issues)
                issues->mergeInBackground();
            break;
        case T::newRunbookProject:
            createRunbookProject();
            break;
        // Both returned above as menu buttons and cannot get here. Naming them avoids a default
        // case, so a compiler can warn when a new tool is missing from the switch.
        case T::importMenu:
        case T::tunnelPresetsMenu:
            break;
        }
    });
    // The tool's numeric value is the index, so these names must follow the order of HeaderTool,
    // and a tool added there needs its name here or the lookup reads past the end.
    static const char *const names[] = {"importMenu",        "expandCollapseGroups", "tunnelPresetsMenu",
                                        "newTunnel",         "deleteAllTunnels",     "newRunbook",
                                        "newRunbookProject", "importScripts",        "rescanIssues"};
    button->setObjectName(QString::fromLatin1(names[int(tool)]));
    return button;
}

// Starts from an empty menu, so filling it again after a change leaves no doubled entries. A
// missing store and an empty one give the same single line.
void SidebarHeaderTools::fillPresetsMenu(QMenu &menu)
{
    menu.clear();
    TunnelPresetStore *store = m_state.services().tunnelPresets;
    if (!store || store->presets().isEmpty()) {
        menu.addAction(QStringLiteral("No tunnel presets saved yet"));
        return;
    }
    Navigation &navigation = m_state.navigation();
    for (const TunnelPreset &preset : store->presets()) {
        QMenu *item = menu.addMenu(menuText(preset.name));
        // The tunnels section on screen opens its wizard for a new tunnel, which starts from
        // the preset left for it.
        connect(item->addAction(QStringLiteral("Load")), &QAction::triggered, this, [&navigation, preset] {
            navigation.request(TunnelPresetRequest{preset});
            navigation.setAddingTunnel(true);
        });
        // The id is captured and not the position, because the list may have changed since the
        // menu was filled. An id that is already gone leaves the kept list as it was. The new list
        // is set before save(), so that the removal is what gets saved.
        connect(addDestructiveAction(*item, QStringLiteral("Delete")), &QAction::triggered, this, [store, id = preset.id] {
            QList<TunnelPreset> kept = store->presets();
            kept.removeIf([&](const TunnelPreset &p) { return p.id == id; });
            store->setPresets(kept);
            store->save();
        });
    }
}

// The name is made from the project count before creation: with three projects,
// newRunbookProjectName() is handed 3. Selecting comes last because the id exists only once the
// store has made the project. Without a store nothing happens.
void SidebarHeaderTools::createRunbookProject()
{
    RunbookProjectStore *projects = m_state.services().runbookProjects;
    if (!projects)
        return;
    const QString name = newRunbookProjectName(int(projects->projects().size()));
    // A project that cannot be written changes nothing here; the store reports it.
    const RunbookIOResult<RunbookProject> made =
        projects->createProject(name, QString(), RunbookCategory::custom, RunbookRiskLevel::safe,
                                RunbookEnvironmentPolicy::allowedEverywhere, RunbookSource::custom);
    if (made)
        m_state.navigation().setSelectedRunbookProjectId(made->id);
}

// With no tunnels there is nothing to ask, so no dialog opens. exec() blocks in its own event loop
// until the box closes, and the tunnels go only if Delete All was the button clicked. Return
// presses that button, as the default one; Escape counts as Cancel.
void SidebarHeaderTools::deleteAllTunnels()
{
    const int count = int(m_state.services().tunnelsStore->tunnels().size());
    if (count == 0)
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete All Tunnels?"), QStringLiteral("Delete All Tunnels?"),
                    QMessageBox::NoButton, window());
    box.setInformativeText(deleteAllTunnelsText(count));
    QPushButton *remove = box.addButton(QStringLiteral("Delete All"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(remove);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (box.clickedButton() == remove)
        m_state.deleteAllTunnels();
}

} // namespace obre

#include "moc_SidebarHeaderTools.cpp"
