#include "runbooks/ui/RunbookSSHSessionPane.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/HairlineRule.h"
#include "window/Inventory.h"
#include "runbooks/ui/StatusDot.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "model/EnvironmentID.h"
#include "runbooks/workbench/RunbookSessionTargets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

const QColor liveGreen(0x4A, 0xDE, 0x80);
const QColor reauthAmber(0xF5, 0x9E, 0x0B);

// Takes a click anywhere on it, children included.
class TapArea : public QWidget {
public:
    TapArea(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {}
    void watch(QWidget *child) { child->installEventFilter(this); }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        m_onTap();
        QWidget::mousePressEvent(event);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
            m_onTap();
        return false;
    }

private:
    std::function<void()> m_onTap;
};

// The session's header row; the active session's carries a green line over its top edge.
class SessionHeader : public QWidget {
public:
    SessionHeader(bool activeLine, QWidget *parent) : QWidget(parent), m_activeLine(activeLine)
    {
        setObjectName(QStringLiteral("sshHeader"));
        setProperty("activeLine", activeLine);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), P::background);
        if (m_activeLine) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(QRectF(0, 0, width(), 1.5), liveGreen);
        }
    }

private:
    bool m_activeLine;
};

QWidget *rule(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new HairlineRule(P::line, orientation, parent);
    line->setObjectName(QStringLiteral("paneRule"));
    return line;
}

} // namespace

RunbookSSHSessionPane::RunbookSSHSessionPane(RunbookWorkspaceState &workspace, Inventory &inventory,
                                             InteractiveSSHRegistry &registry, TerminalViewFactory makeView,
                                             QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_inventory(inventory), m_registry(registry),
      m_makeView(std::move(makeView))
{
    setObjectName(QStringLiteral("RunbookSSHSessionPane"));
    fillBackground(this, P::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookSSHSessionPane::refresh);
    connect(&m_inventory, &Inventory::sessionsChanged, this, &RunbookSSHSessionPane::refresh);
    refresh();
}

void RunbookSSHSessionPane::setPendingRetry(std::optional<RunbookSSHRetryContext> context)
{
    if (m_pending == context)
        return;
    m_pending = std::move(context);
    refresh();
}

void RunbookSSHSessionPane::refresh()
{
    const QList<Session> visible =
        chosenSessions(m_workspace.selectedTargets(), m_inventory.sessions(), {SessionType::ssh, SessionType::telnet});
    // Everything a pane shows, so an unrelated change of the workbench state redraws nothing;
    // a terminal whose shell has ended is no longer the registry's, and is replaced.
    const auto shownKey = [&] {
        QStringList key;
        for (const Session &s : visible)
            key << s.id.toString() + s.username + u'@' + s.host + QString::number(int(s.environment))
                    + u'#' + QString::number(quintptr(m_registry.existing(s).get()));
        key << (m_workspace.activeSSHTargetId() ? m_workspace.activeSSHTargetId()->toString() : QString())
            << (m_pending ? m_pending->targetSessionId.toString() : QString());
        return key.join(u'|');
    };
    if (m_content && shownKey() == m_shownKey)
        return;
    m_visible = visible;
    m_panes.clear();
    delete m_content;

    if (visible.isEmpty()) {
        m_content = P::emptyState(QStringLiteral("terminal"), P::muted, 20, QStringLiteral("No SSH target selected"),
                                  P::secondary, QFont::DemiBold,
                                  QStringLiteral("Select an SSH target on the right to open its terminal here."),
                                  P::muted, this, {.spacing = 8, .messageWidth = 280});
        layout()->addWidget(m_content);
        m_content->show();
        m_shownKey = shownKey();
        return;
    }
    m_content = new QWidget(this);
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    QHash<InteractiveSSHSessionKey, QString> shownIn;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const Session &session = visible[i];
        const InteractiveSSHSessionKey terminalKey = InteractiveSSHSessionKey::from(session);
        QWidget *terminal = nullptr;
        if (const auto it = shownIn.constFind(terminalKey); it != shownIn.cend()) {
            // One terminal has one view: a second session with the same login points to it.
            terminal = P::emptyState(QStringLiteral("terminal"), P::muted, 16, QString(), P::secondary, QFont::Normal,
                                     QStringLiteral("Same login as %1: its terminal is shown there.").arg(*it), P::muted,
                                     m_content);
        } else {
            shownIn.insert(terminalKey, session.name);
            terminal = m_makeView(m_registry.session(session), m_content);
        }
        const bool active = m_workspace.activeSSHTargetId() == session.id;
        const bool pending = m_pending && m_pending->targetSessionId == session.id;
        m_row->addWidget(sessionPane(session, active, visible.size() > 1, pending, terminal), 1);
        if (i + 1 < visible.size())
            m_row->addWidget(rule(m_content, Qt::Vertical));
    }
    layout()->addWidget(m_content);
    m_content->show();
    m_shownKey = shownKey();
}

