#include "monitoring/ui/drilldown/DrilldownKit.h"

#include "platform/ui/FittedLabel.h"
#include "platform/ui/HoverHighlight.h"
#include "platform/ui/Symbols.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

namespace {

QHBoxLayout *hbox(QWidget *owner, int spacing, QMargins margins = {})
{
    auto *layout = new QHBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout *vbox(QWidget *owner, int spacing, QMargins margins = {})
{
    auto *layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QLabel *symbolLabel(const QString &name, double points, const QColor &tint)
{
    auto *label = new QLabel;
    const int side = qRound(points * 1.4);
    label->setPixmap(Symbols::icon(name, tint).pixmap(side, side));
    label->setFixedSize(side, side);
    label->setObjectName(QStringLiteral("ddSymbol"));
    label->setProperty("symbol", name);
    return label;
}

// A widget filled and bordered inside a rounded rectangle.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(const QColor &fill, const QColor &border, double radius, double lineWidth)
        : m_fill(fill)
        , m_border(border)
        , m_radius(radius)
        , m_lineWidth(lineWidth)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(shape, m_fill);
        const double half = m_lineWidth / 2;
        painter.setPen(QPen(m_border, m_lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
    }

private:
    QColor m_fill;
    QColor m_border;
    double m_radius;
    double m_lineWidth;
};

// A thin horizontal line.
class Hairline : public QWidget {
public:
    explicit Hairline(const QColor &color)
        : m_color(color)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

} // namespace

QString ddProcessColor(double fraction, const QString &tint)
{
    if (fraction > 0.7)
        return DDColors::red;
    if (fraction > 0.4)
        return DDColors::amber;
    return tint;
}

QColor ddColor(const QString &hex, double opacity)
{
    QColor color(hex);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLabel *ddLabel(const QString &text, double points, QFont::Weight weight, const QColor &color, QWidget *parent,
                double letterSpacing)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(monitoringFont(points, weight, letterSpacing));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    return label;
}

QLabel *ddElidedLabel(const QString &text, double points, QFont::Weight weight, const QColor &color,
                      Qt::TextElideMode mode)
{
    auto *label = new DDElidedLabel(text, nullptr, mode);
    label->setFont(monitoringFont(points, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *ddSelectableLabel(const QString &text, double points, const QColor &color, QWidget *parent)
{
    QLabel *label = ddLabel(text, points, QFont::Normal, color, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setContextMenuPolicy(Qt::DefaultContextMenu);
    return label;
}

DDBar::DDBar(double fraction, bool clamp, const QColor &fill, const QColor &track, int height, double radius,
             QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_clamp(clamp)
    , m_fill(fill)
    , m_track(track)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("ddBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DDBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF area(rect());
    painter.setBrush(m_track);
    painter.drawRoundedRect(area, m_radius, m_radius);
    const double share = m_clamp ? std::min(m_fraction, 1.0) : m_fraction;
    const double width = std::max(0.0, share) * area.width();
    if (width <= 0)
        return;
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(area.left(), area.top(), width, area.height()), m_radius, m_radius);
}

DDElidedLabel::DDElidedLabel(const QString &text, QWidget *parent, Qt::TextElideMode mode)
    : QLabel(parent)
    , m_full(text)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setToolTip(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    relayout();
}

void DDElidedLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    setToolTip(text);
    relayout();
    updateGeometry();
}

QSize DDElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up: a width rounded down makes the whole text read as too wide.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1;
    return {text + m.left() + m.right() + 2 * margin(),
            QLabel::sizeHint().height()};
}

QSize DDElidedLabel::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3),
            QLabel::minimumSizeHint().height()};
}

void DDElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void DDElidedLabel::relayout()
{
    const int width = std::max(1, contentsRect().width());
    setText(fontMetrics().elidedText(m_full, m_mode, width));
}

namespace {

// A card's text in the pages' face, shrinking to fit its tile before it is cut.
FittedLabel *summaryCardText(const QString &text, double points, QFont::Weight weight, int maxLines, double minScale)
{
    auto *label = new FittedLabel(text, maxLines);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->shrinkFrom(monitoringFont(points, weight), minScale);
    return label;
}

} // namespace

QWidget *makeSummaryCard(const DDSummaryCard &card)
{
    auto *panel = new RoundedPanel(ddColor(DDColors::card, 0.6), ddColor(DDColors::track, 0.4), 8, 0.8);
    panel->setObjectName(QStringLiteral("ddSummaryCard"));
    panel->setProperty("tint", card.tint);
    panel->setProperty("na", card.na);
    panel->setProperty("fraction", card.fraction ? QVariant(*card.fraction) : QVariant());
    QVBoxLayout *column = vbox(panel, 4, {10, 10, 10, 10});
    auto *header = new QWidget;
    QHBoxLayout *headerRow = hbox(header, 3);
    headerRow->addWidget(symbolLabel(card.icon, 8, ddColor(card.tint, 0.8)));
    QLabel *title = ddLabel(card.title.toUpper(), 8, QFont::Bold, ddColor(DDColors::secondary), nullptr, 0.3);
    title->setObjectName(QStringLiteral("ddCardTitle"));
    headerRow->addWidget(title);
    headerRow->addStretch();
    column->addWidget(header);
    FittedLabel *value = summaryCardText(card.value, 14, QFont::DemiBold, 2, 0.72);
    QPalette valuePalette = value->palette();
    valuePalette.setColor(QPalette::WindowText, ddColor(card.na ? DDColors::tertiary : DDColors::primary));
    value->setPalette(valuePalette);
    value->setObjectName(QStringLiteral("ddCardValue"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(value);
    if (card.fraction)
        column->addWidget(new DDBar(*card.fraction, false, ddColor(card.tint, 0.8), ddColor(DDColors::track, 0.5), 3, 1.5));
    if (card.sub) {
        FittedLabel *sub = summaryCardText(*card.sub, 9, QFont::Normal, 1, 0.8);
        QPalette subPalette = sub->palette();
        subPalette.setColor(QPalette::WindowText, ddColor(DDColors::secondary));
        sub->setPalette(subPalette);
        sub->setToolTip(*card.sub);
        sub->setObjectName(QStringLiteral("ddCardSub"));
        column->addWidget(sub);
    }
    column->addStretch();
    return panel;
}

QWidget *makeSectionHeader(const DDSectionHeader &header)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddSectionHeader"));
    QVBoxLayout *column = vbox(box, 1, {12, 12, 12, 4});
    QLabel *title = ddLabel(header.title.toUpper(), 9, QFont::Bold, ddColor(DDColors::tertiary), nullptr, 0.6);
    title->setObjectName(QStringLiteral("ddHeaderTitle"));
    column->addWidget(title);
    if (header.source) {
        QLabel *source = ddSelectableLabel(*header.source, 9, ddColor(DDColors::tertiary, 0.65));
        source->setObjectName(QStringLiteral("ddHeaderSource"));
        column->addWidget(source);
    }
    return box;
}

QWidget *makeKVRow(const DDKVRow &row, const QString &toolTip)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddKVRow"));
    box->setToolTip(toolTip);
    QHBoxLayout *line = hbox(box, 4, {12, 2, 12, 2});
    QLabel *label = ddLabel(row.label, 10, QFont::Medium, ddColor(DDColors::tertiary));
    label->setFixedWidth(qRound(row.W));
    label->setObjectName(QStringLiteral("ddKVLabel"));
    line->addWidget(label, 0, Qt::AlignTop);
    QLabel *value = ddSelectableLabel(row.value, 11, ddColor(DDColors::primary, 0.85));
    value->setWordWrap(true);
    value->setObjectName(QStringLiteral("ddKVValue"));
    line->addWidget(value, 1, Qt::AlignTop);
    return box;
}

QWidget *makeBarRow(const DDBarRow &row)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddBarRow"));
    box->setProperty("tint", row.tint);
    box->setProperty("fraction", row.fraction);
    QVBoxLayout *column = vbox(box, 3, {12, 3, 12, 3});
    auto *top = new QWidget;
    QHBoxLayout *line = hbox(top, 4);
    QLabel *label = ddLabel(row.label, 10, QFont::Medium, ddColor(DDColors::tertiary));
    label->setObjectName(QStringLiteral("ddBarLabel"));
    line->addWidget(label);
    line->addStretch();
    QLabel *value = ddLabel(row.value, 10, QFont::Medium, ddColor(DDColors::primary, 0.85));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setObjectName(QStringLiteral("ddBarValue"));
    line->addWidget(value);
    column->addWidget(top);
    column->addWidget(new DDBar(row.fraction, true, ddColor(row.tint, 0.8), ddColor(DDColors::track, 0.5), 4, 2));
    return box;
}

QWidget *makeProcessRow(const DDProcessRow &row)
{
    const QString colour = ddProcessColor(row.fraction, row.tint);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddProcessRow"));
    box->setProperty("color", colour);
    QVBoxLayout *column = vbox(box, 3, {12, 5, 12, 5});

    auto *first = new QWidget;
    QHBoxLayout *line1 = hbox(first, 4);
    QLabel *command = ddElidedLabel(row.proc.command, 11, QFont::Medium, ddColor(DDColors::primary, 0.9));
    command->setObjectName(QStringLiteral("ddProcessCommand"));
    line1->addWidget(command, 1);
    if (!row.metricStr.isEmpty()) {
        QLabel *metric = ddLabel(row.metricStr, 10, QFont::DemiBold, ddColor(colour));
        metric->setObjectName(QStringLiteral("ddProcessMetric"));
        line1->addWidget(metric);
    }
    column->addWidget(first);

    auto *second = new QWidget;
    QHBoxLayout *line2 = hbox(second, 4);
    const auto add = [&](const QString &text, const QString &hex) {
        QLabel *label = ddLabel(text, 9, QFont::Normal, ddColor(hex));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line2->addWidget(label);
    };
    add(QStringLiteral("PID ") + row.proc.pid, DDColors::tertiary);
    add(QStringLiteral("·"), DDColors::track);
    add(row.proc.user, DDColors::tertiary);
    if (const std::optional<QString> rss = row.proc.rssText()) {
        add(QStringLiteral("·"), DDColors::track);
        add(*rss, DDColors::tertiary);
    }
    line2->addStretch();
    column->addWidget(second);
    column->addWidget(new DDBar(row.fraction, true, ddColor(colour, 0.7), ddColor(DDColors::track, 0.4), 3, 2));
    return box;
}

QWidget *makeUnavailable(const DDUnavailable &notice)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddUnavailable"));
    QVBoxLayout *column = vbox(box, 3, {12, 8, 12, 8});
    auto *top = new QWidget;
    QHBoxLayout *line = hbox(top, 5);
    line->addWidget(symbolLabel(QStringLiteral("info.circle"), 10, ddColor(DDColors::tertiary)));
    QLabel *message = ddSelectableLabel(notice.message, 11, ddColor(DDColors::secondary));
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("ddUnavailableMessage"));
    line->addWidget(message, 1);
    column->addWidget(top);
    if (notice.reason) {
        QLabel *reason = ddSelectableLabel(*notice.reason, 10, ddColor(DDColors::tertiary));
        reason->setWordWrap(true);
        reason->setContentsMargins(15, 0, 0, 0);
        reason->setObjectName(QStringLiteral("ddUnavailableReason"));
        column->addWidget(reason);
    }
    if (notice.source) {
        QLabel *source = ddSelectableLabel(QStringLiteral("Source: ") + *notice.source, 9, ddColor(DDColors::tertiary, 0.6));
        source->setContentsMargins(15, 0, 0, 0);
        source->setObjectName(QStringLiteral("ddUnavailableSource"));
        column->addWidget(source);
    }
    return box;
}

