#include "rdp/ui/RDPFullScreenContent.h"

#include "logging/AuditLogStore.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"
#include "rdp/RDPAuditEvents.h"
#include "rdp/session/RDPSession.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

struct BarKey {
    QString label;
    void (RDPSession::*send)();
};

const QList<BarKey> &barKeys()
{
    static const QList<BarKey> keys{
        {u"Ctrl+Alt+Del"_s, &RDPSession::sendCtrlAltDel}, {u"Task Mgr"_s, &RDPSession::openTaskManager},
        {u"\u229E Win"_s, &RDPSession::sendWindowsKey},    {u"Alt+Tab"_s, &RDPSession::sendAltTab},
        {u"Esc"_s, &RDPSession::sendEscape},
    };
    return keys;
}

QGraphicsOpacityEffect *opacityOf(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(1.0);
    widget->setGraphicsEffect(effect);
    return effect;
}

constexpr int shadowMargin = 24;

// The bar's shadow lies under it as a widget of its own: the bar's one graphics effect is its
// fade. Only the part outside the bar is drawn, so the bar's translucent fill keeps its look.
class BarShadow : public QWidget {
public:
    explicit BarShadow(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"RDPFullScreenBarShadow"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // Lies under `bar`, as visible and as opaque as it is.
    void follow(const QWidget *bar, qreal opacity)
    {
        if (bar->size() != m_barSize) {
            m_barSize = bar->size();
            m_image = shadowImage(m_barSize);
        }
        setGeometry(bar->geometry().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
        m_opacity = opacity;
        setVisible(bar->isVisible());
        update();
    }

    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawImage(0, 0, m_image);
    }

private:
    static QImage shadowImage(QSize bar)
    {
        QImage image(bar + QSize(2 * shadowMargin, 2 * shadowMargin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (bar.isEmpty())
            return image;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(bar)), 12, 12);
        QGraphicsScene scene;
        auto *item = new QGraphicsPathItem(shape);
        item->setBrush(Qt::black);
        item->setPen(Qt::NoPen);
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 115)); // black at 45 %
        item->setGraphicsEffect(shadow);
        scene.addItem(item);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF target(QPointF(0, 0), QSizeF(image.size()));
        scene.render(&painter, target, target.translated(-shadowMargin, -shadowMargin));
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(shape.translated(shadowMargin, shadowMargin), Qt::transparent);
        return image;
    }

    QSize m_barSize;
    QImage m_image;
    qreal m_opacity = 1.0;
};

} // namespace

