#pragma once

#include "platform/CoalescedCall.h"
#include "platform/ui/Motion.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace obre {

class IssueFilters;
class IssuesStore;

// The issues section's sidebar: severity chips and the category list, each with the count of
// active issues it stands for. It sets the window's issue filters and nothing else; each time
// it comes on screen the store rescans.
class IssuesSidebarPanel : public QWidget {
    Q_OBJECT
public:
    IssuesSidebarPanel(IssuesStore &store, IssueFilters &filters, QWidget *parent = nullptr);
    // 0 … 1: how far the "Sessions" group's rows have faded in; they stay while above 0.
    const MotionValue &sessionRowsShown() const { return m_sessionsShown; }
    // The group's rows together: as they fade their room opens or closes with them, so the
    // rows below move; none while the group is folded.
    QWidget *sessionRowsBox() const { return m_sessionBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();

    IssuesStore &m_store;
    IssueFilters &m_filters;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    void setSessionsExpanded(bool expanded);
    void followSessionsShown();

    bool m_sessionsExpanded = true;
    MotionValue m_sessionsShown{Motion::easeInOut(0.15)};
    QList<QPointer<QWidget>> m_sessionRows;
    QPointer<QWidget> m_sessionBox;
    CoalescedCall m_rebuild{nullptr, [this] { rebuild(); }};
};

} // namespace obre
