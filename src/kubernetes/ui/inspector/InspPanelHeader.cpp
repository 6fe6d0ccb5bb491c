/*
 * Builds the top of an inspector panel and the buttons used there and in the action bar. The
 * InspPanelHeader constructor lays out a main line ending in the close button, then a subtitle and
 * a line of chips with the age where the header data asks for them. Action clicks reach the run
 * callback with a copy of the action, while the close button emits closeRequested. InspHoverButton
 * records whether the pointer is over a button; InspHeaderActionButton paints from that flag, and
 * InspectorActionButton animates a hover value of its own.
 */
#include "kubernetes/ui/inspector/InspPanelHeader.h"

#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

// The paddings are shared by sizeHint and paintEvent of the header action button: the space
// reserved has to match what is drawn.
constexpr int capsulePadX = 6;
constexpr int capsulePadY = 3;
constexpr int symbolSize = 9;
// The capsule's symbol and the tile's, in points: drawn as large as the kit draws any symbol.
constexpr int capsuleSymbolPoints = 9;
constexpr int tileSymbolPoints = 10;

} // namespace

// plainHover hands the hover effect to HoverHighlight, and paintEvent then keeps its own fill
// constant so the two do not add up. helpTag decides whether a tooltip is set.
InspHeaderActionButton::InspHeaderActionButton(const InspectorAction &action, QWidget *parent, bool plainHover,
                                               bool helpTag)
    : InspHoverButton(parent)
    , m_action(action)
    , m_plainHover(plainHover)
{
    setObjectName(action.id);
    setText(action.title);
    if (helpTag)
        setToolTip(action.helpText());
    setFont(inspFont(9, QFont::Medium));
    // A disabled button emits no clicked signal, which keeps run from being called for an action
    // that does not accept clicks.
    setEnabled(action.acceptsClicks());
    setAttribute(Qt::WA_Hover);
    if (plainHover)
        HoverHighlight::apply(this, 10, 0.1);
    if (action.isLoading) {
        // The spinner turns for as long as the action runs (the panel makes the button anew
        // when it ends).
        auto *turn = new QTimer(this);
        // Steps of 30 degrees every 80 ms make 12 steps, or 960 ms, per turn. The timer is a child
        // of the button and ends with it.
        turn->setInterval(80);
        connect(turn, &QTimer::timeout, this, [this] {
            m_spinAngle = (m_spinAngle + 30) % 360;
            update();
        });
        turn->start();
    }
}

QSize InspHeaderActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A title 40 wide and 12 high gives 52 by 18. Loading adds 13, ten for the spinner and three
    // for the gap, making 65. The spinner takes the symbol's place, so only one of the two widths
    // is added.
    int width = metrics.horizontalAdvance(m_action.title) + 2 * capsulePadX;
    if (m_action.isLoading)
        width += 10 + 3;
    else if (m_action.icon)
        width += inspSymbolPixels(capsuleSymbolPoints) + 3;
    return {width, std::max(metrics.height(), 10) + 2 * capsulePadY};
}

// Repaints at once, because a subclass may read m_hovered while painting.
void InspHoverButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InspHoverButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void InspHeaderActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimmed only when disabled; loading alone keeps full strength.
    painter.setOpacity(m_action.isEnabled ? 1.0 : 0.45);
    const QColor color = roleColor(m_action.role);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    // The pointer brightens the capsule also while the button ignores clicks (dimmed or loading).
    painter.setBrush(withOpacity(color, m_hovered && !m_plainHover ? 0.22 : 0.12));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    int x = capsulePadX;
    const int middle = height() / 2;
    if (m_action.isLoading) {
        // A small spinner in place of the symbol.
        painter.setPen(QPen(color, 1.2));
        painter.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
        // Subtracting the angle turns the arc clockwise from the top: a spin of 30 starts it at 60
        // * 16 = 960. The span of 270 degrees leaves a quarter open. With 1.5 on each side, the
        // 7-pixel circle fills the 10 pixels counted in sizeHint.
        painter.drawArc(QRectF(x + 1.5, middle - 3.5, 7, 7), (90 - m_spinAngle) * 16, 270 * 16);
        x += 10 + 3;
    } else if (m_action.icon) {
        const int side = inspSymbolPixels(capsuleSymbolPoints);
        painter.drawPixmap(x, middle - side / 2, Symbols::icon(*m_action.icon, color).pixmap(side, side));
        x += side + 3;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_action.title);
}

InspCloseButton::InspCloseButton(QWidget *parent)
    : InspHoverButton(parent)
{
    setObjectName(QStringLiteral("close"));
    setFixedSize(22, 22);
    HoverHighlight::apply(this, 4, 0.1);
}

void InspCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(InspStyle::border, 0.4));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    const int size = inspSymbolPixels(symbolSize);
    painter.drawPixmap((width() - size) / 2, (height() - size) / 2,
                       Symbols::icon(QStringLiteral("xmark"), InspStyle::secondary).pixmap(size, size));
}