QWidget *makeBadge(const DDBadge &badge)
{
    auto *panel = new RoundedPanel(ddColor(badge.color, 0.12), ddColor(badge.color, 0.25), 3, 0.7);
    panel->setObjectName(QStringLiteral("ddBadge"));
    panel->setProperty("color", badge.color);
    QHBoxLayout *line = hbox(panel, 0, {5, 2, 5, 2});
    line->addWidget(ddLabel(badge.text, 9, QFont::DemiBold, ddColor(badge.color)));
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return panel;
}

QWidget *makeDivider(double opacity, int above, int below)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddDivider"));
    QHBoxLayout *line = hbox(box, 0, {12, above, 12, below});
    line->addWidget(new Hairline(ddColor(DDColors::secondary, opacity)));
    return box;
}

DDDisclosure::DDDisclosure(QWidget *label, bool expanded, std::function<void(bool)> onToggle, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QToolButton)
    , m_content(new QWidget)
    , m_onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("ddDisclosure"));
    QVBoxLayout *column = vbox(this, 0);
    auto *head = new QWidget;
    QHBoxLayout *line = hbox(head, 2);
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setFixedSize(16, 16);
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; color: #6E6E6E; }"));
    m_toggle->setAccessibleName(QStringLiteral("Show or hide"));
    HoverHighlight::apply(m_toggle, 4, 0.08);
    line->addWidget(m_toggle);
    line->addWidget(label, 1);
    column->addWidget(head);
    m_contentLayout = vbox(m_content, 0);
    column->addWidget(m_content);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) {
        m_toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(on);
        if (m_onToggle)
            m_onToggle(on);
    });
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_toggle->setChecked(expanded);
    m_content->setVisible(expanded);
}

