#include "rdp/ui/RDPDesktopWidget.h"

#include "rdp/session/RDPInputMapping.h"
#include "rdp/session/RDPSession.h"
#include "rdp/ui/RDPClipboardExchange.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace obre {

namespace F = RDPInputFlags;

RDPDesktopWidget::RDPDesktopWidget(RDPSession &engine, QWidget *parent)
    : QWidget(parent)
    , m_engine(&engine)
{
    setObjectName(QStringLiteral("RDPDesktopView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMinimumSize(200, 150);
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(resizeDelayMs);
    connect(&m_resizeTimer, &QTimer::timeout, this, &RDPDesktopWidget::applyResize);
    new RDPClipboardExchange(engine, this);
    connect(&engine, &RDPSession::changed, this, [this] {
        if (m_engine && m_engine->frameGeneration() != m_shownGeneration)
            pullFrame();
    });
    pullFrame();
}

RDPDesktopWidget::~RDPDesktopWidget()
{
    if (m_grabbed)
        releaseKeyboard();
}

bool RDPDesktopWidget::connected() const
{
    return m_engine && m_engine->state().state == RDPConnectionState::Case::connected;
}

QRect RDPDesktopWidget::viewRectOf(const QRect &frameRect) const
{
    const QRectF shown = rdpFrameRect(QSizeF(size()), m_image.size());
    if (shown.isEmpty())
        return rect();
    const qreal scale = shown.width() / m_image.width();
    const QRectF mapped(shown.left() + frameRect.x() * scale, shown.top() + frameRect.y() * scale,
                        frameRect.width() * scale, frameRect.height() * scale);
    return mapped.toAlignedRect().adjusted(-1, -1, 1, 1);
}

void RDPDesktopWidget::pullFrame()
{
    if (!m_engine)
        return;
    m_shownGeneration = m_engine->frameGeneration();
    const QSize before = m_image.size();
    if (!m_engine->driver().updateFrame(m_frame) || !m_frame.isValid())
        return;
    if (m_image.size() != QSize(m_frame.width, m_frame.height)
        || m_image.constBits() != reinterpret_cast<const uchar *>(m_frame.pixels.constData())) {
        // The picture's bytes are blue, green, red and one unused: 32-bit RGB in memory order.
        m_image = QImage(reinterpret_cast<const uchar *>(m_frame.pixels.constData()), m_frame.width, m_frame.height,
                         m_frame.bytesPerRow, QImage::Format_RGB32);
    }
    QRegion dirty;
    if (before != m_image.size() || m_frame.damage.isEmpty()) {
        dirty = rect();
    } else {
        for (const QRect &damaged : std::as_const(m_frame.damage))
            dirty += viewRectOf(damaged);
    }
    m_lastRepaint = dirty.boundingRect();
    update(dirty);
}

void RDPDesktopWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF shown = rdpFrameRect(QSizeF(size()), m_image.size());
    if (shown.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // The bars, then only the part of the picture under the exposed area. Where the picture's
    // edge falls inside a pixel, that pixel is a bar first: the picture may not cover it.
    const QRect inner(QPoint(int(std::ceil(shown.left())), int(std::ceil(shown.top()))),
                      QPoint(int(std::floor(shown.right())) - 1, int(std::floor(shown.bottom())) - 1));
    const QRegion bars = event->region() - QRegion(inner);
    for (const QRect &bar : bars)
        painter.fillRect(bar, Qt::black);
    const qreal scale = shown.width() / m_image.width();
    // Filtered both ways: an enlarged desktop is smoothed too, not drawn in blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != 1.0);
    for (const QRect &exposed : event->region()) {
        const QRectF target = QRectF(exposed).intersected(shown);
        if (target.isEmpty())
            continue;
        const QRectF source((target.left() - shown.left()) / scale, (target.top() - shown.top()) / scale,
                            target.width() / scale, target.height() / scale);
        painter.drawImage(target, m_image, source);
    }
}

void RDPDesktopWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_resizeTimer.start();
}

void RDPDesktopWidget::applyResize()
{
    // A window in the background keeps the remote size; it is sent when the window comes forward.
    if (!window()->isActiveWindow())
        return;
    if (m_engine && width() > 0 && height() > 0)
        m_engine->requestResize(width(), height());
}

void RDPDesktopWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!connected())
        return;
    // Plain moves count only while the window is the active one; drags always do.
    if (event->buttons() == Qt::NoButton && !window()->isActiveWindow())
        return;
    if (const auto at = rdpRemotePoint(event->position(), QSizeF(size()), m_image.size()))
        m_engine->driver().sendPointer(F::pointerMove, at->x(), at->y());
}

