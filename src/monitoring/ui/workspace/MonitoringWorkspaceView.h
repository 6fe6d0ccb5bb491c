#pragma once

#include "model/WorkspacePlaces.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QWidget>

class QVBoxLayout;

namespace obre {


// The monitoring section's content: the page of the selected target (global overview, host,
// tunnel, port forward or remote desktop) or a placeholder when the target is gone. While
// it is on screen the refresh coordinator keeps the SSH hosts' metrics fresh, the selected
// host first.
class MonitoringWorkspaceView : public QWidget {
    Q_OBJECT
public:
    MonitoringWorkspaceView(WindowModel &state, MonitoringStores stores, QWidget *parent = nullptr);
    ~MonitoringWorkspaceView() override;

    QWidget *page() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void choosePage();
    QWidget *makePage(const MonitoringTarget &target);
    bool updateInPlace(const MonitoringTarget &target);
    void focusSelectedHost();

    WindowModelPointer m_state;
    MonitoringStores m_stores;
    QVBoxLayout *m_layout;
    QWidget *m_page = nullptr;
    std::optional<MonitoringTarget> m_shownTarget;
    bool m_counted = false;
};

} // namespace obre
