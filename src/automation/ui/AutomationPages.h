#pragma once

#include "automation/OperationRecords.h"
#include "platform/CoalescedCall.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class AutomationOperationStore;

// A scrolling page on the automation background whose content is built afresh whenever the
// store publishes a change.
class AutomationPage : public QScrollArea {
    Q_OBJECT
public:
    AutomationPage(AutomationOperationStore &store, int maxWidth, QWidget *parent = nullptr);

protected:
    virtual void build(QVBoxLayout *column) = 0;
    // Call once the subclass is constructed.
    void start();
    AutomationOperationStore &store() const { return m_store; }
    // Builds the content again from the event loop (once for any number of calls before it).
    void scheduleRebuild();
    // A bar across the whole page above the content column, however wide the window.
    void setTopStrip(const QColor &colour, int height);
    // Whether the content column takes the page's whole height (content centred in it with
    // stretches), or only what its content needs, from the top.
    void setFillsHeight(bool fills);

private:
    AutomationOperationStore &m_store;
    QVBoxLayout *m_outer = nullptr;
    QWidget *m_columnWidget = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_topStrip = nullptr;
    CoalescedCall m_rebuild{nullptr, [this] { start(); }};
};

// The page of one operation: what it targets, Run, its summary, preflight and recent runs.
class AutomationOperationDetailView : public AutomationPage {
    Q_OBJECT
public:
    AutomationOperationDetailView(Operation operation, AutomationOperationStore &store, QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether the Run button fits beside the title at the page's width; else it goes under it.
    bool runFitsBesideTitle() const;

    Operation m_operation;
    bool m_runBesideTitle = true;
    int m_runWidth = 0;
};

// The start page: what to run next, what is running, the pinned operations, open issues.
class AutomationLandingView : public AutomationPage {
    Q_OBJECT
public:
    explicit AutomationLandingView(AutomationOperationStore &store, QWidget *parent = nullptr);

protected:
    void build(QVBoxLayout *column) override;

private:
    void tickInFlight();

    // The in-flight row's "started … ago" runs on its own clock.
    QTimer m_inFlightClock;
    QPointer<QLabel> m_inFlightStarted;
    QDateTime m_inFlightStartedAt;
};

// The right-hand column: overview of the selected operation or its run history.
class AutomationOperationInspectorView : public QWidget {
    Q_OBJECT
public:
    enum class InspectorTab { overview, history };
    explicit AutomationOperationInspectorView(AutomationOperationStore &store, QWidget *parent = nullptr);
    InspectorTab tab() const { return m_tab; }
    void setTab(InspectorTab tab);

private:
    class Content;
    void rebuildTabs();
    AutomationOperationStore &m_store;
    InspectorTab m_tab = InspectorTab::overview;
    QWidget *m_tabBar = nullptr;
    Content *m_content = nullptr;
};

} // namespace obre
