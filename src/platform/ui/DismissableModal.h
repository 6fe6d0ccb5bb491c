#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace obre {

// A form laid over the whole window: the window dimmed behind it, the form centred. A click
// on the dimmed area or the Escape key closes it, and only it: that Escape reaches nothing
// else, wherever the focus is; so does Ctrl+Shift+. while the focus is inside it. Every other
// key reaches the form. Closing runs none of the form's own buttons. The overlay keeps its
// parent's size.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    ModalOverlay(QWidget *content, std::function<void()> onDismiss, QWidget *parent);
    ~ModalOverlay() override;

    // Shows a form made with its dismiss action over the window holding `anchor` (below a main
    // window's menu bar, where the window's own forms lie); dismissed by the form or the
    // overlay, the overlay goes. Returns the overlay.
    static ModalOverlay *present(QWidget *anchor,
                                 const std::function<QWidget *(std::function<void()> dismiss)> &makeContent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isExitCommand(const QKeyEvent *event);
    bool holdsFocus() const;
    bool isTopmost() const;
    void dismiss();

    QWidget *m_content;
    std::function<void()> m_onDismiss;
    bool m_dismissed = false;
};

} // namespace obre
