#pragma once

#include "runbooks/ui/RunbookTargetPickerView.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace obre {

// The workbench's targets column: "TARGETS" with the count chosen and a hide button, above
// the target picker for the open pipeline's steps.
class RunbookTargetsPanel : public QWidget {
    Q_OBJECT
public:
    RunbookTargetsPanel(RunbookTargetPickerView::Services services, std::function<void()> onToggleCollapse,
                        QWidget *parent = nullptr);

    // The pipeline's steps decide which targets can be chosen.
    void setPipeline(const RunbookPipeline &pipeline);
    static RunbookCapabilities pipelineCapabilities(const RunbookPipeline &pipeline);

    RunbookTargetPickerView *picker() const { return m_picker; }
    QLabel *countLabel() const { return m_count; }
    QAbstractButton *hideButton() const { return m_hide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshCount();

    RunbookWorkspaceState &m_workspace;
    RunbookTargetPickerView *m_picker = nullptr;
    QLabel *m_count = nullptr;
    QAbstractButton *m_hide = nullptr;
    QWidget *m_edge = nullptr;
};

} // namespace obre
