#pragma once

#include "runbooks/model/RunbookPipelineStep.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace obre {

class ElidedLabel;

// The tab of one open step: runtime symbol, title with extension, and a close control that
// shows the amber unsaved mark until the pointer is over it. A click selects the tab; the
// close control or a middle click anywhere on it closes it.
class RunbookEditorTabChip : public QWidget {
    Q_OBJECT
public:
    RunbookEditorTabChip(const RunbookPipelineStep &step, bool isActive, bool isDirty, std::function<void()> onSelect,
                         std::function<void()> onClose, QWidget *parent = nullptr);

    QUuid stepId() const { return m_stepId; }
    bool isActive() const { return m_active; }
    bool isDirty() const { return m_dirty; }
    QToolButton *closeButton() const { return m_close; }
    QString titleText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshClose();

    QUuid m_stepId;
    bool m_active = false;
    bool m_dirty = false;
    bool m_hovered = false;
    bool m_closeHovered = false;
    std::function<void()> m_onSelect;
    std::function<void()> m_onClose;
    ElidedLabel *m_title = nullptr;
    QLabel *m_extension = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace obre
