#include "tunnels/ui/TunnelsModule.h"

#include "core/BackgroundPool.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/ConnectivitySelection.h"
#include "model/TunnelsStore.h"
#include "modules/ProgramServices.h"
#include "modules/SidebarSections.h"
#include "modules/ViewKeys.h"
#include "modules/ui/ViewRegistry.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "tunnels/OrphanedForwards.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelPresetStore.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelLiveDashboardView.h"
#include "tunnels/ui/TunnelWizardView.h"
#include "tunnels/ui/TunnelsSidebarPanel.h"
#include "window/Inventory.h"
#include "window/Navigation.h"
#include "window/WindowModel.h"

#include <QApplication>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The selected tunnel's details; a quiet sentence while none is selected (or it was just
// deleted), so the section never shows a hole.
QWidget *makeTunnelDetails(WindowModel &state, QWidget *parent)
{
    const auto nothingSelected = [parent] {
        auto *label = new QLabel(u"Select a tunnel or port forward to see its details."_s, parent);
        label->setObjectName(viewName(ViewKey::tunnelDetails));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(u"color: #6E6E6E;"_s);
        return label;
    };
    const std::optional<ConnectivitySelection> selection = state.navigation().selectedConnectivity();
    if (!selection)
        return nothingSelected();
    const AppStateServices &services = state.services();
    if (selection->kind == ConnectivitySelection::Kind::ssh && services.tunnelsStore) {
        for (const TunnelConfig &tunnel : services.tunnelsStore->tunnels())
            if (tunnel.id == selection->id)
                return new TunnelDetailsView(
                    tunnel, state, [&state, id = tunnel.id] { state.navigation().openTunnelWizard(id); }, parent);
    } else if (selection->kind == ConnectivitySelection::Kind::kubernetes && services.kubernetesStore) {
        for (const kube::KubernetesPortForward &forward : services.kubernetesStore->portForwards())
            if (forward.id == selection->id)
                return new TunnelDetailsView(forward, state, {}, parent);
    }
    return nothingSelected();
}

// The wizard for the tunnel the window edits (a new one when none), closing through the window.
QWidget *makeTunnelWizard(WindowModel &state, QWidget *parent)
{
    const AppStateServices &services = state.services();
    if (!services.tunnelsStore || !services.tunnelPresets || !services.recentValues || !services.logger
        || !services.audit)
        return nullptr;
    Navigation &navigation = state.navigation();
    const std::optional<TunnelPresetRequest> pending = navigation.take<TunnelPresetRequest>();
    TunnelWizardContext context{
        *services.tunnelsStore,
        *services.tunnelPresets,
        *services.recentValues,
        *services.audit,
        *services.logger,
        [&state] { return state.inventory().sessions(); },
        // Called a turn after the save (see saveTunnelForm).
        [manager = QPointer<TunnelManager>(services.tunnelManager)](const TunnelConfig &tunnel, const Session &session) {
            if (manager)
                manager->start(tunnel, session);
        },
        [manager = services.tunnelManager](const QUuid &id) {
            if (!manager)
                return false;
            return manager->state(id).isUp();
        },
        [&state](const QUuid &id) {
            state.deleteTunnel(id);
            state.stopZombieTunnelRuntimes();
            state.inventory().save();
        },
        [&state] { state.inventory().save(); },
    };
    const std::optional<QUuid> editing = navigation.editingTunnelId();
    auto *wizard = new TunnelWizardView(std::move(context), editing,
                                        pending ? std::optional(pending->preset) : std::nullopt, parent);
    // A preset loaded while a new tunnel's wizard shows fills this one; an edited tunnel's
    // wizard leaves it to the new tunnel's wizard that follows.
    if (!editing)
        QObject::connect(&navigation, &Navigation::requested, wizard, [wizard, &navigation] {
            if (const std::optional<TunnelPresetRequest> preset = navigation.take<TunnelPresetRequest>())
                wizard->loadPreset(preset->preset);
        });
    QObject::connect(&state.inventory(), &Inventory::sessionsChanged, wizard, &TunnelWizardView::refreshSessions);
    // The details pane that follows shows the tunnel just saved, not the one selected before.
    QObject::connect(wizard, &TunnelWizardView::saved, &navigation, [&navigation](const QUuid &id) {
        navigation.setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, id});
    });
    QObject::connect(wizard, &TunnelWizardView::closed, &navigation, [&navigation] { navigation.closeTunnelWizard(); });
    return wizard;
}