// The size and tooltip set here are defaults that an owner may replace, as InspActionBar does with
// the height and the tooltip.
InspectorActionButton::InspectorActionButton(const QString &icon, const QString &title, const QColor &color,
                                             std::function<void()> action, QWidget *parent)
    : InspHoverButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setText(title);
    setToolTip(title);
    setFixedSize(56, 32);
    setCursor(Qt::PointingHandCursor);
    setFont(inspFont(9, QFont::Medium));
    m_hover.jumpTo(0.0);
    connect(&m_hover, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

void InspectorActionButton::enterEvent(QEnterEvent *event)
{
    InspHoverButton::enterEvent(event);
    m_hover.setTarget(1.0);
}

void InspectorActionButton::leaveEvent(QEvent *event)
{
    InspHoverButton::leaveEvent(event);
    m_hover.setTarget(0.0);
}

void InspectorActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clamped so that a value outside 0 to 1 cannot push the alpha or the opacity out of range.
    // Fully hovered means scale 1.02, alpha 18 of 255 and opacity 1; at rest the tile is drawn at
    // 0.82.
    const double hover = std::clamp(m_hover.number(), 0.0, 1.0);
    if (hover > 0) {
        // Slightly larger while hovered, its tint with it.
        const double scale = 1.0 + 0.02 * hover;
        // Moving the origin to the centre and back around the scaling makes the tile grow evenly
        // instead of away from its top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.07 * hover)));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setOpacity(0.82 + 0.18 * hover);
    const QFontMetrics metrics(font());
    const int iconSide = inspSymbolPixels(tileSymbolPoints);
    // Centres symbol, 2-pixel gap and title as one block: height 26, symbol 12 and text 10 give a
    // top of 1, and the title starts at 15.
    const int top = (height() - iconSide - 2 - metrics.height()) / 2;
    painter.drawPixmap((width() - iconSide) / 2, top, Symbols::icon(m_icon, m_color).pixmap(iconSide, iconSide));
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(QRect(0, top + iconSide + 2, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop, text());
}

InspPanelHeader::InspPanelHeader(const InspHeader &header, std::function<void(const InspectorAction &)> run,
                                 QWidget *parent)
    : QWidget(parent)
    , m_close(new InspCloseButton(this))
{
    setObjectName(QStringLiteral("InspPanelHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *main = new QWidget(this);
    main->setFixedHeight(34);
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    if (header.statusDotColor)
        row->addWidget(new InspDot(*header.statusDotColor, 6, main));
    if (header.iconSystemName)
        row->addWidget(new InspSymbol(*header.iconSystemName, InspStyle::tertiary, symbolSize, main));
    auto *title = new InspText(header.title, inspFont(11, QFont::DemiBold), InspStyle::primary, main);
    title->setObjectName(QStringLiteral("title"));
    // Ignored makes the layout disregard the text's own width, so a long title does not widen the
    // panel; the stretch gives it the space that is left.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    if (!header.actions.isEmpty()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(5);
        for (const InspectorAction &action : header.actions) {
            // Either flag moves the hover effect to HoverHighlight, but only plainHover also drops
            // the tooltip.
            auto *button =
                new InspHeaderActionButton(action, main, header.compact || header.plainHover, !header.plainHover);
            connect(button, &QAbstractButton::clicked, this, [run, action] {
                if (run)
                    run(action);
            });
            actions->addWidget(button);
        }
        row->addLayout(actions);
    }
    row->addWidget(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &InspPanelHeader::closeRequested);
    column->addWidget(main);

    if (header.subtitle && !header.subtitle->isEmpty()) {
        auto *line = new QWidget(this);
        auto *lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(12, 0, 12, 6);
        auto *subtitle = new InspText(*header.subtitle, inspFont(10), InspStyle::tertiary, line);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lineRow->addWidget(subtitle, 1);
        column->addWidget(line);
    }
    // chipBand keeps the chips and the age out of this header. A compact header gets the line even
    // with no chips and no age.
    if (!header.chipBand && (header.compact || !header.chips.isEmpty() || !header.age.isEmpty())) {
        auto *chips = new QWidget(this);
        chips->setObjectName(QStringLiteral("chips"));
        auto *chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(12, 0, 12, 7);
        chipRow->setSpacing(6);
        for (const InspChip &chip : header.chips) {
            if (chip.plain)
                chipRow->addWidget(new InspText(chip.text, inspFont(9.5), chip.color, chips));
            else
                chipRow->addWidget(new InspStatusChip(chip.text, chip.color, chips));
        }
        // The place of the stretch sets the age's position: a compact header packs it right after
        // the chips, any other pushes it to the right edge.
        if (!header.compact)
            chipRow->addStretch(1);
        if (!header.compact || !header.age.isEmpty()) {
            auto *age = new InspText(header.age, inspFont(9), InspStyle::tertiary, chips);
            age->setObjectName(QStringLiteral("age"));
            k8sKeepAgeTrue(*age, header.ageSinceMs);
            chipRow->addWidget(age);
        }
        if (header.compact)
            chipRow->addStretch(1);
        column->addWidget(chips);
    }
}

QList<InspHeaderActionButton *> InspPanelHeader::actionButtons() const
{
    // The search covers all descendants, which is needed because the buttons are children of the
    // main line's widget and not of the header itself.
    return findChildren<InspHeaderActionButton *>();
}

void InspPanelHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), InspStyle::panel);
    painter.fillRect(inspBottomRule(painter, *this, 0.5), InspStyle::border);
}

} // namespace obre

#include "moc_InspPanelHeader.cpp"
