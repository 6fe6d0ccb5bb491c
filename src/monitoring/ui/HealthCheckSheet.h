#pragma once

#include "monitoring/AppIssue.h"

#include <QDialog>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace obre {

// The symbol of a check status: a check mark, a triangle, a cross, a question mark.
QString healthStatusSymbol(HealthStatus status);
// Its colour: green, amber, red, and the muted text colour while unknown.
QString healthStatusColour(HealthStatus status);

// What the suggested fixes of a report do where it is shown. A fix the owner cannot carry
// out is not offered, so every fix button does what it says.
struct HealthCheckFixes {
    std::function<bool(HealthSuggestedFix)> offers;
    std::function<void(HealthSuggestedFix)> apply;
};

// "Health Check": a spinner with "Checking…" while a check runs, "No report available."
// without a report, else the report's summary card and one expandable row per check (its
// full message, source, details and the suggested fix). Its close button calls the dismiss
// action; the owner keeps the state and hands it in.
class HealthCheckSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int reportMaximumWidth = 350;

    HealthCheckSheet(std::function<void()> onDismiss, QWidget *parent = nullptr);

    void setFixes(HealthCheckFixes fixes);
    void present(const std::optional<HealthCheckReport> &report, bool isRunning);
    const std::optional<HealthCheckReport> &report() const { return m_report; }
    // What the body says in words, line by line (tests).
    QStringList bodyLines() const;
    QString titleText() const;
    // Whether the header shows the overall status badge.
    bool showsBadge() const;
    // Expands or collapses the row of a check, as a click on its header does.
    void setExpanded(const QUuid &itemId, bool expanded);
    bool isExpanded(const QUuid &itemId) const { return m_expanded.contains(itemId); }

protected:
    void reject() override;

private:
    void redraw();
    // A sheet of its own grows with the rows opened in it, up to its window's height.
    void fitToContent(QScrollArea *scroll);

    std::function<void()> m_onDismiss;
    HealthCheckFixes m_fixes;
    std::optional<HealthCheckReport> m_report;
    bool m_isRunning = false;
    QSet<QUuid> m_expanded;
    QLabel *m_title;
    QWidget *m_badge = nullptr;
    QVBoxLayout *m_column;
    QWidget *m_bodyHost = nullptr;
};

// The title of a fix's button: "Reconnect SSH", "Open SFTP", "Stop Process", "Open Metrics"…
QString healthFixTitle(HealthSuggestedFix fix);

} // namespace obre
