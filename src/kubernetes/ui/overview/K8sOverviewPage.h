#pragma once

#include "kubernetes/models/K8sResource.h"

#include <QScrollArea>

class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace obre {

class K8sOverviewPods;
class K8sWorkspaceState;

// The cluster at a glance: eight summary cards that open their pages, the ten most recent
// events (a click inspects one) and the crash-looping pods.
//
// Its widgets are made once (an event line the first time there is an event for it) and
// updated in place. The crash-looping pods, which may be thousands, are a list view over a
// model that follows the store pod by pod and paints only the rows in sight. While the page is not active (not the shown page of a shown workspace)
// it does no work at all.
class K8sOverviewPage : public QScrollArea {
    Q_OBJECT
public:
    explicit K8sOverviewPage(K8sWorkspaceState &state, QWidget *parent = nullptr);
    ~K8sOverviewPage() override;

    // Brings the page up to date with the cluster's state.
    void reload();
    // Whether the page is in sight (it follows its own showing and hiding, also its window's
    // and its workspace's); an inactive page ignores the store until it is active again.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    K8sOverviewPods &crashLoopingPods() const { return *m_pods; }
    QListView *crashLoopList() const { return m_crashList; }

    // Rows of the crash-loop list in sight at most; a longer list scrolls inside its frame.
    static constexpr int visibleCrashLoopRows = 8;

signals:
    void navigate(obre::K8sResource resource);
    void eventSelected(const QString &eventId);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Card {
        QPushButton *button = nullptr;
        QLabel *icon = nullptr;
        QLabel *label = nullptr;
        QLabel *value = nullptr;
        QLabel *sub = nullptr;
        QString shownColor;
        QString shownIcon;
    };
    struct EventLine {
        QPushButton *row = nullptr;
        QList<QLabel *> cells;
        QString id;
        QString shownIcon;
    };
    QWidget *makeSection(const QString &title, QWidget **table);
    void updateCards();
    // Four cards a row where they fit whole, else two, else one.
    void placeCards();
    void updateEvents();
    void updateCrashLoopHeight();

    K8sWorkspaceState &m_state;
    K8sOverviewPods *m_pods;
    bool m_active = false;
    QWidget *m_body;
    QWidget *m_notice;
    QLabel *m_noticeIcon;
    QLabel *m_noticeTitle;
    QLabel *m_noticeDetail;
    QWidget *m_cardGrid;
    QList<Card> m_cards;
    int m_cardColumns = 4;
    QWidget *m_eventsSection;
    QWidget *m_eventsTable;
    QList<EventLine> m_events;
    QWidget *m_crashSection;
    QListView *m_crashList;
};

} // namespace obre
