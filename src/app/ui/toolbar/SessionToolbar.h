#pragma once

#include "app/SessionToolbarValues.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QSpacerItem;

namespace obre {

class AppState;
class SessionAddressBar;
class SplitToolbarButton;
class ToolbarButton;

// The browser-like bar above the workspace: back, forward, reload or reconnect, the split
// button while the workspace is split, and the address bar, for whatever tab is selected. It reads the window model's
// values and redraws only when they change; its clicks become calls on the model.
class SessionToolbar : public QWidget {
    Q_OBJECT
public:
    explicit SessionToolbar(AppState &state, QWidget *parent = nullptr);

    // Recomputes the values from the model; nothing is redrawn while they are unchanged.
    void refresh();
    const SessionToolbarValues &values() const { return m_values; }
    SessionAddressBar *addressBar() const { return m_addressBar; }
    SplitToolbarButton *splitButton() const { return m_split; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(const SessionToolbarValues &values);

    QPointer<AppState> m_state;
    SessionToolbarValues m_values;
    bool m_applied = false;
    ToolbarButton *m_back;
    ToolbarButton *m_forward;
    ToolbarButton *m_reload;
    QSpacerItem *m_splitGap;
    SplitToolbarButton *m_split;
    SessionAddressBar *m_addressBar;
};

} // namespace obre
