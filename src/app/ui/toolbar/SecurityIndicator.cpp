/*
 * Turns a web connection's security state into a bare symbol or a labelled badge and paints it.
 * securityIndicatorLook maps the state to a plain value; setState keeps that value, sets the
 * tooltip and fixes the width; paintEvent draws from the kept value alone. The width sum and the
 * painting use the same font and spacing, so they have to change together.
 */
#include "app/ui/toolbar/SecurityIndicator.h"

#include "app/ui/toolbar/ToolbarButton.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/PlainToolTip.h"
#include "platform/ui/Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace {

constexpr int badgeLeading = 6;  // space before the badge
constexpr int badgeTrailing = 2; // space after it

} // namespace

// The second value is the label. The first three looks leave it empty and draw as a faint white
// symbol; the last three fill it and so become badges in full colour.
SecurityIndicatorLook securityIndicatorLook(const WebSecurityState &state)
{
    using C = WebSecurityState::Case;
    const QString secure = QStringLiteral("Connection is secure");
    switch (state.state) {
    case C::unknown:
    case C::loading:
        return {QStringLiteral("lock.fill"), {}, QStringLiteral("#FFFFFF"), 0.30, 10, secure};
    case C::secure:
        return {QStringLiteral("lock.fill"), {}, QStringLiteral("#FFFFFF"), 0.55, 10, secure};
    case C::localhost:
        return {QStringLiteral("desktopcomputer"), {}, QStringLiteral("#FFFFFF"), 0.55, 11,
                QStringLiteral("Local connection")};
    case C::operatorTrusted:
        return {QStringLiteral("exclamationmark.shield.fill"),
                QStringLiteral("Not Secure · Proxied"),
                QStringLiteral("#F59E0B"),
                1.0,
                10,
                QStringLiteral("Operator bypassed certificate verification for this session. Traffic is decrypted by "
                               "OBRE's localhost TLS proxy.")};
    case C::insecureHTTP:
        return {QStringLiteral("exclamationmark.triangle.fill"),
                QStringLiteral("Not Secure"),
                QStringLiteral("#F87171"),
                1.0,
                10,
                QStringLiteral("This connection uses plain HTTP — credentials and traffic are not encrypted.")};
    case C::invalidCertificate:
        return {QStringLiteral("shield.slash.fill"),
                QStringLiteral("Not Secure"),
                QStringLiteral("#F87171"),
                1.0,
                10,
                QStringLiteral("Certificate validation failed: ") + state.reason};
    }
    return {};
}

SecurityIndicator::SecurityIndicator(QWidget *parent)
    : QWidget(parent)
{
    setState(WebSecurityState{});
}

void SecurityIndicator::setState(const WebSecurityState &state)
{
    const SecurityIndicatorLook look = securityIndicatorLook(state);
    // An unchanged look returns before the tooltip, width and repaint are touched. The tooltip is
    // part of the comparison, so a new certificate reason counts as a new look.
    if (look == m_look && width() > 0)
        return;
    m_look = look;
    // The reason of a failed certificate check is shown as the check gave it.
    setToolTip(plainToolTip(look.tooltip));
    if (look.isBadge()) {
        // Has to be the font paintEvent draws with, or the label would not fit. A label 60 wide
        // gives 6 + 6 + 10 + 4 + 60 + 6 + 2 = 94.
        const QFontMetrics metrics(chromeFont(10, QFont::DemiBold));
        // 6 pt inside on each side, the symbol, 4 pt, the label never truncated.
        setFixedWidth(badgeLeading + 6 + 10 + 4 + metrics.horizontalAdvance(look.label) + 6 + badgeTrailing);
    } else {
        setFixedWidth(26);
    }
    update();
}

void SecurityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = hexColor(m_look.colourHex, m_look.opacity);
    if (!m_look.isBadge()) {
        const int side = qRound(m_look.symbolSize);
        painter.drawPixmap(QRect((width() - side) / 2, (height() - side) / 2, side, side),
                           Symbols::icon(m_look.symbol, colour).pixmap(QSize(side, side), devicePixelRatioF()));
        return;
    }
    const QFont font = chromeFont(10, QFont::DemiBold);
    const int textHeight = QFontMetrics(font).height();
    // With a text height of 14 in a widget 30 high, the capsule is 20 high and starts at y 5.
    const QRectF capsule(badgeLeading, (height() - textHeight - 6) / 2.0, width() - badgeLeading - badgeTrailing,
                         textHeight + 6);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, hexColor(m_look.colourHex, 0.18));
    paintHairlineOutline(painter, capsule, hexColor(m_look.colourHex, 0.45), capsule.height() / 2, devicePixelRatioF());
    const int symbolX = int(capsule.left()) + 6;
    painter.drawPixmap(QRect(symbolX, int(capsule.center().y()) - 5, 10, 10),
                       Symbols::icon(m_look.symbol, colour).pixmap(QSize(10, 10), devicePixelRatioF()));
    painter.setFont(font);
    painter.setPen(colour);
    // 14 is the symbol's 10 plus the gap of 4. In a badge 94 wide the capsule runs from 6 to 92
    // and the text starts at 26, which leaves 66: the label's 60 and the inset of 6.
    painter.drawText(QRectF(symbolX + 14, capsule.top(), capsule.right() - symbolX - 14, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_look.label);
}

} // namespace obre

#include "moc_SecurityIndicator.cpp"