QWidget *RunbookSSHSessionPane::sessionPane(const Session &session, bool active, bool showActiveLine, bool pending,
                                            QWidget *terminal)
{
    // Marking the pane redraws the panes: not from inside the pane's own event.
    auto *pane = new TapArea(
        [this, id = session.id] {
            QMetaObject::invokeMethod(this, [this, id] { m_workspace.setActiveSSHTargetId(id); }, Qt::QueuedConnection);
        },
        m_content);
    pane->setObjectName(QStringLiteral("sshSessionPane"));
    // The panes share the row equally, whatever their contents would ask for.
    pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pane->setProperty("sessionId", session.id);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new SessionHeader(showActiveLine && active, pane);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    row->addWidget(statusDot(liveGreen, 6, header));
    QLabel *who = P::label(session.username + u'@' + session.host, 10, QFont::DemiBold, P::primary, header);
    who->setObjectName(QStringLiteral("sshTarget"));
    row->addWidget(who);
    QLabel *badge = P::label(displayName(session.environment), 9, QFont::DemiBold,
                             P::hex(environmentColorHex(session.environment)), header);
    badge->setFont(P::font(9, QFont::DemiBold, 0.4));
    row->addWidget(badge);
    row->addStretch(1);
    if (pending) {
        QLabel *auth = P::label(QStringLiteral("AUTH REQUIRED"), 9, QFont::DemiBold, reauthAmber, header);
        auth->setObjectName(QStringLiteral("authRequired"));
        auth->setFont(P::font(9, QFont::DemiBold, 0.4));
        row->addWidget(auth);
    }
    column->addWidget(header);
    column->addWidget(rule(pane, Qt::Horizontal));

    if (pending) {
        auto *banner = new QWidget(pane);
        banner->setObjectName(QStringLiteral("reauthBanner"));
        fillBackground(banner, P::withOpacity(reauthAmber, 0.08));
        auto *line = new QHBoxLayout(banner);
        line->setContentsMargins(10, 5, 10, 5);
        line->setSpacing(8);
        line->addWidget(P::symbol(QStringLiteral("hand.raised.fill"), reauthAmber, 10, banner));
        line->addWidget(P::oneLineLabel(QStringLiteral("Re-authenticate in the terminal below, then:"), 11,
                                        QFont::Normal, P::secondary, banner),
                        1); // its room past the text is the free space before the buttons
        auto *retry = new QPushButton(QStringLiteral("Retry Step"), banner);
        retry->setObjectName(QStringLiteral("retryStep"));
        retry->setFont(P::font(11, QFont::DemiBold));
        retry->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: #F97316; border: none; border-radius: 3px; padding: 3px 10px; }"));
        auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), banner);
        dismiss->setObjectName(QStringLiteral("dismissRetry"));
        dismiss->setFont(P::font(11, QFont::Medium));
        dismiss->setFlat(true);
        dismiss->setStyleSheet(QStringLiteral("QPushButton { color: #A0A0A0; border: none; background: transparent; }"));
        line->addWidget(retry);
        line->addWidget(dismiss);
        // The buttons leave the request first: the pane is rebuilt while the click is handled.
        connect(retry, &QPushButton::clicked, this, [this] {
            const auto context = std::exchange(m_pending, std::nullopt);
            QMetaObject::invokeMethod(this, [this, context] {
                refresh();
                emit retryCleared();
                if (context)
                    emit retryRequested(*context);
            }, Qt::QueuedConnection);
        });
        connect(dismiss, &QPushButton::clicked, this, [this] {
            m_pending.reset();
            QMetaObject::invokeMethod(this, [this] {
                refresh();
                emit retryCleared();
            }, Qt::QueuedConnection);
        });
        column->addWidget(banner);
        column->addWidget(rule(pane, Qt::Horizontal));
    }
    auto *backdrop = new QWidget(pane);
    backdrop->setObjectName(QStringLiteral("terminalBackdrop"));
    fillBackground(backdrop, P::withOpacity(Qt::black, 0.35));
    auto *holder = new QVBoxLayout(backdrop);
    holder->setContentsMargins(0, 0, 0, 0);
    terminal->setParent(backdrop);
    holder->addWidget(terminal);
    column->addWidget(backdrop, 1);
    pane->watch(terminal);
    m_panes << pane;
    return pane;
}

} // namespace obre

#include "moc_RunbookSSHSessionPane.cpp"
