#include "runbooks/ui/RunbookAuditPane.h"

#include "core/OBRETime.h"

#include "logging/AuditLogStore.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookAuditRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

class SeverityDot : public QWidget {
public:
    SeverityDot(QColor color, QWidget *parent) : QWidget(parent), m_color(color) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

QWidget *capsule(const QString &text, qreal size, const QColor &textColor, const QColor &fill, const QColor &border,
                 int hPad, qreal spacing, QWidget *parent)
{
    auto *box = new RoundedBox(fill, border, 6, parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(hPad, 1, hPad, 1);
    auto *label = P::label(text, size, QFont::DemiBold, textColor, box);
    label->setFont(P::font(size, QFont::DemiBold, spacing));
    row->addWidget(label);
    return box;
}

} // namespace

RunbookAuditPane::RunbookAuditPane(std::optional<RunbookProject> project, AuditLogStore &store, QWidget *parent)
    : QWidget(parent), m_project(std::move(project)), m_store(store)
{
    setObjectName(QStringLiteral("RunbookAuditPane"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&store, &AuditLogStore::recentEventsChanged, this, &RunbookAuditPane::rebuild);
    rebuild();
}

void RunbookAuditPane::rebuild()
{
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    const QList<AuditEvent> events =
        RunbookAuditRows::select(m_store.recentEvents(), m_project ? std::optional(m_project->id) : std::nullopt);
    if (events.isEmpty()) {
        m_content = P::emptyState(QStringLiteral("shield.lefthalf.filled"), P::muted, 22,
                                  QStringLiteral("No audit events yet"), P::secondary, QFont::DemiBold,
                                  QStringLiteral("Runbook lifecycle events land here as they occur."), P::muted, this);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("auditList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        fillBackground(list, P::background);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (i > 0) {
                auto *divider = new QWidget(list);
                divider->setFixedHeight(1);
                fillBackground(divider, P::withOpacity(P::line, 0.35));
                rows->addWidget(divider);
            }
            rows->addWidget(row(events[i]));
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        m_content = scroll;
    }
    m_column->addWidget(m_content);
    m_content->show();
}

QWidget *RunbookAuditPane::row(const AuditEvent &event)
{
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("auditRow"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);
    auto *time = P::label(OBRETime::timeOfDayText(event.timestamp), 10,
                          QFont::Normal, P::muted, line);
    time->setFixedWidth(68);
    row->addWidget(time, 0, Qt::AlignTop);
    auto *dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 4, 0, 0);
    dotColumn->addWidget(new SeverityDot(RunbookAuditRows::severityColor(event.severity), line));
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto *action = P::label(event.action, 10, QFont::DemiBold, RunbookAuditRows::actionColor(event.result), line);
    action->setObjectName(QStringLiteral("action"));
    heading->addWidget(action);
    if (event.targetName)
        heading->addWidget(P::label(QStringLiteral("· ") + *event.targetName, 10, QFont::Normal, P::muted, line));
    if (event.environment)
        heading->addWidget(capsule(event.environment->toUpper(), 8, P::secondary, P::background, P::line, 4, 0.4, line));
    heading->addStretch(1);
    texts->addLayout(heading);
    auto *message = P::label(event.message, 11, QFont::Normal, P::primary, line);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2);
    texts->addWidget(message);
    row->addLayout(texts, 1);

    const QColor badge = RunbookAuditRows::resultColor(event.result);
    auto *result = capsule(RunbookAuditRows::resultBadge(event.result), 8, badge, P::withOpacity(badge, 0.14),
                           Qt::transparent, 5, 0, line);
    result->setObjectName(QStringLiteral("resultBadge"));
    row->addWidget(result, 0, Qt::AlignTop);
    return line;
}

} // namespace obre