RDPFullScreenContent::RDPFullScreenContent(Session session, RDPSession &engine, QWidget *desktop, AuditLogStore *audit,
                                           std::function<void()> onExit, QWidget *parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_engine(&engine)
    , m_audit(audit)
    , m_onExit(std::move(onExit))
    , m_desktop(desktop)
{
    setObjectName(u"RDPFullScreenContent"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QWidget#RDPFullScreenContent { background: black; }"_s);
    desktop->setParent(this);
    // Taken out of the tab's stack hidden: shown here, or the window stays black and deaf.
    desktop->show();

    // A clear band along the top edge: touching it brings the bar back.
    m_strip = new QWidget(this);
    m_strip->setObjectName(u"RDPFullScreenHoverStrip"_s);
    m_strip->setAttribute(Qt::WA_Hover);
    m_strip->installEventFilter(this);

    m_pill = new QFrame(this);
    m_pill->setObjectName(u"RDPFullScreenHint"_s);
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents); // clicks reach the desktop
    m_pill->setStyleSheet(u"QFrame#RDPFullScreenHint { background: rgba(0,0,0,184);"
                          " border: none; border-radius: 16px; }"
                          "QLabel { color: white; background: transparent; border: none; }"_s);
    HairlineOutline::apply(m_pill, QColor(255, 255, 255, 36), 16);
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(14, 9, 14, 9);
    pillRow->setSpacing(7);
    auto *pointer = new QLabel(m_pill);
    pointer->setPixmap(Symbols::icon(u"cursorarrow.rays"_s, Qt::white).pixmap(13, 13));
    pillRow->addWidget(pointer);
    auto *hint = new QLabel(u"Input released \u2014 click the desktop to resume  \u00B7  Ctrl+Shift+F to exit"_s, m_pill);
    hint->setObjectName(u"RDPFullScreenHintText"_s);
    hint->setFont(designFont(11.5, QFont::Medium));
    pillRow->addWidget(hint);
    m_pillFade = new QPropertyAnimation(opacityOf(m_pill), "opacity", this);
    m_pillFade->setDuration(200);
    m_pillFade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_pillFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_pillShown)
            m_pill->hide();
    });

    m_bar = new QFrame(this);
    m_bar->setObjectName(u"RDPFullScreenBar"_s);
    m_bar->setAttribute(Qt::WA_Hover);
    m_bar->installEventFilter(this);
    m_bar->setStyleSheet(u"QFrame#RDPFullScreenBar { background: rgba(0,0,0,209);"
                         " border: none; border-radius: 12px; }"
                         "QPushButton#RDPFullScreenKey { color: white; background: rgba(255,255,255,26);"
                         " border: none; border-radius: 5px; padding: 4px 9px;"
                         " font-size: 11px; font-weight: 500; }"
                         "QPushButton#RDPFullScreenKey:pressed { background: rgba(255,255,255,46); }"
                         "QPushButton#RDPFullScreenExit { color: white; background: rgba(255,255,255,41);"
                         " border: none; border-radius: 6px; padding: 4px 9px; font-size: 11px; font-weight: 600; }"_s);
    HairlineOutline::apply(m_bar, QColor(255, 255, 255, 31), 12);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(5);
    for (int i = 0; i < barKeys().size(); ++i) {
        auto *key = new QPushButton(barKeys().at(i).label, m_bar);
        key->setObjectName(u"RDPFullScreenKey"_s);
        key->setToolTip(u"Send "_s + barKeys().at(i).label + u" to the remote session"_s);
        key->setFocusPolicy(Qt::NoFocus); // the desktop keeps the keyboard
        key->setCursor(Qt::PointingHandCursor);
        HairlineOutline::apply(key, QColor(255, 255, 255, 36), 5);
        connect(key, &QPushButton::clicked, this, [this, i] { sendKey(i); });
        row->addWidget(key);
    }
    auto *divider = new QFrame(m_bar);
    divider->setFixedSize(1, 16);
    divider->setStyleSheet(u"background: rgba(255,255,255,36); border: none;"_s);
    row->addSpacing(2);
    row->addWidget(divider);
    row->addSpacing(2);
    m_dot = new QLabel(m_bar);
    // The dot eases to its colour with the pill's fade.
    m_dotColour = new MotionValue(Motion::easeInOut(0.2), m_dot);
    m_dotColour->setObjectName(u"RDPFullScreenCaptureColour"_s);
    connect(m_dotColour, &MotionValue::changed, m_dot, [dot = m_dot, colour = m_dotColour] {
        dot->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(colour->color().name(QColor::HexArgb)));
    });
    m_dotColour->jumpTo(engine.inputCaptured() ? QColor(u"#34C759"_s) : QColor(255, 255, 255, 89));
    m_dot->setObjectName(u"RDPFullScreenCaptureDot"_s);
    m_dot->setFixedSize(7, 7);
    row->addWidget(m_dot);
    auto *exit = new QPushButton(Symbols::icon(u"arrow.down.right.and.arrow.up.left"_s, Qt::white), u"Exit"_s, m_bar);
    exit->setObjectName(u"RDPFullScreenExit"_s);
    exit->setIconSize(QSize(10, 10));
    exit->setToolTip(u"Exit full screen (Ctrl+Shift+F)"_s);
    exit->setFocusPolicy(Qt::NoFocus);
    exit->setCursor(Qt::PointingHandCursor);
    // Leaving tears this view down: it happens once the click has returned.
    connect(exit, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_onExit)
                m_onExit();
        });
    });
    row->addWidget(exit);
    m_bar->adjustSize();
    QGraphicsOpacityEffect *barOpacity = opacityOf(m_bar);
    m_barFade = new QPropertyAnimation(barOpacity, "opacity", this);
    auto *shadow = new BarShadow(this);
    m_barShadow = shadow;
    const auto followBar = [this, shadow, barOpacity] { shadow->follow(m_bar, barOpacity->opacity()); };
    connect(barOpacity, &QGraphicsOpacityEffect::opacityChanged, shadow, followBar);
    m_barMove = new QPropertyAnimation(m_bar, "pos", this);
    connect(m_barFade, &QPropertyAnimation::finished, this, [this] {
        if (!m_showControls)
            m_bar->hide();
    });

    m_strip->raise();
    m_pill->raise();
    m_barShadow->raise();
    m_bar->raise();
    connect(&engine, &RDPSession::changed, this, &RDPFullScreenContent::engineChanged);
    m_pillShown = !engine.inputCaptured();
    m_pill->setVisible(m_pillShown);
    engineChanged();
}

