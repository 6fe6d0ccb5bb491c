#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/store/K8sRow.h"

#include <QScrollArea>

#include <functional>

class QDateTime;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace obre {

class K8sAgeTicker;

namespace kube {
struct KubeEvent;
}

class K8sCrashLoopList;
class K8sOverviewPods;
class K8sWorkspaceState;

// The cluster at a glance: eight summary cards that open their pages, the ten most recent
// events (a click inspects one) and the crash-looping pods.
//
// Its widgets are made once (an event line the first time there is an event for it) and
// updated in place. The crash-looping pods, which may be thousands, are a list over a model
// that follows the store pod by pod; it paints only the rows in sight that a change touched. While the page is not active (not the shown page of a shown workspace)
// it does no work at all.
//
// Its parts are made a few at a time, in turns of their own, from the time it is made: the
// workspace puts it in sight once it is whole and holds the cluster's figures (`isBuilt`,
// `built`), so that no turn makes the whole page and nothing on it moves or changes as it fills.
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

    // Every part has been made and filled in.
    bool isBuilt() const { return m_built; }
    // Makes what is left of the page now.
    void finishBuilding();
    // Another page chosen before this one was whole: its making rests (and it stops following
    // the pods) until it is chosen again.
    void setBuilding(bool building);

    // The id of the object the window's inspector highlights: its event line, if shown, is marked.
    void setSelectedEventId(const QString &id);
    bool isEventLineSelected(qsizetype index) const;

    K8sOverviewPods &crashLoopingPods() const { return *m_pods; }
    K8sCrashLoopList *crashLoopList() const { return m_crashList; }

    // Rows of the crash-loop list in sight at most; a longer list scrolls inside its frame.
    static constexpr int visibleCrashLoopRows = 8;

signals:
    // The page is whole and has read the cluster's pods (or has waited long enough for them).
    void built();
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
        // The moment the age cell counts from.
        qint64 ageSinceMs = K8sRow::noAge;
    };
    QWidget *makeSection(const QString &title, QWidget **table);
    // The steps that make the page, run in order a few at a time.
    QList<std::function<void()>> buildSteps();
    void runBuildSteps();
    void announceBuiltOnceRead();
    void announceBuilt();
    void makeNotice();
    void makeCard(int index);
    void makeEventsSection();
    void makeCrashSection();
    void makeEventLine();
    void updateCards();
    // Four cards a row where they fit whole, else two, else one.
    void placeCards();
    void updateEvents();
    // Shows `event` on line `index` (made before).
    void fillEventLine(qsizetype index, const kube::KubeEvent &event, const QDateTime &now);
    void updateCrashLoopHeight();

    K8sWorkspaceState &m_state;
    K8sOverviewPods *m_pods;
    bool m_active = false;
    bool m_built = false;
    bool m_announced = false;
    QList<std::function<void()>> m_steps;
    QTimer *m_buildTimer;
    QWidget *m_body;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeIcon = nullptr;
    QLabel *m_noticeTitle = nullptr;
    QLabel *m_noticeDetail = nullptr;
    QWidget *m_cardGrid = nullptr;
    QList<Card> m_cards;
    int m_cardColumns = 4;
    QWidget *m_eventsSection = nullptr;
    K8sAgeTicker *m_eventAges = nullptr;
    QWidget *m_eventsTable = nullptr;
    QList<EventLine> m_events;
    QString m_selectedEventId;
    QWidget *m_crashSection = nullptr;
    K8sCrashLoopList *m_crashList = nullptr;
};

} // namespace obre
