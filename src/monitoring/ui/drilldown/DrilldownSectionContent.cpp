/*
 * Switches one drill-down between stacked faces: progress, failure, an unsupported notice, a blank
 * and the page itself. The constructor builds the fixed faces up front, while the page is made the
 * first time sections are there and reused afterwards. Control runs through the service: showEvent
 * and Retry call it, its sectionsChanged signal brings redraw, and redraw picks the face from the
 * state it reads at that moment.
 */
#include "monitoring/ui/drilldown/DrilldownSectionContent.h"

#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/ui/drilldown/CpuDrilldownView.h"
#include "monitoring/ui/drilldown/DiskDrilldownView.h"
#include "monitoring/ui/drilldown/GpuDrilldownView.h"
#include "monitoring/ui/drilldown/RamDrilldownView.h"
#include "monitoring/ui/drilldown/ThermalsDrilldownView.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace obre {

namespace {

// Returns a box with a stretch already at the top of its column. The caller adds its widgets and
// then a closing stretch; the two stretches share the spare height and so hold the content in the
// middle.
QWidget *centredStack(int spacing, QVBoxLayout **layout)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(spacing);
    column->addStretch();
    *layout = column;
    return box;
}

} // namespace

DrilldownSectionContent::DrilldownSectionContent(DashboardDrilldownKind kind, Session session,
                                                 DashboardDrilldownService *service, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_session(std::move(session))
    , m_service(service)
{
    setObjectName(QStringLiteral("drilldownSectionContent"));
    m_stack = new QStackedLayout(this);

    QVBoxLayout *column = nullptr;
    m_progress = centredStack(10, &column);
    m_progress->setObjectName(QStringLiteral("drilldownProgress"));
    column->addWidget(new ProgressArc(20, 16, ddColor(DDColors::secondary), 80), 0, Qt::AlignHCenter);
    column->addWidget(ddLabel(QStringLiteral("Probing ") + dashboardDrilldownKinds.displayName(kind) + QStringLiteral("…"),
                              11, QFont::Normal, ddColor(DDColors::secondary)),
                      0, Qt::AlignHCenter);
    column->addStretch();
    m_stack->addWidget(m_progress);

    m_failure = centredStack(8, &column);
    m_failure->setObjectName(QStringLiteral("drilldownFailure"));
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), ddColor(DDColors::amber)).pixmap(20, 20));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_failureText = ddSelectableLabel(QString(), 11, ddColor(DDColors::secondary));
    m_failureText->setObjectName(QStringLiteral("drilldownFailureText"));
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setContentsMargins(16, 0, 16, 0);
    column->addWidget(m_failureText);
    auto *retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("drilldownRetry"));
    retry->setFont(monitoringFont(11));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setStyleSheet(QStringLiteral("QPushButton { color: #F59E0B; background: transparent; border: none; }"
                                        "QPushButton:focus { text-decoration: underline; }"));
    HoverHighlight::apply(retry, 4, 0.08);
    // m_service is a QPointer, which turns null when the service is destroyed, so a late click
    // does nothing. The click changes no face itself; that waits for sectionsChanged.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_service)
            m_service->refresh(m_session, m_kind);
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch();
    m_stack->addWidget(m_failure);

    m_unsupported = centredStack(8, &column);
    m_unsupported->setObjectName(QStringLiteral("drilldownUnsupported"));
    auto *info = new QLabel;
    info->setPixmap(Symbols::icon(QStringLiteral("info.circle"), ddColor(DDColors::tertiary)).pixmap(20, 20));
    column->addWidget(info, 0, Qt::AlignHCenter);
    // Reads m_session, not the session parameter, which was moved from in the initialiser list.
    for (const auto &[text, points, colour] :
         {std::tuple{dashboardDrilldownKinds.displayName(kind) + QStringLiteral(" drill-down not available for this session"),
                     11.0, DDColors::secondary},
          std::tuple{QStringLiteral("Drill-downs are probed over SSH; this is a ")
                         + sessionTypes.displayName(m_session.type) + QStringLiteral(" session."),
                     10.0, DDColors::tertiary}}) {
        QLabel *line = ddSelectableLabel(text, points, ddColor(colour));
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignCenter);
        line->setContentsMargins(16, 0, 16, 0);
        column->addWidget(line);
    }
    column->addStretch();
    m_stack->addWidget(m_unsupported);

    m_empty = new QWidget;
    m_stack->addWidget(m_empty);

    // The signal is taken without looking at which host or kind changed, so a redraw may find
    // nothing new; redraw compares sections before it rebuilds a page. Passing this as context
    // ends the connection with the widget.
    if (service)
        connect(service, &DashboardDrilldownService::sectionsChanged, this, [this] { redraw(); });
    // Has to come last: redraw selects among the stacked widgets and writes to m_failureText, so
    // all of them must exist. It also gives the right face before the first signal arrives.
    redraw();
}

// Runs each time the widget is shown, not just the first, so coming back to the section calls
// probe again.
void DrilldownSectionContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_service)
        m_service->probe(m_session, m_kind);
}

// The page is created without a parent; adding it to the stacked layout gives it one. The disk
// page also receives the session and the service, while the others work from the sections alone.
DrilldownPage *DrilldownSectionContent::makePage(const DrilldownSections &sections)
{
    switch (m_kind) {
    case DashboardDrilldownKind::cpu: return new CpuDrilldownView(sections);
    case DashboardDrilldownKind::ram: return new RamDrilldownView(sections);
    case DashboardDrilldownKind::disk: return new DiskDrilldownView(m_session, sections, m_service);
    case DashboardDrilldownKind::gpu: return new GpuDrilldownView(sections);
    case DashboardDrilldownKind::thermals: return new ThermalsDrilldownView(sections);
    }
    return nullptr;
}

// The order of the checks matters: session type and service come first because the later steps
// dereference the service, then failure, then any state short of available, which counts as
// progress. Sections are asked for only once the state is available.
void DrilldownSectionContent::redraw()
{
    if (m_session.type != SessionType::ssh || !m_service) {
        m_stack->setCurrentWidget(m_unsupported);
        return;
    }
    const DrilldownState state = m_service->state(m_session, m_kind);
    if (const auto *failed = std::get_if<DrilldownState::Failed>(&state.value)) {
        m_failureText->setText(failed->message);
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    if (!state.is(DrilldownState::Plain::available)) {
        m_stack->setCurrentWidget(m_progress);
        return;
    }
    // Available without sections shows the blank face, not an endless progress arc.
    const std::optional<DrilldownSections> sections = m_service->sections(m_session, m_kind);
    if (!sections) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // The page outlives a change to another face, so what the user opened is still open when it
    // returns. Equal sections skip setSections, which would rebuild the whole column for the same
    // content.
    if (!m_page) {
        m_page = makePage(*sections);
        m_stack->addWidget(m_page);
    } else if (m_page->sections() != *sections) {
        m_page->setSections(*sections);
    }
    m_stack->setCurrentWidget(m_page);
}

} // namespace obre
