#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace obre {

// The bottom drawer's tabs, in the order of its tab bar.
enum class K8sDrawerTab { activity, logs, exec, yaml, events, portForwards, debug };

QString title(K8sDrawerTab tab);
QString icon(K8sDrawerTab tab);
// Exact texts only.
std::optional<K8sDrawerTab> k8sDrawerTabFromRaw(const QString &raw);
inline constexpr K8sDrawerTab allK8sDrawerTabs[] = {
    K8sDrawerTab::activity, K8sDrawerTab::logs,         K8sDrawerTab::exec, K8sDrawerTab::yaml,
    K8sDrawerTab::events,   K8sDrawerTab::portForwards, K8sDrawerTab::debug};

// The drawer's height, shared by the window's drawers for the run.
struct K8sDrawerHeight {
    static constexpr double initial = 240;
    static constexpr double minimum = 140;
    static constexpr double maximum = 700;
};

// The drawer's height, observed, and the tab it opens on. The window's owner keeps one for the
// run (never saved: a launch starts at the initial height), so a reopened drawer comes back as it
// was in every workspace; every drawer on screen follows a new height at once. UI thread.
class DrawerLayoutState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    K8sDrawerTab tab = K8sDrawerTab::activity;

    double height() const { return m_height; }
    void setHeight(double height);

signals:
    void heightChanged(double height);

private:
    double m_height = K8sDrawerHeight::initial;
};

// The height while the handle is dragged: taller as the pointer moves up from where the drag
// began, kept between the minimum and the maximum.
double drawerHeightForDrag(double anchorHeight, double anchorY, double currentY);

} // namespace obre