void RDPDesktopWidget::sendButton(QMouseEvent *event, bool down)
{
    if (!connected())
        return;
    const auto at = rdpRemotePoint(event->position(), QSizeF(size()), m_image.size());
    if (!at)
        return;
    RDPSessionDriver &driver = m_engine->driver();
    switch (event->button()) {
    case Qt::LeftButton:
        driver.sendPointer(F::pointerButton1 | (down ? F::pointerDown : 0), at->x(), at->y());
        break;
    case Qt::RightButton:
        driver.sendPointer(F::pointerButton2 | (down ? F::pointerDown : 0), at->x(), at->y());
        break;
    case Qt::MiddleButton:
        driver.sendPointer(F::pointerButton3 | (down ? F::pointerDown : 0), at->x(), at->y());
        break;
    case Qt::BackButton:
        driver.sendExtendedPointer(F::extendedButton1 | (down ? F::extendedDown : 0), at->x(), at->y());
        break;
    case Qt::ForwardButton:
        driver.sendExtendedPointer(F::extendedButton2 | (down ? F::extendedDown : 0), at->x(), at->y());
        break;
    default:
        break;
    }
}

void RDPDesktopWidget::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    sendButton(event, true);
}

void RDPDesktopWidget::mouseReleaseEvent(QMouseEvent *event)
{
    sendButton(event, false);
}

void RDPDesktopWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!connected())
        return;
    const auto at = rdpRemotePoint(event->position(), QSizeF(size()), m_image.size());
    if (!at)
        return;
    const QPoint delta = event->angleDelta();
    if (const auto flags = rdpWheelFlags(delta.y(), false))
        m_engine->driver().sendPointer(*flags, at->x(), at->y());
    // A positive horizontal turn scrolls left here and right on the remote side.
    if (const auto flags = rdpWheelFlags(-delta.x(), true))
        m_engine->driver().sendPointer(*flags, at->x(), at->y());
}

bool RDPDesktopWidget::event(QEvent *event)
{
    // Tab and Shift+Tab belong to the remote desktop, not to the focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Window shortcuts do not steal keys from the remote desktop while it has focus.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        updateCapture();
    if (event->type() == QEvent::WindowActivate)
        m_resizeTimer.start();
    return QWidget::event(event);
}

void RDPDesktopWidget::sendKey(QKeyEvent *event, bool down)
{
    event->accept();
    if (down) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (event->key() == Qt::Key_F11
            || (enter && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier))) {
            emit fullScreenRequested();
            return;
        }
    }
    if (!connected())
        return;
    RDPSessionDriver &driver = m_engine->driver();
    if (const auto scancode = rdpScancodeForX11(event->nativeScanCode())) {
        const int key = scancode->code | (scancode->extended ? F::keyExtended : 0);
        if (down)
            m_heldKeys.insert(key);
        else
            m_heldKeys.remove(key);
        driver.sendKey((down ? 0 : F::keyRelease) | (scancode->extended ? F::keyExtended : 0), scancode->code);
        return;
    }
    // No native key code (another window system): the characters typed, as Unicode. The text
    // carries what Control made of the key (Ctrl+C is U+0003); those control characters are no
    // typed characters and are not sent.
    if (!down)
        return;
    for (const char32_t codepoint : event->text().toUcs4()) {
        if (codepoint > 0xFFFF || codepoint < 0x20)
            continue;
        driver.sendUnicode(0, int(codepoint));
        driver.sendUnicode(F::keyRelease, int(codepoint));
    }
}

void RDPDesktopWidget::keyPressEvent(QKeyEvent *event)
{
    sendKey(event, true);
}

void RDPDesktopWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    sendKey(event, false);
}

void RDPDesktopWidget::releaseHeldKeys()
{
    // A key held while focus leaves would stay down on the remote side.
    if (connected())
        for (const int key : std::as_const(m_heldKeys))
            m_engine->driver().sendKey(F::keyRelease | (key & F::keyExtended), key & 0xFF);
    m_heldKeys.clear();
}

void RDPDesktopWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_heldKeys.clear();
    if (connected())
        m_engine->driver().sendFocusIn();
    updateCapture();
}

void RDPDesktopWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    releaseHeldKeys();
    updateCapture();
}

void RDPDesktopWidget::updateCapture()
{
    const bool captured = hasFocus() && window()->isActiveWindow();
    // Where the window system allows it the keyboard is grabbed, so the desktop's own
    // shortcuts (Alt+Tab, the Super key) reach the remote side while it has focus.
    if (captured != m_grabbed) {
        if (captured)
            grabKeyboard();
        else
            releaseKeyboard();
        m_grabbed = captured;
    }
    if (m_engine) {
        m_engine->driver().setViewFocused(captured);
        if (m_engine->inputCaptured() != captured)
            m_engine->setInputCaptured(captured);
    }
}

} // namespace obre

#include "moc_RDPDesktopWidget.cpp"