void RDPFullScreenContent::setTopInset(int inset)
{
    m_topInset = std::max(0, inset);
    placeBar(m_showControls);
}

void RDPFullScreenContent::placeBar(bool shown)
{
    const int top = m_topInset > 0 ? m_topInset + 8 : 12;
    const QSize size = m_bar->sizeHint();
    m_bar->resize(size);
    const int x = (width() - size.width()) / 2;
    m_bar->move(x, shown ? top : -size.height());
}

void RDPFullScreenContent::placePill()
{
    const QSize size = m_pill->sizeHint();
    m_pill->resize(size);
    m_pill->move((width() - size.width()) / 2, height() - 40 - size.height());
}

void RDPFullScreenContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_desktop->setGeometry(rect());
    m_strip->setGeometry(0, 0, width(), 6);
    if (m_barMove->state() != QAbstractAnimation::Running)
        placeBar(m_showControls);
    placePill();
}

void RDPFullScreenContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_armedOnShow)
        return;
    m_armedOnShow = true;
    scheduleHide();
}

void RDPFullScreenContent::scheduleHide()
{
    const int token = ++m_hideToken;
    QTimer::singleShot(hideDelay, this, [this, token] {
        if (token == m_hideToken)
            setControlsShown(false, 300);
    });
}

void RDPFullScreenContent::showControls()
{
    setControlsShown(true, 180);
    scheduleHide();
}

void RDPFullScreenContent::setControlsShown(bool shown, int durationMs)
{
    if (shown == m_showControls && (shown ? m_bar->isVisible() : !m_bar->isVisible()))
        return;
    m_showControls = shown;
    const int top = m_topInset > 0 ? m_topInset + 8 : 12;
    const QPoint in((width() - m_bar->sizeHint().width()) / 2, top);
    const QPoint out(in.x(), -m_bar->sizeHint().height());
    const QEasingCurve curve = shown ? QEasingCurve::OutCubic : QEasingCurve::InOutQuad;
    // An animation under way turns round from where it is.
    m_barMove->stop();
    m_barFade->stop();
    m_barMove->setDuration(durationMs);
    m_barMove->setEasingCurve(curve);
    m_barMove->setStartValue(m_bar->isVisible() ? m_bar->pos() : out);
    m_barMove->setEndValue(shown ? in : out);
    m_barFade->setDuration(durationMs);
    m_barFade->setEasingCurve(curve);
    m_barFade->setEndValue(shown ? 1.0 : 0.0);
    if (shown)
        m_bar->show();
    m_barMove->start();
    m_barFade->start();
}

void RDPFullScreenContent::engineChanged()
{
    if (!m_engine)
        return;
    const bool captured = m_engine->inputCaptured();
    m_dotColour->setTarget(captured ? QColor(u"#34C759"_s) : QColor(255, 255, 255, 89));
    m_dot->setToolTip(captured ? u"Keyboard & mouse captured"_s : u"Click the desktop to capture input"_s);
    if (captured == !m_pillShown)
        return;
    m_pillShown = !captured;
    m_pillFade->stop();
    m_pillFade->setEndValue(m_pillShown ? 1.0 : 0.0);
    if (m_pillShown)
        m_pill->show();
    m_pillFade->start();
}

void RDPFullScreenContent::sendKey(int index)
{
    if (!m_engine)
        return;
    const bool live = m_engine->state().state == RDPConnectionState::Case::connected;
    (m_engine.data()->*barKeys().at(index).send)();
    if (!live || !m_audit)
        return;
    if (index == 0)
        RDPAuditEvents::ctrlAltDelSent(*m_audit, m_session);
    else if (index == 1)
        RDPAuditEvents::taskManagerOpened(*m_audit, m_session);
}

bool RDPFullScreenContent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && m_barShadow) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
            static_cast<BarShadow *>(m_barShadow)->follow(m_bar, static_cast<QGraphicsOpacityEffect *>(
                                                                      m_bar->graphicsEffect())->opacity());
    }
    if (watched == m_strip && event->type() == QEvent::Enter)
        showControls();
    else if (watched == m_bar && event->type() == QEvent::Enter)
        showControls();
    else if (watched == m_bar && event->type() == QEvent::Leave)
        scheduleHide();
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_RDPFullScreenContent.cpp"
