#pragma once

#include "model/Session.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class MonitoringPageHeader;
class MonitoringTabBar;
class RDPSession;

// The page of a saved remote desktop: a header with its address and connection status, the
// section tabs, and the saved settings, the live connection with the certificate trust, the
// live session's runtime, or the connection's issues.
class MonitoringRDPContentView : public QWidget {
    Q_OBJECT
public:
    MonitoringRDPContentView(const Session &session, WindowModel &state, MonitoringStores stores,
                             QWidget *parent = nullptr);

    void setSession(const Session &session);
    MonitoringPageHeader *header() const { return m_header; }
    MonitoringTabBar *tabBar() const { return m_tabs; }
    // The shown block's title and its cards' rows, in order (tests).
    QStringList shownTexts() const;

private:
    RDPSession *liveSession() const;
    void watchLiveSession();
    void redraw();

    Session m_session;
    WindowModelPointer m_state;
    MonitoringStores m_stores;
    MonitoringPageHeader *m_header = nullptr;
    MonitoringTabBar *m_tabs = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_block = nullptr;
    QPointer<RDPSession> m_watched;
    QStringList m_texts;
};

} // namespace obre
