#include "monitoring/ui/drilldown/DiskUsageScanSection.h"

#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/ProbeScripts.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "monitoring/ui/drilldown/DrilldownKit.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/ProgressArc.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace obre {

namespace {

// A button on "#191A1B" in a rounded rectangle of radius 6, outlined 0.8 points wide in
// "#34373F" ("#6E6E6E" while it has the keyboard focus). The outline is painted: a style sheet
// border would be a whole pixel, and would add to the button's size.
class FramedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            constexpr double radius = 6, line = 0.8;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), radius, radius);
            painter.fillPath(shape, QColor(0x19, 0x1A, 0x1B));
            painter.setPen(QPen(hasFocus() ? QColor(0x6E, 0x6E, 0x6E) : QColor(0x34, 0x37, 0x3F), line));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                                    radius - line / 2);
        }
        QPushButton::paintEvent(event);
    }
};

QPushButton *plainButton(const QString &title, double points, const QString &color, bool framed)
{
    QPushButton *button = framed ? new FramedButton(title) : new QPushButton(title);
    button->setFont(monitoringFont(points));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (framed)
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 5px 10px; }").arg(color));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }"
                                             "QPushButton:focus { text-decoration: underline; }")
                                  .arg(color));
    HoverHighlight::apply(button, framed ? 6 : 4, framed ? 0.06 : 0.08);
    return button;
}

QWidget *padded(QWidget *inner, QMargins margins)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(inner);
    layout->addStretch();
    return box;
}

} // namespace

DiskUsageScanSection::DiskUsageScanSection(Session session, DashboardDrilldownService *service, QWidget *parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_service(service)
{
    setObjectName(QStringLiteral("diskUsageScanSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSectionHeader({QStringLiteral("Disk Usage Scan"), ProbeScripts::diskUsageCommand()}));
    column->addStretch();
    m_layout = column;
    if (service)
        connect(service, &DashboardDrilldownService::sectionsChanged, this, [this] { redraw(); });
    redraw();
}

void DiskUsageScanSection::redraw()
{
    // The old body may hold the button whose press brought us here.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    fill(body);
    // Added once complete: children added to a shown widget would stay hidden.
    m_layout->insertWidget(1, m_body);
    m_body->show();
}

void DiskUsageScanSection::fill(QVBoxLayout *body)
{
    if (!m_service)
        return;
    DashboardDrilldownService *service = m_service;
    const DrilldownState state = service->duStates().value(m_session.id);
    const auto rescan = [&] {
        QPushButton *button = plainButton(QStringLiteral("Re-scan"), 10, DDColors::tertiary, false);
        button->setObjectName(QStringLiteral("diskUsageRescan"));
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_service)
                m_service->resetDiskUsage(m_session);
        });
        body->addWidget(padded(button, {12, 4, 12, 4}));
    };

    if (const auto *failed = std::get_if<DrilldownState::Failed>(&state.value)) {
        const QString message = failed->message == DashboardDrilldownService::diskUsageCancelledMessage()
            ? QStringLiteral("Scan cancelled")
            : QStringLiteral("Scan failed: ") + failed->message;
        body->addWidget(makeUnavailable({message, std::nullopt, ProbeScripts::diskUsageCommand()}));
        rescan();
    } else if (state.is(DrilldownState::Plain::probing)) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 6, 12, 6);
        line->setSpacing(6);
        line->addWidget(new ProgressArc(12, 9, ddColor(DDColors::secondary), 80));
        line->addWidget(ddLabel(QStringLiteral("Scanning…"), 11, QFont::Normal, ddColor(DDColors::secondary)));
        // A du of a large root file system can run for minutes over a slow link: the scan is long
        // work, so the user can stop it rather than wait it out.
        QPushButton *cancel = plainButton(QStringLiteral("Cancel"), 10, DDColors::amber, false);
        cancel->setObjectName(QStringLiteral("diskUsageCancel"));
        cancel->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (m_service)
                m_service->cancelDiskUsage(m_session);
        });
        line->addSpacing(6);
        line->addWidget(cancel);
        line->addStretch();
        body->addWidget(row);
    } else if (state.is(DrilldownState::Plain::available)) {
        const auto data = service->duData().constFind(m_session.id);
        if (data != service->duData().constEnd()) {
            const QList<DuTopEntry> entries = parseDuTop(data->section(QStringLiteral("DU_TOP")).value_or(QString()));
            const double largest = entries.isEmpty() ? 1 : entries.first().bytes;
            for (qsizetype i = 0; i < std::min<qsizetype>(entries.size(), 15); ++i)
                body->addWidget(makeBarRow({entries[i].path, entries[i].sizeStr, entries[i].bytes / std::max(1.0, largest),
                                            DDColors::indigo}));
        }
        rescan();
    } else {
        QLabel *prompt = ddLabel(QStringLiteral("Analyze top-level disk usage.\nRuns du on /. May take up to 30 s."),
                                 10, QFont::Normal, ddColor(DDColors::secondary));
        prompt->setWordWrap(true);
        prompt->setContentsMargins(12, 0, 12, 0);
        body->addWidget(prompt);
        QPushButton *scan = plainButton(QStringLiteral("Scan Disk Usage"), 11, DDColors::primary, true);
        scan->setObjectName(QStringLiteral("diskUsageScan"));
        connect(scan, &QPushButton::clicked, this, [this] {
            if (m_service)
                m_service->scanDiskUsage(m_session);
        });
        body->addWidget(padded(scan, {12, 0, 12, 4}));
    }
}

} // namespace obre
