#pragma once

#include <QHash>
#include <QString>

#include <optional>

class QWidget;

namespace obre {

// The catalog table's layout probes: the widths its parts get and a survey of its window's
// scroll areas, written as "[HELM-LAYOUT]", "[HELM-WIDTH]", "[HELM-WIN]" and "[HELM-SCROLL]"
// diagnostic lines, always (there is no switch); the column layout writes its own
// flexible-width passes. A width line is written when the table comes
// on screen and then whenever that width changes.
class HelmLayoutProbes {
public:
    // The table left the screen: the widths it shows with next time are written again.
    void forgetWidths();
    // The width the table's root is offered.
    void rootWidth(double width);
    // The laid-out width of a named part ("table", "header").
    void width(const QString &label, double width);
    // The window around `view`: its sizes and every scroll area in it; nothing outside a window.
    void windowReport(const QWidget *view, const QString &tag);
    // The same on a later turn of the event loop, after the update under way has finished:
    // once however often it is asked for within one turn, and never after `view` is gone.
    void scheduleWindowReport(QWidget *view, const QString &tag);

private:
    std::optional<double> m_root;
    QHash<QString, double> m_widths;
    bool m_reportPending = false;
};

} // namespace obre
