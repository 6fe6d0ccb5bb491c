#pragma once

#include "model/Session.h"
#include "monitoring/DashboardDrilldown.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QLabel;

namespace obre {

class DashboardDrilldownService;
class DrilldownPage;

// Shows one drill-down of a host: asks the service to probe whenever it comes on screen,
// then shows the progress, the failure with "Retry", or the kind's page. A session the
// service cannot probe (not SSH) says so instead of waiting.
class DrilldownSectionContent : public QWidget {
public:
    DrilldownSectionContent(DashboardDrilldownKind kind, Session session, DashboardDrilldownService *service,
                            QWidget *parent = nullptr);

    DashboardDrilldownKind kind() const { return m_kind; }
    // The page while the probe's sections are shown; none otherwise.
    DrilldownPage *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    DrilldownPage *makePage(const DrilldownSections &sections);

    DashboardDrilldownKind m_kind;
    Session m_session;
    QPointer<DashboardDrilldownService> m_service;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QWidget *m_unsupported = nullptr;
    QWidget *m_empty = nullptr;
    DrilldownPage *m_page = nullptr;
};

} // namespace obre
