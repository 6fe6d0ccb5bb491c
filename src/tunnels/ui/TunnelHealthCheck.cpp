/*
 * Runs a saved tunnel's health check in a sheet and lets the user start the tunnel from there.
 * showTunnelHealthCheck finds or makes the sheet, wires its fixes once and calls runCheck, which
 * shows progress and delivers the report from a later turn of the event loop. The fix made by
 * tunnelHealthFixes starts the tunnel and calls back into runCheck. The deferred steps test the
 * model and look the saved tunnel up again, since either may have gone in the meantime.
 */
#include "tunnels/ui/TunnelHealthCheck.h"

#include "window/WindowModel.h"
#include "monitoring/health/HealthCheckService.h"
#include "model/TunnelsStore.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace obre {

namespace {

// Returns a copy, so the result stays valid when the store's list changes; nullopt covers both a
// missing store and a tunnel that is no longer saved.
std::optional<TunnelConfig> savedTunnel(const WindowModel &state, const QUuid &id)
{
    if (!state.services().tunnelsStore)
        return std::nullopt;
    for (const TunnelConfig &tunnel : state.services().tunnelsStore->tunnels())
        if (tunnel.id == id)
            return tunnel;
    return std::nullopt;
}

// A later check clears and replaces an earlier one's report.
constexpr const char *checkGeneration = "tunnelCheckGeneration";

void runCheck(const WindowModelPointer &state, const QUuid &tunnelId, HealthCheckSheet *sheet)
{
    sheet->present(std::nullopt, true);
    sheet->open();
    // An unset property reads as 0, so the first check is number 1. If a second one starts before
    // the first has reported, the property is 2 and the first one's report is dropped below.
    const quint64 generation = sheet->property(checkGeneration).toULongLong() + 1;
    sheet->setProperty(checkGeneration, generation);
    // The check reads the live state only; it runs once the sheet shows its progress.
    QTimer::singleShot(0, sheet, [state, tunnelId, sheet, generation] {
        // Stays empty when the model, the service or the saved tunnel is gone; it is presented all
        // the same, so the sheet does not remain in its progress state.
        std::optional<HealthCheckReport> report;
        if (state)
            if (HealthCheckService *service = state->services().healthChecks)
                if (const std::optional<TunnelConfig> tunnel = savedTunnel(*state, tunnelId))
                    report = service->checkTunnel(*tunnel);
        if (sheet->property(checkGeneration).toULongLong() == generation)
            sheet->present(report, false);
    });
}

} // namespace

HealthCheckSheet *showTunnelHealthCheck(WindowModel &state, const QUuid &tunnelId, QWidget *from)
{
    QWidget *window = from->window();
    const QString name = QStringLiteral("tunnelHealthSheet-") + tunnelId.toString(QUuid::WithoutBraces);
    // The name carries the tunnel's id, so a repeated request finds the sheet already made among
    // the window's direct children.
    auto *sheet = window->findChild<HealthCheckSheet *>(name, Qt::FindDirectChildrenOnly);
    const WindowModelPointer model(&state);
    if (!sheet) {
        sheet = new HealthCheckSheet([] {}, window);
        sheet->setObjectName(name);
        sheet->setFixes(tunnelHealthFixes(state, tunnelId, sheet, [model, tunnelId, sheet] {
            runCheck(model, tunnelId, sheet);
        }));
    }
    runCheck(model, tunnelId, sheet);
    return sheet;
}

HealthCheckFixes tunnelHealthFixes(WindowModel &state, const QUuid &tunnelId, QObject *context,
                                   std::function<void()> checkAgain)
{
    WindowModelPointer model(&state);
    const auto offers = [model, tunnelId](HealthSuggestedFix fix) {
        return fix == HealthSuggestedFix::startTunnel && model && model->services().tunnelManager
            && savedTunnel(*model, tunnelId);
    };
    const auto apply = [model, tunnelId, offers, context = QPointer<QObject>(context),
                        checkAgain = std::move(checkAgain)](HealthSuggestedFix fix) {
        if (!offers(fix) || !context)
            return;
        QTimer::singleShot(0, context, [model, tunnelId, context, checkAgain] {
            if (!model)
                return;
            TunnelManager *manager = model->services().tunnelManager;
            const std::optional<TunnelConfig> tunnel = savedTunnel(*model, tunnelId);
            if (!manager || !tunnel)
                return;
            // Started by the switch meanwhile: nothing to do but show it.
            if (manager->state(tunnelId).isRunning()) {
                if (checkAgain)
                    checkAgain();
                return;
            }
            // The handler needs its own connection to end it, and that exists only once connect
            // has returned. Both values are shared because the start may settle after this call is
            // over.
            auto settled = std::make_shared<QMetaObject::Connection>();
            auto done = std::make_shared<bool>(false);
            *settled = QObject::connect(manager, &TunnelManager::lifecycleStatesChanged, context,
                                        [manager, tunnelId, settled, done, checkAgain] {
                                            if (manager->state(tunnelId).state == TunnelLifecycleState::Case::starting)
                                                return;
                                            QObject::disconnect(*settled);
                                            *done = true;
                                            if (checkAgain)
                                                checkAgain();
                                        });
            // The handler is connected before the start, so an outcome reported from within
            // start() is not missed; done is then already true and the call below is skipped.
            manager->start(*tunnel, sessionForTunnel(*tunnel, model->inventory().sessions()));
            // Still under way: the sheet shows the start now and its outcome when it comes.
            if (!*done && checkAgain)
                checkAgain();
        });
    };
    return {offers, apply};
}

} // namespace obre
