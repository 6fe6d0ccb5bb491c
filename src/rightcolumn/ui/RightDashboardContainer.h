#pragma once

#include "rightcolumn/RightColumnChoice.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;

namespace obre {

class AppState;
class TabKindRegistry;

// The right-hand dashboard column: follows the window's selected tab and shows the panel its
// kind calls for, a new one whenever the subject changes and the same one while it stays.
class RightDashboardContainer : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const RightColumnChoice &choice, QWidget *parent)>;
    // The panels by content; a content without a factory shows the placeholders' own view.
    using Panels = std::map<RightColumnContent, Factory>;

    RightDashboardContainer(AppState &state, const TabKindRegistry &kinds, Panels panels, QWidget *parent = nullptr);

    const RightColumnChoice &choice() const { return m_choice; }
    QWidget *panel() const { return m_panel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reevaluate();
    QWidget *make(const RightColumnChoice &choice);

    AppState &m_state;
    const TabKindRegistry &m_kinds;
    Panels m_panels;
    RightColumnChoice m_choice;
    QPointer<QWidget> m_panel;
    QVBoxLayout *m_layout;
    bool m_built = false;
    bool m_stale = false;
};

} // namespace obre
