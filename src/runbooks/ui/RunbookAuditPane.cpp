#include "runbooks/ui/RunbookAuditPane.h"

#include "core/OBRETime.h"

#include "logging/AuditLogStore.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/HairlineRule.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookAuditRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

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
    m_scroll = nullptr;
    m_rows = nullptr;
    m_built = 0;
    m_builtHeight = 0;
    m_events =
        RunbookAuditRows::select(m_store.recentEvents(), m_project ? std::optional(m_project->id) : std::nullopt);
    if (m_events.isEmpty()) {
        m_content = P::emptyState(QStringLiteral("shield.lefthalf.filled"), P::muted, 22,
                                  QStringLiteral("No audit events yet"), P::secondary, QFont::DemiBold,
                                  QStringLiteral("Runbook lifecycle events land here as they occur."), P::muted, this,
                                  P::EmptyStateSizes{.title = 12, .message = 10.5, .spacing = 8});
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("auditList"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        fillBackground(list, P::background);
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(0, 4, 0, 4);
        m_rows->setSpacing(0);
        m_rows->addStretch(1);
        m_scroll->setWidget(list);
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RunbookAuditPane::buildVisibleRows);
        m_content = m_scroll;
    }
    m_column->addWidget(m_content);
    m_content->show();
    buildVisibleRows();
}

void RunbookAuditPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    buildVisibleRows();
}

void RunbookAuditPane::buildVisibleRows()
{
    if (!m_scroll)
        return;
    // Built down to a screen below the bottom of the view, so scrolling meets rows, not a gap.
    const int viewport = std::max(m_scroll->viewport()->height(), height());
    const int wanted = m_scroll->verticalScrollBar()->value() + 2 * viewport;
    QWidget *list = m_scroll->widget();
    while (m_built < m_events.size() && m_builtHeight < wanted) {
        const qsizetype at = m_rows->count() - 1; // before the closing stretch
        if (m_built > 0) {
            auto *divider = new HairlineRule(P::withOpacity(P::line, 0.35), list);
            divider->setObjectName(QStringLiteral("auditDivider"));
            m_rows->insertWidget(int(at), divider);
            m_builtHeight += 1;
        }
        QWidget *line = row(m_events[m_built]);
        m_rows->insertWidget(int(m_rows->count() - 1), line);
        m_builtHeight += line->sizeHint().height();
        ++m_built;
    }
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
    if (event.targetName) {
        // Cut short only when the row runs out of room; the env capsule follows the name.
        auto *target = P::oneLineLabel(QStringLiteral("· ") + *event.targetName, 10, QFont::Normal, P::muted, line);
        target->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        heading->addWidget(target);
    }
    if (event.environment)
        heading->addWidget(capsule(event.environment->toUpper(), 8, P::secondary, P::background, P::line, 4, 0.4, line));
    heading->addStretch(1);
    texts->addLayout(heading);
    auto *message = P::label(event.message, 11, QFont::Normal, P::primary, line);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    // Two lines at most, from the top: centred, a longer message would show a middle part.
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
