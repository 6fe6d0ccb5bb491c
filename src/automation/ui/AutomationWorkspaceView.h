#pragma once

#include "automation/OperationRecords.h"
#include "platform/ui/Motion.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QPushButton;

namespace obre {

class AutomationOperationStore;
class AutomationOperationInspectorView;
class UserDefaults;

// The automation workspace: the landing page, an operation's detail page or its run surface
// in the centre, and the inspector column at the trailing side (shown per the stored setting).
class AutomationWorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *inspectorVisibleKey = "obre.automation.inspectorVisible";

    AutomationWorkspaceView(AutomationOperationStore &store, UserDefaults &defaults, QWidget *parent = nullptr);

    bool inspectorVisible() const { return m_inspectorVisible; }
    void toggleInspector();
    QWidget *centre() const { return m_centreView; }
    // 0 (gone) … 1 (in its place): how far the inspector column has slid in.
    const MotionValue &inspectorShown() const { return m_inspectorShown; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCentre();
    void updateInspector();
    void placeToggle();
    void followInspectorSlide();

    AutomationOperationStore &m_store;
    UserDefaults &m_defaults;
    bool m_inspectorVisible = true;
    QWidget *m_centre = nullptr;
    QWidget *m_centreView = nullptr;
    QString m_centreKey;
    std::optional<Operation> m_centreOperation; // what the centre page was made from
    QWidget *m_divider = nullptr;
    QWidget *m_inspectorHolder = nullptr; // clips the column while it slides
    AutomationOperationInspectorView *m_inspector = nullptr;
    MotionValue m_inspectorShown;
    QPushButton *m_toggle = nullptr;
    QHBoxLayout *m_row = nullptr;
};

} // namespace obre