// A tunnel about to listen on an address other machines can reach is started only when the
// user agrees; asked once per tunnel and address in a run.
QCoro::Task<bool> confirmNetworkExposure(QString label, QString bindAddress)
{
    const QString title = QStringLiteral("Start Tunnel Reachable from the Network?");
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, QApplication::activeWindow());
    box.setInformativeText(QStringLiteral("Tunnel '%1' will listen on %2. Other machines on the network will be able to "
                                          "connect to it.")
                               .arg(label, bindAddress));
    showAsPlainText(box);
    QPushButton *start = box.addButton(QStringLiteral("Start Tunnel"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    const bool agreed = box.clickedButton() == start;
    co_return agreed;
}

// A direct-target tunnel to a host that is no saved session starts only once the user has
// said which environment the host belongs to (PROD then passes the PROD gate).
QCoro::Task<std::optional<EnvironmentID>> askDirectTargetEnvironment(QString label, QString host)
{
    const QString title = QStringLiteral("Which Environment Is %1 In?").arg(host);
    QMessageBox box(QMessageBox::Question, title, title, QMessageBox::Cancel, QApplication::activeWindow());
    box.setInformativeText(QStringLiteral("Tunnel '%1' connects to %2, which is not a saved session. Choose its "
                                          "environment; PROD tunnels need PROD authentication.")
                               .arg(label, host));
    showAsPlainText(box);
    QHash<QAbstractButton *, EnvironmentID> choices;
    for (const EnvironmentID environment : allEnvironments)
        choices.insert(box.addButton(environments.displayName(environment), QMessageBox::AcceptRole), environment);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    const auto chosen = choices.constFind(box.clickedButton());
    const std::optional<EnvironmentID> result =
        chosen == choices.constEnd() ? std::nullopt : std::optional<EnvironmentID>(*chosen);
    co_return result;
}

// The password of a tunnel's own login, when the server refused every key and no terminal to
// the host is open; it goes to ssh through askpass and is not kept.
QCoro::Task<std::optional<QString>> askTunnelPassword(QString label, QString destination)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Password for Tunnel '%1'").arg(label));
    dialog.setLabelText(QStringLiteral("The server did not accept your SSH keys. Password for %1:").arg(destination));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("Connect"));
    const bool given = dialog.exec() == QDialog::Accepted && !dialog.textValue().isEmpty();
    const std::optional<QString> password = given ? std::optional<QString>(dialog.textValue()) : std::nullopt;
    co_return password;
}

void addViews(ViewRegistry &r, WindowModelOf windowModel)
{
    r.add(ViewKey::tunnelsSidebarPanel, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        return state ? new TunnelsSidebarPanel(*state, parent) : nullptr;
    });
    r.add(ViewKey::tunnelWizard, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        return state ? makeTunnelWizard(*state, parent) : nullptr;
    });
    r.add(ViewKey::tunnelDetails, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        return state ? makeTunnelDetails(*state, parent) : nullptr;
    });
    r.add(ViewKey::tunnelLiveDashboard, [windowModel](auto *, QWidget *parent) -> QWidget * {
        WindowModel *state = windowModel.window(parent);
        return state ? new TunnelLiveDashboardView(*state, parent) : nullptr;
    });
}

class TunnelsRun final : public ModuleRun {
public:
    explicit TunnelsRun(ProgramServices &services)
        : m_services(services)
    {
    }
    // Tunnels run in process groups of their own: signing out and quitting (from the menu or on
    // a signal) end them, or they would keep their ports after us.
    void sessionEnding() override { m_services.tunnelManager().stopAll(TunnelManager::StopCause::programQuit); }
    void quitting() override { m_services.tunnelManager().stopAll(TunnelManager::StopCause::programQuit); }

private:
    ProgramServices &m_services;
};

std::unique_ptr<ModuleRun> start(ModuleContext &context)
{
    TunnelManager::Environment tunnels;
    tunnels.confirmNetworkExposure = confirmNetworkExposure;
    tunnels.askDirectTargetEnvironment = askDirectTargetEnvironment;
    tunnels.askPassword = askTunnelPassword;
    tunnels.vault = [&root = context.root] { return root.vault(); };
    tunnels.policy = &context.root.securityPolicy();
    tunnels.prodGate.policy = &context.root.securityPolicy();
    context.root.tunnelManager().setEnvironment(std::move(tunnels));
    // A killed earlier run may have left an ssh holding a saved tunnel's port.
    QList<int> tunnelPorts;
    for (const TunnelConfig &tunnel : context.root.tunnelsStore().tunnels())
        if (tunnel.type != TunnelForwardingType::remote)
            tunnelPorts << portFromText(tunnel.localPort);
    backgroundPool()->start([tunnelPorts] { endOrphanedForwardHolders(tunnelPorts); });
    return std::make_unique<TunnelsRun>(context.root);
}

void registerSections(SidebarSectionRegistry &registry)
{
    registry.add(sidebarSection(SidebarSection::tunnels, 30, u"Tunnels"_s, u"arrow.left.arrow.right"_s,
                                {ViewKey::tunnelsSidebarPanel}, false, RailButton::section));
}

} // namespace

AppModule tunnelsModule()
{
    return {"tunnels", &addViews, &start, nullptr, &registerSections};
}

} // namespace obre
