#include "tunnels/ui/ConnectivityCard.h"

#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/Symbols.h"
#include "tunnels/ui/WizardStyle.h"
#include "window/Navigation.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>

namespace obre {

using namespace wizardStyle;

TunnelStatusTile::TunnelStatusTile(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(34, 34);
    connect(&m_fill, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void TunnelStatusTile::setLook(const QColor &tint, bool running, bool transitioning, const QString &symbol,
                               const QColor &symbolColour)
{
    m_tint = tint;
    m_running = running;
    m_symbol = transitioning ? QString() : symbol;
    m_symbolColour = symbolColour;
    m_fill.setTarget(running ? 0.2 : 0.08);
    if (transitioning && !m_spin.isActive())
        m_spin.start();
    else if (!transitioning)
        m_spin.stop();
    update();
}

void TunnelStatusTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, withAlpha(m_tint, m_fill.number()));
    if (m_spin.isActive()) {
        p.setPen(QPen(withAlpha(Qt::white, 0.7), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(11, 11, 12, 12), -m_angle * 16, 270 * 16);
        return;
    }
    Symbols::icon(m_symbol, m_symbolColour).paint(&p, QRect(10, 10, 14, 14));
}

CardStatusLine::CardStatusLine(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_icon = new QLabel(this);
    m_icon->setPixmap(
        Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(0xFB, 0xBF, 0x24)).pixmap(9, 9));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setFont(pixelFont(10));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lines are broken here at the width the card gives, never by the label's own wish.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_text, 1);
}

QStringList wrapAndElide(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0 || text.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    int consumed = 0;
    int lastStart = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        consumed = line.textStart() + line.textLength();
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty()) {
        const QFontMetrics metrics(font);
        // The last shown line carries on with the rest and gives way to the ellipsis.
        const QString rest = text.mid(lastStart).simplified();
        lines.last() = metrics.elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

void CardStatusLine::present(const std::optional<TunnelLifecycleState> &state, const QColor &connectingColour)
{
    using C = TunnelLifecycleState::Case;
    const bool failed = state && state->state == C::failed;
    const bool starting = state && state->state == C::starting;
    setVisible(failed || starting);
    m_icon->setVisible(failed);
    m_full = failed ? state->reason : QStringLiteral("Connecting\u2026");
    m_maxLines = failed ? 2 : 1;
    m_text->setStyleSheet(failed ? QStringLiteral("color: #FC8181;")
                                 : QStringLiteral("color: %1;").arg(withAlpha(connectingColour, 0.8).name(QColor::HexArgb)));
    layOut();
}

void CardStatusLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void CardStatusLine::layOut()
{
    const int iconWidth = m_icon->isVisibleTo(this) ? m_icon->sizeHint().width() + 4 : 0;
    const int width = m_text->width() > 0 && m_text->isVisible() ? m_text->width() : this->width() - iconWidth;
    const QStringList lines = wrapAndElide(m_full, m_text->font(), width, m_maxLines);
    const QString shown = lines.join(QLatin1Char('\n'));
    if (m_text->text() != shown)
        m_text->setText(shown);
    const int height = QFontMetrics(m_text->font()).lineSpacing() * int(qMax<qsizetype>(1, lines.size())) + 2;
    if (m_text->height() != height)
        m_text->setFixedHeight(height);
    const QChar ellipsis(0x2026);
    const bool cut = !lines.isEmpty() && lines.last().endsWith(ellipsis) && !m_full.endsWith(ellipsis);
    setToolTip(cut ? m_full : QString());
}

QString CardStatusLine::text() const
{
    return isHidden() ? QString() : m_full;
}

QStringList CardStatusLine::shownLines() const
{
    return isHidden() ? QStringList() : m_text->text().split(QLatin1Char('\n'));
}

QToolButton *cardSymbolButton(const QString &symbol, const QColor &tint, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, tint));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

ElidedLabel *cardLine(int size, const QString &colour, QWidget *parent, QFont::Weight weight)
{
    auto *label = new ElidedLabel(parent);
    label->setFont(wizardStyle::pixelFont(size, weight));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return label;
}

QLabel *cardTag(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *tag = new QLabel(text, parent);
    tag->setFont(wizardStyle::pixelFont(9, QFont::Bold));
    tag->setStyleSheet(QStringLiteral("color: #191A1B; background: %1; border-radius: 3px; padding: 2px 4px;")
                           .arg(wizardStyle::withAlpha(colour, 0.85).name(QColor::HexArgb)));
    return tag;
}

CardRow beginCardRow(QHBoxLayout *row, QWidget *card)
{
    row->setSpacing(10);
    CardRow parts{new TunnelStatusTile(card), new QVBoxLayout, new QHBoxLayout};
    row->addWidget(parts.tile);
    parts.text->setSpacing(3);
    parts.title->setSpacing(5);
    parts.text->addLayout(parts.title);
    return parts;
}

TaggedCardLines taggedCardLines(QWidget *card, const QString &tag, const QColor &colour)
{
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(11, 9, 11, 9);
    const CardRow parts = beginCardRow(row, card);
    TaggedCardLines lines{row,
                          parts.tile,
                          cardLine(13, QStringLiteral("#E8E8E8"), card, QFont::Medium),
                          cardLine(11, QStringLiteral("#A0A0A0"), card),
                          cardLine(10, QStringLiteral("#6E6E6E"), card),
                          new CardStatusLine(card)};
    parts.title->addWidget(lines.title);
    parts.title->addWidget(cardTag(tag, colour, card));
    parts.title->addStretch(1);
    parts.text->addWidget(lines.route);
    parts.text->addWidget(lines.detail);
    parts.text->addWidget(lines.status);
    row->addLayout(parts.text, 1);
    row->addSpacing(4);
    return lines;
}

bool isCarrying(TunnelLifecycleState::Case state)
{
    return state == TunnelLifecycleState::Case::active || state == TunnelLifecycleState::Case::reconnecting;
}

QColor cardBorderColour(TunnelLifecycleState::Case state, const QColor &tint)
{
    if (state == TunnelLifecycleState::Case::failed)
        return wizardStyle::withAlpha(QColor(0xFC, 0x81, 0x81), 0.45);
    return isCarrying(state) ? wizardStyle::withAlpha(tint, 0.35) : QColor(0x34, 0x37, 0x3F);
}

ConnectivityCard::ConnectivityCard(Navigation &navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
{
    connect(&m_navigation, &Navigation::selectedConnectivityChanged, this, [this] { update(); });
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    connect(&m_selection, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_border, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    m_hover.jumpTo(0.0);
    connect(&m_hover, &MotionValue::changed, this, &ConnectivityCard::followHover);
}

bool ConnectivityCard::isSelected() const
{
    return m_navigation.selectedConnectivity() == std::optional(selection());
}

void ConnectivityCard::showOnHover(const QList<QWidget *> &widgets)
{
    m_hoverWidgets = widgets;
    for (QWidget *widget : widgets)
        widget->setGraphicsEffect(new QGraphicsOpacityEffect(widget));
    followHover();
}

void ConnectivityCard::followHover()
{
    const double shown = m_hover.number();
    for (QWidget *widget : std::as_const(m_hoverWidgets)) {
        static_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect())->setOpacity(shown);
        widget->setVisible(shown > 0);
    }
}

bool confirmDeletion(QWidget *parent, const AskAlert &ask, const QString &title, const QString &message)
{
    if (ask)
        return ask(title, message, {QStringLiteral("Delete"), QStringLiteral("Cancel")}) == u"Delete";
    // The question is the alert's message, the consequence its informative text: a window
    // title alone may not be shown at all.
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent->window());
    box.setInformativeText(message);
    QPushButton *remove = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(remove);
    showAsPlainText(box);
    box.exec();
    return box.clickedButton() == remove;
}

bool ConnectivityCard::confirm(const QString &title, const QString &message)
{
    return confirmDeletion(this, ask, title, message);
}

void ConnectivityCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 8, 8);
    // The look's targets follow the card's state at each paint; the values move to them.
    m_selection.setTarget(isSelected() ? 1.0 : 0.0);
    m_border.setTarget(statusBorderColor());
    const double selected = m_selection.number();
    p.fillPath(path, mixColors(withAlpha(backing, 0.5), withAlpha(accent, 0.08), selected));
    p.setPen(QPen(m_border.color(), 1));
    p.drawPath(path);
    if (selected > 0) {
        QPainterPath marker;
        marker.addRoundedRect(QRectF(0, 0, 2, height()), 1, 1);
        p.fillPath(marker, withAlpha(accent, selected));
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(accent, 0.8), 1, Qt::DotLine));
        p.drawRoundedRect(frame.adjusted(2, 2, -2, -2), 6, 6);
    }
}

void ConnectivityCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hover.setTarget(1.0);
    QWidget::enterEvent(event);
}

void ConnectivityCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hover.setTarget(0.0);
    QWidget::leaveEvent(event);
}

void ConnectivityCard::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The secondary button opens the card's menu; it selects nothing.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void ConnectivityCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace obre

#include "moc_ConnectivityCard.cpp"