bool DDDisclosure::isExpanded() const
{
    return m_toggle->isChecked();
}

void DDDisclosure::setExpanded(bool expanded)
{
    m_toggle->setChecked(expanded);
}

QWidget *makeRaw(const DDRaw &block, bool expanded, std::function<void(bool)> onToggle)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ddRaw"));
    QVBoxLayout *outer = vbox(box, 0, {12, 8, 12, 8});
    QLabel *title = ddLabel(QStringLiteral("Raw Output"), 11, QFont::Normal, ddColor(DDColors::tertiary));
    auto *disclosure = new DDDisclosure(title, expanded, std::move(onToggle));
    QVBoxLayout *content = disclosure->contentLayout();
    content->setContentsMargins(0, 6, 0, 6);
    content->setSpacing(10);
    for (const auto &[name, text] : block.pairs) {
        if (text.isEmpty())
            continue;
        auto *entry = new QWidget;
        entry->setObjectName(QStringLiteral("ddRawEntry"));
        QVBoxLayout *column = vbox(entry, 2);
        QLabel *heading = ddLabel(name.toUpper(), 8, QFont::Bold, ddColor(DDColors::tertiary), nullptr, 0.4);
        heading->setObjectName(QStringLiteral("ddRawName"));
        column->addWidget(heading);
        QLabel *raw = ddSelectableLabel(text, 9, ddColor(DDColors::primary, 0.55));
        raw->setObjectName(QStringLiteral("ddRawText"));
        auto *scroller = new QScrollArea;
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->horizontalScrollBar()->setFixedHeight(0);
        scroller->setWidget(raw);
        scroller->setWidgetResizable(false);
        scroller->viewport()->setAutoFillBackground(false);
        raw->setAutoFillBackground(false);
        raw->adjustSize();
        scroller->setFixedHeight(raw->sizeHint().height() + 2);
        column->addWidget(scroller);
        content->addWidget(entry);
    }
    outer->addWidget(disclosure);
    return box;
}

} // namespace obre
