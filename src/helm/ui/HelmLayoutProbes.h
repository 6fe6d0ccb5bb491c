#pragma once

#include <QHash>
#include <QString>

#include <optional>

class QWidget;

namespace obre {

class K8sColumnLayout;
class K8sPerfMonitor;

// The catalog table's layout probes: the widths its parts get and a survey of its window's
// scroll areas, written as "[HELM-LAYOUT]", "[HELM-WIDTH]", "[HELM-WIN]" and "[HELM-SCROLL]"
// diagnostic lines, and only while the performance monitor is switched on. A width line is
// written when that width changes.
class HelmLayoutProbes {
public:
    explicit HelmLayoutProbes(const K8sPerfMonitor *monitor);

    bool isOn() const;
    // The width the table's root is offered.
    void rootWidth(double width);
    // The laid-out width of a named part ("table", "header").
    void width(const QString &label, double width);
    // The column layout's last flexible-width pass.
    void flex(const K8sColumnLayout &layout);
    // The window around `view`: its sizes and every scroll area in it; nothing outside a window.
    void windowReport(const QWidget *view, const QString &tag);
    // The same on a later turn of the event loop, after the update under way has finished:
    // once however often it is asked for within one turn, and never after `view` is gone.
    void scheduleWindowReport(QWidget *view, const QString &tag);

private:
    const K8sPerfMonitor *m_monitor;
    std::optional<double> m_root;
    QHash<QString, double> m_widths;
    bool m_reportPending = false;
};

} // namespace obre
