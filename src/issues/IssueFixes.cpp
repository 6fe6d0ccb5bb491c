#include "issues/IssueFixes.h"

#include "appstate/AppState.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "platform/LocalAuthenticator.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"

#include <QPointer>

namespace obre::IssueFixes {

using namespace Qt::StringLiterals;

namespace {

std::optional<TunnelConfig> savedTunnel(const AppState &state, const std::optional<QUuid> &id)
{
    if (!id || !state.services().tunnelsStore)
        return std::nullopt;
    for (const TunnelConfig &tunnel : state.services().tunnelsStore->tunnels())
        if (tunnel.id == *id)
            return tunnel;
    return std::nullopt;
}

std::optional<Session> savedSession(const AppState &state, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (const Session &session : state.inventory().sessions())
        if (session.id == *id)
            return session;
    return std::nullopt;
}

void auditCleaned(AppState &state, AuditTargetType type, const QUuid &id, const QString &name,
                  std::optional<QString> environment, const QUuid &tunnelId)
{
    AuditLogStore *audit = state.services().audit;
    if (!audit)
        return;
    audit->log(AuditCategory::issues, u"issue_fix_applied"_s, AuditSeverity::info, type, id, name,
               std::move(environment), std::nullopt, u"issues"_s,
               u"Removed the link of '%1' to a tunnel that no longer exists"_s.arg(name),
               {{u"fix"_s, issueFixes.toRaw(IssueFix::cleanBrokenTunnelLink)},
                {u"tunnelId"_s, tunnelId.toString(QUuid::WithoutBraces).toUpper()}},
               AuditResult::success);
}

} // namespace

std::optional<TunnelConfig> tunnelToStart(const AppState &state, const AppIssue &issue)
{
    if (issue.targetType == HealthTargetType::tunnel)
        if (auto tunnel = savedTunnel(state, issue.targetId))
            return tunnel;
    if (const QString detail = issue.details.value(u"tunnelId"_s); !detail.isEmpty())
        if (auto tunnel = savedTunnel(state, QUuid::fromString(detail)))
            return tunnel;
    if (issue.targetType == HealthTargetType::rdp)
        if (const auto session = savedSession(state, issue.targetId))
            if (auto tunnel = savedTunnel(state, session->tunnelId))
                return tunnel;
    if (issue.navigationTarget)
        if (const auto *place = std::get_if<IssueNavigationTarget::Tunnel>(&issue.navigationTarget->value))
            return savedTunnel(state, place->tunnelId);
    return std::nullopt;
}

Outcome startTunnel(AppState &state, const AppIssue &issue)
{
    TunnelManager *manager = state.services().tunnelManager;
    const std::optional<TunnelConfig> tunnel = tunnelToStart(state, issue);
    if (!tunnel || !manager)
        return Outcome::targetMissing;
    if (manager->state(tunnel->id).isRunning())
        return Outcome::nothingToDo;
    // The manager writes the start, its outcome and any PROD refusal to the audit log.
    manager->start(*tunnel, sessionForTunnel(*tunnel, state.inventory().sessions()));
    return Outcome::applied;
}

Outcome cleanBrokenTunnelLink(AppState &state, const AppIssue &issue)
{
    if (!issue.targetId)
        return Outcome::targetMissing;
    if (const WorkspaceTab *found = state.tabs().tab(*issue.targetId); found && found->web()) {
        WorkspaceTab tab = *found;
        WebTabData &web = *tab.web();
        if (savedTunnel(state, web.linkedTunnelId) || (!web.linkedTunnelId && !web.tunnelWasDeleted))
            return Outcome::nothingToDo;
        const QUuid tunnelId = web.linkedTunnelId.value_or(QUuid());
        web.linkedTunnelId.reset();
        web.tunnelWasDeleted = false;
        state.tabs().updateTab(tab);
        auditCleaned(state, AuditTargetType::webTab, tab.id, issue.targetName.value_or(web.pageTitle.value_or(tab.session.name)), std::nullopt,
                     tunnelId);
        return Outcome::applied;
    }
    if (std::optional<Session> session = savedSession(state, issue.targetId)) {
        if (!session->tunnelId || savedTunnel(state, session->tunnelId))
            return Outcome::nothingToDo;
        const QUuid tunnelId = *session->tunnelId;
        session->tunnelId.reset();
        state.updateSession(*session);
        auditCleaned(state, AuditTargetType::session, session->id, session->name, session->sidebarGroupName(),
                     tunnelId);
        return Outcome::applied;
    }
    return Outcome::targetMissing;
}

QCoro::Task<Outcome> authenticateProd(AppState &model, LocalAuthenticator &authenticator)
{
    QPointer<AppState> state(&model);
    ProdAccessState *access = model.services().prodAccess;
    QPointer<ProdAccessState> guard(access);
    // A window without PROD access has no lock to open.
    if (!access || access->isProdUnlocked())
        co_return Outcome::nothingToDo;
    const LocalAuthResult result = co_await authenticator.authenticate(u"Unlock PROD access"_s);
    if (!state || !guard)
        co_return Outcome::cancelled;
    AuditLogStore *audit = state->services().audit;
    if (result != LocalAuthResult::Allowed) {
        const bool cancelled = result == LocalAuthResult::Cancelled;
        const QString message = u"PROD access refused: %1"_s.arg(cancelled ? u"authentication cancelled"_s
                                                                           : u"authentication failed"_s);
        AppLogger::shared().warning(message, LogSource::security);
        if (audit)
            audit->log(AuditCategory::security, u"prod_access_denied"_s, AuditSeverity::warning, std::nullopt,
                       std::nullopt, std::nullopt, u"PROD"_s, std::nullopt, u"issues"_s, message, {},
                       cancelled ? AuditResult::cancelled : AuditResult::denied);
        co_return cancelled ? Outcome::cancelled : Outcome::refused;
    }
    guard->grant();
    if (audit)
        audit->log(AuditCategory::security, u"prod_auth_approved"_s, AuditSeverity::info, std::nullopt, std::nullopt,
                   std::nullopt, u"PROD"_s, std::nullopt, u"issues"_s, u"PROD authentication approved"_s, {},
                   AuditResult::success);
    co_return Outcome::applied;
}

} // namespace obre::IssueFixes
