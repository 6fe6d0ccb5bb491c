#include "runbooks/ui/RunbookRDPSessionPane.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/Hairline.h"
#include "window/Inventory.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/ui/RDPSessionView.h"
#include "runbooks/ui/StatusDot.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "model/EnvironmentID.h"
#include "runbooks/workbench/RunbookSessionTargets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The half-point rule under the header.
class RDPPaneHeaderRule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBottomHairline(painter, QRectF(rect()), P::line, devicePixelRatioF());
    }
};

} // namespace

RDPSessionView *RunbookRDPSessionPane::sessionView() const
{
    return m_view;
}

RunbookRDPSessionPane::RunbookRDPSessionPane(RunbookWorkspaceState &workspace, Inventory &inventory,
                                             RDPTabServices services, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_inventory(inventory), m_services(std::move(services))
{
    setObjectName(QStringLiteral("RunbookRDPSessionPane"));
    fillBackground(this, P::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookRDPSessionPane::refresh);
    connect(&m_inventory, &Inventory::sessionsChanged, this, &RunbookRDPSessionPane::refresh);
    if (m_services.manager)
        connect(m_services.manager, &RDPSessionManager::enginesChanged, this, &RunbookRDPSessionPane::refresh);
    refresh();
}

QUuid RunbookRDPSessionPane::paneEngineId(const QUuid &sessionId)
{
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1d3f0e-58a4-4c1e-9a7b-3d2f6a0c9e51"));
    return QUuid::createUuidV5(space, sessionId.toString(QUuid::WithoutBraces));
}

bool RunbookRDPSessionPane::hasOwnTab(const Session &session) const
{
    if (!m_services.manager)
        return false;
    const QUuid mine = paneEngineId(session.id);
    for (const QUuid &tabId : m_services.manager->tabIds())
        if (tabId != mine && m_services.manager->sessionInfo(tabId).value_or(Session{}).id == session.id)
            return true;
    return false;
}

void RunbookRDPSessionPane::refresh()
{
    const QList<Session> chosen =
        chosenSessions(m_workspace.selectedTargets(), m_inventory.sessions(), {SessionType::rdp});
    const std::optional<Session> target = chosen.isEmpty() ? std::nullopt : std::optional(chosen.first());
    const bool ownTab = target && hasOwnTab(*target);
    const bool sameView = m_content && target && m_target && target->id == m_target->id && ownTab == m_showsOwnTabNote &&
                          target->username == m_target->username && target->host == m_target->host &&
                          target->environment == m_target->environment && m_count == chosen.size();
    m_count = int(chosen.size());
    if (sameView && target->type == m_target->type)
        return;
    if (!target && m_content && !m_target)
        return;
    m_target = target;
    m_showsOwnTabNote = ownTab;
    delete m_content;
    m_view = nullptr;

    if (!target) {
        m_content = P::emptyState(QStringLiteral("pc"), P::muted, 20, QStringLiteral("No RDP target selected"),
                                  P::secondary, QFont::DemiBold,
                                  QStringLiteral("Select a Windows RDP target on the right to open its session here."),
                                  P::muted, this, {.spacing = 8, .messageWidth = 280});
        m_column->addWidget(m_content);
        m_content->show();
        return;
    }

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("rdpHeader"));
    fillBackground(header, P::background);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    row->addWidget(statusDot(P::hex(QStringLiteral("#3B82F6")), 6, header));
    QLabel *who = P::label(target->username + u'@' + target->host, 10, QFont::DemiBold, P::primary, header);
    who->setObjectName(QStringLiteral("rdpTarget"));
    row->addWidget(who);
    QLabel *badge = P::label(displayName(target->environment), 9, QFont::DemiBold,
                             P::hex(environmentColorHex(target->environment)), header);
    badge->setObjectName(QStringLiteral("environmentBadge"));
    badge->setFont(P::font(9, QFont::DemiBold, 0.4));
    row->addWidget(badge);
    row->addStretch(1);
    if (m_count >= 2) {
        QLabel *more = P::label(QStringLiteral("+%1 more RDP targets — showing first").arg(m_count - 1), 9, QFont::Normal,
                                P::muted, header);
        more->setObjectName(QStringLiteral("moreTargets"));
        row->addWidget(more);
    }
    column->addWidget(header);
    auto *rule = new RDPPaneHeaderRule(m_content);
    rule->setObjectName(QStringLiteral("rdpHeaderRule"));
    rule->setFixedHeight(1);
    column->addWidget(rule);
    if (ownTab) {
        column->addWidget(P::emptyState(QStringLiteral("display"), P::muted, 20,
                                        QStringLiteral("Open in its own tab"), P::secondary, QFont::DemiBold,
                                        QStringLiteral("This desktop is connected in an RDP tab of the window. Watch it "
                                                       "there; the workbench does not open a second connection."),
                                        P::muted, m_content),
                          1);
    } else {
        m_view = new RDPSessionView(paneEngineId(target->id), *target, m_services, m_content);
        column->addWidget(m_view, 1);
    }
    m_column->addWidget(m_content);
    m_content->show();
}

} // namespace obre

#include "moc_RunbookRDPSessionPane.cpp"
