/*
 * Lets the user step a font size up or down and return to the default, keeping the current size in
 * one member. User actions clamp the size and pass through change(), which stores it, refreshes
 * the widgets and then notifies the owner. A size set from outside takes the same path without the
 * notification.
 */
#include "app/ui/toolbar/ZoomControlView.h"

#include "app/ui/toolbar/ToolbarButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace obre {

// Rounded to a whole percent: 14 over a default of 13 gives 108%, and 6 gives 46%. The default
// must not be zero.
QString Zoom::percentText(double size, double defaultSize)
{
    return QString::number(qint64(std::round(size / defaultSize * 100))) + u'%';
}

namespace {

// The limit is a callback, asked whenever the button wants its look, so the symbol dims as the
// size changes without a new look being set. At the limit the opacity is 0.35 × 0.85, about 0.3.
ToolbarButton::LookFor stepLook(const QString &symbol, const std::function<bool()> &atLimit)
{
    return [symbol, atLimit](bool, bool) {
        return ToolbarButton::Look{symbol, white(atLimit() ? 0.35 * 0.85 : 0.85), 12};
    };
}

} // namespace

ZoomControlView::ZoomControlView(double defaultSize, QWidget *parent)
    : QWidget(parent)
    , m_default(defaultSize)
    , m_size(defaultSize)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    m_minus = new ToolbarButton(QSize(24, 24),
                                stepLook(QStringLiteral("minus"), [this] { return m_size <= Zoom::smallest; }), this);
    m_minus->setObjectName(QStringLiteral("ZoomOut"));
    m_percent = new QLabel(this);
    m_percent->setFont(chromeFont(12, QFont::Medium));
    m_percent->setMinimumWidth(44);
    m_percent->setAlignment(Qt::AlignCenter);
    m_percent->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.9);"));
    m_plus = new ToolbarButton(QSize(24, 24),
                               stepLook(QStringLiteral("plus"), [this] { return m_size >= Zoom::largest; }), this);
    m_plus->setObjectName(QStringLiteral("ZoomIn"));
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("ZoomDivider"));
    m_divider->setFixedSize(1, 16);
    m_divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.15);"));
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setFlat(true);
    m_reset->setFont(chromeFont(11));
    m_reset->setStyleSheet(
        QStringLiteral("QPushButton { color: rgba(255,255,255,0.85); border: none; padding: 0 2px; }"));
    for (QWidget *w : {static_cast<QWidget *>(m_minus), static_cast<QWidget *>(m_percent),
                       static_cast<QWidget *>(m_plus), m_divider, static_cast<QWidget *>(m_reset)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    connect(m_minus, &QAbstractButton::clicked, this, &ZoomControlView::zoomOut);
    connect(m_plus, &QAbstractButton::clicked, this, &ZoomControlView::zoomIn);
    connect(m_reset, &QPushButton::clicked, this, &ZoomControlView::resetZoom);
    // Must come last, since it touches every widget created above.
    refresh();
}

// Does not call onChange, so an owner may call this from its own onChange handler without starting
// a loop. The size is taken as given, without clamping.
void ZoomControlView::setFontSize(double size)
{
    m_size = size;
    refresh();
}

// A fractional size lands on the limit instead of passing it: 6.5 goes to 6.
void ZoomControlView::zoomOut()
{
    change(std::max(m_size - 1, Zoom::smallest));
}

void ZoomControlView::zoomIn()
{
    change(std::min(m_size + 1, Zoom::largest));
}

void ZoomControlView::resetZoom()
{
    change(m_default);
}

// The callback runs last, so fontSize() and the widgets already show the new size when the owner
// hears of it. It also runs when the size stays the same, as with a reset at the default.
void ZoomControlView::change(double size)
{
    m_size = size;
    refresh();
    if (onChange)
        onChange(size);
}

void ZoomControlView::refresh()
{
    m_minus->setEnabled(m_size > Zoom::smallest);
    m_plus->setEnabled(m_size < Zoom::largest);
    m_percent->setText(Zoom::percentText(m_size, m_default));
    // Exact comparison works for whole steps: 13 to 14 and back is 13 again, which hides the
    // divider and Reset.
    const bool differs = m_size != m_default;
    m_divider->setVisible(differs);
    m_reset->setVisible(differs);
    // The symbols' opacity depends on m_size, which the buttons do not watch, so they are told to
    // repaint.
    m_minus->update();
    m_plus->update();
    // Showing or hiding Reset changes the width the layout needs.
    adjustSize();
}

} // namespace obre

#include "moc_ZoomControlView.cpp"
