#include "platform/ui/DismissableModal.h"

#include "core/EscapeHold.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace obre {

ModalOverlay::ModalOverlay(QWidget *content, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("DismissableModal"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    content->setParent(this);
    content->setAutoFillBackground(true);
    // A form that styles itself keeps its look: this style would reach every widget inside it.
    if (content->styleSheet().isEmpty())
        content->setStyleSheet(QStringLiteral("background: #232427; border-radius: 8px;"));
    // The form keeps its own size; a bare one gets room enough to be seen.
    content->setMinimumSize(content->minimumSize().expandedTo(QSize(420, 260)));
    row->addWidget(content);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    if (parent)
        setGeometry(parent->rect());
    qApp->installEventFilter(this);
}

ModalOverlay::~ModalOverlay()
{
    qApp->removeEventFilter(this);
}

ModalOverlay *ModalOverlay::present(QWidget *anchor,
                                    const std::function<QWidget *(std::function<void()> dismiss)> &makeContent)
{
    QWidget *window = anchor->window();
    auto *mainWindow = qobject_cast<QMainWindow *>(window);
    QWidget *host = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : window;
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    const auto dismiss = [overlay] {
        if (!*overlay)
            return;
        (*overlay)->hide();
        (*overlay)->deleteLater();
    };
    *overlay = new ModalOverlay(makeContent(dismiss), dismiss, host);
    (*overlay)->show();
    (*overlay)->raise();
    (*overlay)->setFocus();
    return *overlay;
}

void ModalOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128));
}

void ModalOverlay::mousePressEvent(QMouseEvent *event)
{
    if (!m_content->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ModalOverlay::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_onDismiss();
}

bool ModalOverlay::isExitCommand(const QKeyEvent *event)
{
    // Shift turns the full stop into ">" on most layouts.
    const bool fullStop = event->key() == Qt::Key_Period || event->key() == Qt::Key_Greater;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return fullStop && modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool ModalOverlay::holdsFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool ModalOverlay::isTopmost() const
{
    // The last shown overlay among the window's children lies on top.
    const QObjectList &siblings = parent() ? parent()->children() : QObjectList{};
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it)
        if (auto *overlay = qobject_cast<ModalOverlay *>(*it); overlay && overlay->isVisible() && !overlay->m_dismissed)
            return overlay == this;
    return false;
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == parent()) {
        setGeometry(parentWidget()->rect());
        return false;
    }
    // The platform's exit command (Ctrl+Shift+.) closes the modal the focus is in.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isExitCommand(static_cast<QKeyEvent *>(event))
        && isVisible() && !m_dismissed && holdsFocus()) {
        if (type == QEvent::KeyPress)
            dismiss();
        event->accept();
        return true;
    }
    // Escape closes the top modal before any widget (a text field, the terminal, a shortcut)
    // sees it; not while it closes a menu or a list open over it, or what an editor holds it for.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !isVisible() || m_dismissed || !isTopmost()
        || QApplication::activePopupWidget() || EscapeHold::isHeldFor(watched)
        || EscapeHold::isHeldFor(QApplication::focusWidget()))
        return false;
    if (type == QEvent::KeyPress)
        dismiss();
    event->accept();
    return true;
}

} // namespace obre

#include "moc_DismissableModal.cpp"
