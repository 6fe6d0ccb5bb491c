/*
 * Turns the automation enums into colours, symbols and words, and builds the small widgets that
 * the pages are put together from. The look and domain functions are plain lookups without state.
 * The widget functions return new widgets without a parent, so the caller owns them until a layout
 * or parent takes them. Colours reach the style sheets through rgba, and card and plainButton take
 * over the layout or content they are given.
 */
#include "automation/ui/AutomationStyle.h"

#include "platform/ui/Symbols.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace obre::automationui {

using namespace Qt::StringLiterals;

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The colour's own alpha is not read; opacity alone decides how solid the result is. Green (0x34,
// 0xD3, 0x99) at 0.5 gives rgba(52,211,153,0.5).
QString rgba(const QColor &color, double opacity)
{
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

Look riskTierLook(EnvironmentRiskTier tier)
{
    // The last tier breaks out to the final return in place of a default label, so a compiler can
    // warn about a tier without a case. Such a tier would show as DEV.
    switch (tier) {
    case EnvironmentRiskTier::production:
        return {{}, red, u"PROD"_s};
    case EnvironmentRiskTier::staging:
        return {{}, amber, u"STG"_s};
    case EnvironmentRiskTier::development:
        break;
    }
    return {{}, green, u"DEV"_s};
}

Look resultLook(OperationRun::Result result)
{
    switch (result) {
    case OperationRun::Result::succeeded:
        return {u"checkmark.circle.fill"_s, green, u"succeeded"_s};
    case OperationRun::Result::failed:
        return {u"xmark.octagon.fill"_s, red, u"failed"_s};
    case OperationRun::Result::cancelled:
        return {u"minus.circle.fill"_s, secondary, u"stopped"_s};
    case OperationRun::Result::partial:
        return {u"exclamationmark.triangle.fill"_s, amber, u"completed with findings"_s};
    case OperationRun::Result::notChecked:
        break;
    }
    return {u"minus.circle"_s, secondary, u"not checked"_s};
}

Look severityLook(OperationFinding::Severity severity)
{
    // A severity without a case here would be shown as healthy, so a new one needs its own.
    switch (severity) {
    case OperationFinding::Severity::critical:
        return {u"xmark.octagon.fill"_s, red, u"critical"_s};
    case OperationFinding::Severity::warning:
        return {u"exclamationmark.triangle.fill"_s, amber, u"warning"_s};
    case OperationFinding::Severity::healthy:
        break;
    }
    return {u"checkmark.circle.fill"_s, green, u"healthy"_s};
}

QColor domainColour(OperationDomain domain)
{
    switch (domain) {
    case OperationDomain::infrastructure:
        return QColor(0xA7, 0x8B, 0xFA);
    case OperationDomain::kubernetes:
        return QColor(0x38, 0xBD, 0xF8);
    case OperationDomain::operationsIncident:
        return amber;
    case OperationDomain::routine:
        break;
    }
    return green;
}

QString domainLabel(OperationDomain domain)
{
    switch (domain) {
    case OperationDomain::infrastructure:
        return u"Infrastructure"_s;
    case OperationDomain::kubernetes:
        return u"Kubernetes"_s;
    case OperationDomain::operationsIncident:
        return u"Operations & Incident"_s;
    case OperationDomain::routine:
        break;
    }
    return u"Routine Tasks"_s;
}

QLabel *text(const QString &content, const QColor &colour, int pointSize, int weight, bool wrap)
{
    auto *label = new QLabel(content);
    // Keeps markup characters in names and messages from being read as rich text, which a label
    // otherwise detects by itself.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    font.setPixelSize(pointSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    // Bare declarations ended by a semicolon: findingRow and nextActionsSection append further
    // ones to this string, so it can't be wrapped in a selector.
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(rgba(colour)));
    return label;
}

QLabel *symbol(const QString &name, const QColor &colour, int size, int box)
{
    auto *label = new QLabel;
    label->setPixmap(Symbols::icon(name, colour).pixmap(size, size));
    label->setFixedSize(std::max(box, size), std::max(box, size) + 2);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

QLabel *dot(const QColor &colour, int size)
{
    // Drawn at twice the size with pixel ratio 2 for a smooth edge on dense screens: size 7 has 14
    // by 14 pixels, still painted in units of 7.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    auto *label = new QLabel;
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

QLabel *sectionLabel(const QString &title, int pointSize, double letterSpacing)
{
    QLabel *label = text(title, secondary, pointSize, 600);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

// Width 0.5 at opacity 0.4 becomes one pixel at 0.2; width 2 at 0.4 stays two pixels at 0.4.
QString edgeStyle(const QColor &edge, double opacity, double width)
{
    // A line thinner than a pixel is drawn one pixel wide, as faint as the thinner line would be.
    return u"%1px solid %2"_s.arg(std::max(1.0, width)).arg(rgba(edge, opacity * std::min(1.0, width)));
}

QWidget *card(QBoxLayout *layout, const QColor &fill, double fillOpacity, int radius, const QColor &edge,
              double edgeOpacity, double edgeWidth)
{
    auto *widget = new QWidget;
    widget->setObjectName(u"card"_s);
    widget->setAttribute(Qt::WA_StyledBackground);
    QString style = u"#card { background: %1; border-radius: %2px;"_s.arg(rgba(fill, fillOpacity)).arg(radius);
    if (edge.isValid() && edgeWidth > 0)
        style += u" border: %1;"_s.arg(edgeStyle(edge, edgeOpacity, edgeWidth));
    widget->setStyleSheet(style + u" }"_s);
    widget->setLayout(layout);
    // Styled containers in a scrolling column are otherwise pressed below their content.
    widget->setMinimumHeight(widget->sizeHint().height());
    return widget;
}

QPushButton *plainButton(QWidget *content)
{
    auto *button = new QPushButton;
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QPushButton { border: none; background: transparent; padding: 0; text-align: left; }"_s);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The content must let the mouse through, or clicks on it would not reach the button.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button takes its size from its own text and icon, not from a layout inside it, so the
    // content's height is reserved by hand.
    button->setMinimumHeight(content->sizeHint().height());
    return button;
}

void clearLayout(QBoxLayout *layout)
{
    // takeAt only detaches an item, so its widget has to be deleted separately. For a nested
    // layout the item is the layout itself: it is emptied first and then deleted below. A spacer
    // needs only that last delete.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (auto *inner = qobject_cast<QBoxLayout *>(item->layout()))
            clearLayout(inner);
        delete item;
    }
}

} // namespace obre::automationui
