#include "runbooks/ui/RunViewParts.h"

#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

RoundedBox::RoundedBox(QColor fill, QColor border, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_radius(radius)
{
}

void RoundedBox::setColors(QColor fill, QColor border)
{
    m_fill = fill;
    m_border = border;
    update();
}

namespace {
void paintBox(QWidget *widget, const QColor &fill, const QColor &border, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal corner = std::min(radius, r.height() / 2);
    painter.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(r, corner, corner);
}
} // namespace

void RoundedBox::paintEvent(QPaintEvent *)
{
    paintBox(this, m_fill, m_border, m_radius);
}

BoxButton::BoxButton(QColor fill, QColor border, qreal radius, QWidget *parent)
    : QAbstractButton(parent), m_fill(fill), m_border(border), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
}

void BoxButton::setHoverFill(const QColor &fill)
{
    m_hoverFill = fill;
    update();
}

void BoxButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_hoverFill.isValid())
        update();
}

void BoxButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hoverFill.isValid())
        update();
}

void BoxButton::paintEvent(QPaintEvent *)
{
    const QColor fill = m_hoverFill.isValid() && underMouse() ? m_hoverFill : m_fill;
    paintBox(this, isDown() ? fill.lighter(130) : fill, m_border, m_radius);
}

QSize BoxButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(20, 20);
}

ProgressCapsule::ProgressCapsule(double fraction, QColor track, QColor fill, int height, QWidget *parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_track(track), m_fill(fill)
{
    setFixedHeight(height);
    setMinimumWidth(20);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(m_track);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (m_fraction > 0) {
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), radius, radius);
    }
}

namespace RunViewParts {

QWidget *statusBadgeTile(RunbookRunStatus status, int size, int symbolSize, QWidget *parent)
{
    const RunStatusStyle style = RunStatusStyle::of(status);
    auto *tile = new RoundedBox(P::hex(style.colorHex, 0.14), Qt::transparent, size / 4.0, parent);
    tile->setObjectName(QStringLiteral("statusTile"));
    tile->setFixedSize(size, size);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(P::symbol(style.symbol, P::hex(style.colorHex), symbolSize), 0, Qt::AlignCenter);
    tile->setProperty("symbolName", style.symbol);
    return tile;
}

QWidget *statusCapsule(RunbookRunStatus status, bool outlined, QWidget *parent)
{
    const RunStatusStyle style = RunStatusStyle::of(status);
    auto *capsule = new RoundedBox(P::hex(style.colorHex, 0.13),
                                   outlined ? P::hex(style.colorHex, 0.32) : QColor(Qt::transparent), 100, parent);
    capsule->setObjectName(QStringLiteral("statusCapsule"));
    auto *layout = new QHBoxLayout(capsule);
    layout->setContentsMargins(7, 1, 7, 1);
    layout->addWidget(P::label(style.label, 10, QFont::DemiBold, P::hex(style.colorHex), capsule));
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return capsule;
}

QWidget *hairline(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    fillBackground(line, P::line);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QAbstractButton *textButton(const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(P::font(11, QFont::Medium));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent; padding: 0 2px; }")
                              .arg(color.name()));
    return button;
}

void replaceContent(QLayout *layout, QWidget *&current, QWidget *next)
{
    if (current) {
        layout->replaceWidget(current, next);
        current->hide();
        current->deleteLater();
    } else {
        layout->addWidget(next);
    }
    current = next;
    next->show();
}

} // namespace RunViewParts

} // namespace obre
