/*
 * Builds the inspector's row widgets: the constructors lay out the texts, and a base class paints
 * background, leading bar and bottom rule for the ruled ones. Clicks and hovering on links and
 * expandable headers arrive through event filters installed by the constructors. An expandable row
 * calls the caller's function to make its content on opening and drops that content after folding,
 * so the function can run many times. Actions of links and menus are queued, so none runs inside
 * the event that started it.
 */
#include "kubernetes/ui/inspector/InspRows.h"

#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>


namespace obre {

namespace {

// The line of a row: its items aligned at their tops, the line centred vertically in the row
// (which may be taller than the line), `left` and `right` points in from the row's edges.
QHBoxLayout *centredLine(QWidget *row, int left, int right)
{
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(left, 0, right, 0);
    column->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    column->addStretch(1);
    column->addLayout(line);
    column->addStretch(1);
    return line;
}

// `widget` with `top` points above it, at the top of its room.
QVBoxLayout *belowTop(QWidget *widget, int top)
{
    // The layout is made without a parent; the caller's addLayout takes it over. Rows use it to
    // set a label slightly lower than the value beside it, which goes into the line directly.
    auto *box = new QVBoxLayout;
    box->setContentsMargins(0, top, 0, 0);
    box->setSpacing(0);
    box->addWidget(widget, 0, Qt::AlignTop);
    return box;
}

} // namespace

InspSectionHeader::InspSectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new InspText(title, inspFont(12.5, InspStyle::sectionTitleWeight), InspStyle::primary, this))
{
    m_title->setLetterSpacing(0.8);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(InspStyle::sectionLeadingPadding, InspStyle::sectionTopPadding, 0,
                            InspStyle::sectionBottomPadding);
    row->addWidget(m_title, 1);
}

QString InspSectionHeader::title() const
{
    return m_title->text();
}

void InspSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), InspStyle::sectionBackground);
    // Drawn after the band so that it stays visible on the last row: a header 30 high gets its
    // divider at y = 29.
    painter.fillRect(QRect(0, height() - 1, width(), 1), InspStyle::sectionDivider);
}

InspRuledRow::InspRuledRow(const QColor &rule, QWidget *parent)
    : QWidget(parent)
    , m_rule(rule)
{
}

// The order matters: the background goes down first, the bar covers its leading 2 points, and the
// rule crosses the foot of both. Background and bar start out transparent and then leave no mark,
// so a plain row shows its rule alone.
void InspRuledRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.fillRect(QRect(0, 0, 2, height()), m_bar);
    painter.fillRect(inspBottomRule(painter, *this, m_ruleHeight), m_rule);
}

// Serves two looks: a property, and a map entry (`entry`) with smaller type, a deeper indent and a
// fainter rule. A label colour given in the data wins; otherwise an entry takes the key colour
// even when it is a link, and only a property with `onTap` takes the link colour.
InspRow::InspRow(const InspRowData &row, QWidget *parent)
    : InspRuledRow(row.entry ? withOpacity(InspStyle::rowDivider, 0.7) : InspStyle::rowDivider, parent)
    , m_label(new InspText(row.label, inspFont(row.entry ? 10.5 : InspStyle::labelFontSize),
                           row.labelColor.value_or(row.entry ? InspStyle::keyColor
                                                             : (row.onTap ? InspStyle::linkLabelColor
                                                                          : InspStyle::labelColor)),
                           this))
    , m_value(new InspText(row.value, inspFont(row.entry ? 10.5 : InspStyle::valueFontSize),
                           row.color.value_or(InspStyle::valueColor), this))
    , m_onTap(row.onTap)
{
    setMinimumHeight(row.entry ? 26 : InspStyle::rowMinHeight);
    // A long label or key wraps inside its column, making the row taller.
    m_label->setMaxLines(6);
    m_label->setFixedWidth(InspStyle::labelWidth + (row.entry ? 6 : 0));
    m_value->setMaxLines(row.valueLines);
    // A property keeps both ends of a long value in view; an entry reads from its start.
    m_value->setElideMode(row.entry ? Qt::ElideRight : Qt::ElideMiddle);
    if (row.tooltip && !row.tooltip->isEmpty())
        m_value->setToolTip(*row.tooltip);
    k8sKeepAgeTrue(*m_value, row.relativeSinceMs, true);
    // The filter is installed only when there is something to run, so eventFilter can pass on
    // `m_onTap` without testing it for being empty.
    if (m_onTap) {
        m_value->setCursor(Qt::PointingHandCursor);
        // Announced as a link, as the inspector's other links are.
        m_value->setAccessibleDescription(QStringLiteral("link"));
        m_value->installEventFilter(this);
    }
    for (const auto &[title, run] : row.menu) {
        // The value owns the action and shows it in its own context menu, while the row is the
        // receiver: if the row is destroyed first, a queued entry is dropped rather than run.
        auto *action = new QAction(title, m_value);
        // The entry may replace this panel: run it once the menu has closed.
        connect(action, &QAction::triggered, this,
                [this, run] { QMetaObject::invokeMethod(this, run, Qt::QueuedConnection); });
        m_value->addAction(action);
    }
    if (!row.menu.isEmpty())
        m_value->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Values are drawn in the proportional face whether or not the row is marked monospaced.
    QHBoxLayout *line = centredLine(this, row.entry ? 20 : InspStyle::sectionLeadingPadding, 12);
    line->addLayout(belowTop(m_label, 1));
    line->addWidget(m_value, 1, Qt::AlignTop);
}

// Watches the value text of a link. Enter and Leave change the underline and are passed on, but a
// left release inside the text is consumed. Pressing on the link and letting go outside its
// rectangle runs nothing.
bool InspRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_value && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        // The link is underlined only while the pointer is over it.
        QFont font = m_value->font();
        font.setUnderline(event->type() == QEvent::Enter);
        m_value->setFont(font);
        m_value->update();
    }
    if (watched == m_value && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_value->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        // The link may replace this panel: run it once the click is done.
        QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
        return true;
    }
    return InspRuledRow::eventFilter(watched, event);
}

// Repeats the measures of InspRow's entry look (height 26, key column 6 points wider, indent 20,
// right margin 12), so the two kinds line up when mixed. Change them together.
InspKVRow::InspKVRow(const QString &key, const QString &value, int valueLines, QWidget *parent)
    : InspRuledRow(withOpacity(InspStyle::rowDivider, 0.7), parent)
    , m_key(new InspText(key, inspFont(10.5), InspStyle::keyColor, this))
    , m_value(new InspText(value, inspFont(10.5), InspStyle::valueColor, this))
{
    setMinimumHeight(26);
    m_key->setFixedWidth(InspStyle::labelWidth + 6);
    m_key->setMaxLines(6);
    m_value->setMaxLines(valueLines);
    m_value->setElideMode(Qt::ElideRight);
    QHBoxLayout *line = centredLine(this, 20, 12);
    line->addLayout(belowTop(m_key, 1));
    line->addWidget(m_value, 1, Qt::AlignTop);
}

InspMultiValueRow::InspMultiValueRow(const QString &label, const QList<std::pair<QString, QString>> &values,
                                     QWidget *parent)
    : InspRuledRow(InspStyle::rowDivider, parent)
{
    setMinimumHeight(InspStyle::rowMinHeight);
    QHBoxLayout *row = centredLine(this, InspStyle::sectionLeadingPadding, 0);
    auto *title = new InspText(label, inspFont(InspStyle::labelFontSize), InspStyle::labelColor, this);
    title->setMaxLines(6);
    title->setFixedWidth(InspStyle::labelWidth);
    // The 6 points match the top margin of the entries column, so the label starts level with the
    // first pair.
    row->addLayout(belowTop(title, 6));
    auto *entries = new QVBoxLayout;
    entries->setContentsMargins(0, 6, 12, 6);
    entries->setSpacing(3);
    for (const auto &[key, value] : values) {
        auto *entry = new QHBoxLayout;
        entry->setSpacing(6);
        auto *keyText = new InspText(key, inspFont(InspStyle::valueFontSize - 0.5), InspStyle::labelColor, this);
        // The fixed key width makes the values start at the same place in each pair. An empty list
        // leaves the label alone in the row.
        keyText->setFixedWidth(86);
        entry->addWidget(keyText);
        entry->addWidget(new InspText(value, inspFont(11), InspStyle::valueColor, this), 1);
        entries->addLayout(entry);
    }
    entries->addStretch(1);
    row->addLayout(entries, 1);
}

namespace {

// The chevron, turned down while expanded; the turn eases.
class InspChevron : public QWidget {
public:
    explicit InspChevron(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        // Each step of the easing triggers a repaint; without this the angle would change unseen.
        // The empty qOverload picks the update() that takes no arguments.
        connect(&m_angle, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    }
    void setDown(bool down) { m_angle.setTarget(down ? 90.0 : 0.0); }
    const MotionValue &angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The origin moves to the centre, (7, 7) in the 14-point square, so the symbol turns in
        // place. Drawn from (-5, -5), its 10 points stay centred, and 90 degrees clockwise makes a
        // chevron pointing right point down.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle.number());
        const QPixmap chevron = Symbols::icon(QStringLiteral("chevron.right"), InspStyle::labelColor).pixmap(10, 10);
        painter.drawPixmap(-5, -5, chevron);
    }

private:
    MotionValue m_angle{Motion::easeInOut(0.15)};
};

// The count badge on its capsule.
class InspBadge : public QWidget {
public:
    InspBadge(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        // The font must be set before the metrics are taken, as the size comes from them: a text 7
        // wide and 13 high gives a badge of 17 by 15. The corner radius of half the height rounds
        // the ends fully.
        setFont(inspFont(10, QFont::DemiBold));
        const QFontMetrics metrics(font());
        setFixedSize(metrics.horizontalAdvance(text) + 10, metrics.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, int(255 * 0.07)));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(InspStyle::labelColor);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

// `m_expanded` starts false and the real state is applied by setExpanded as the last step, since
// that call needs the column layout with the header already in it. The caller hears nothing of
// this first state, because `toggled` is emitted for clicks only.
InspExpandableRow::InspExpandableRow(const QString &label, int count, const QString &summary, bool expanded,
                                     std::function<void(QVBoxLayout *)> content, QWidget *parent)
    : QWidget(parent)
    , m_header(new InspRuledRow(InspStyle::rowDivider, this))
    , m_chevron(new InspChevron(m_header))
    , m_fill(std::move(content))
    , m_expanded(false)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setMinimumHeight(30);
    m_header->setCursor(Qt::ArrowCursor);
    // Without this attribute Qt sends no HoverEnter or HoverLeave, and the filter's highlight
    // would never appear.
    m_header->setAttribute(Qt::WA_Hover);
    m_header->installEventFilter(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    auto *title = new InspText(label, inspFont(11.5, QFont::Medium), InspStyle::valueColor, m_header);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Pinned to its full size, so a narrow panel shortens the summary and not the title.
    title->setFixedSize(title->sizeHint());
    row->addWidget(title, 0, Qt::AlignVCenter);
    // A count wins over a summary: 3 shows the badge "3" whatever the summary says. A count of 0
    // shows the summary, and with an empty summary neither appears and `m_badge` stays empty.
    if (count >= 1) {
        m_badge = QString::number(count);
        row->addWidget(new InspBadge(m_badge, m_header), 0, Qt::AlignVCenter);
    } else if (!summary.isEmpty()) {
        m_badge = summary;
        auto *text = new InspText(summary, inspFont(11), InspStyle::labelColor, m_header);
        text->setElideMode(Qt::ElideRight);
        row->addWidget(text, 1, Qt::AlignVCenter);
    }
    row->addStretch(1);
    column->addWidget(m_header);
    setExpanded(expanded);
}

// Moves the chevron and the content together. The static_cast holds because the constructor puts
// nothing but an InspChevron in `m_chevron`, whose type is local to this source.
void InspExpandableRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    static_cast<InspChevron *>(m_chevron)->setDown(expanded);
    // Content that is still folding away is not null yet, so a quick second click reopens it
    // instead of building a second set of rows.
    if (expanded && !m_content) {
        // The content is made only while it shows; opened by the user it comes down and in.
        auto *inner = new QWidget;
        fillBackground(inner, withOpacity(InspStyle::panel, 0.25));
        auto *rows = new QVBoxLayout(inner);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        if (m_fill)
            m_fill(rows);
        // The row is not visible while its constructor runs, so the flag is true for a row that
        // starts out expanded and false when a click opens it on screen.
        m_content = new RevealArea(inner, Motion::easeInOut(0.15), !isVisible(), this);
        m_content->setObjectName(QStringLiteral("content"));
        static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
        // Folded away, it goes.
        connect(m_content, &RevealArea::folded, this, [this] {
            // The area is the sender of this signal, so it must not be deleted on the spot.
            // Clearing the pointer makes the next opening fill a fresh one.
            m_content->deleteLater();
            m_content = nullptr;
        });
    }
    // Closing only starts the folding; the area lives on until it reports being folded. A row
    // closed from the start has none, and nothing happens here.
    if (m_content)
        m_content->setOpen(expanded);
}

QWidget *InspExpandableRow::contentArea() const
{
    return m_content;
}

const MotionValue &InspExpandableRow::chevronTurn() const
{
    return static_cast<const InspChevron *>(m_chevron)->angle();
}

// The pointer goes into the content area and dies with it, so don't keep it past a folding.
const MotionValue *InspExpandableRow::reveal() const
{
    return m_content ? &m_content->shown() : nullptr;
}

bool InspExpandableRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header) {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            m_hovered = event->type() == QEvent::HoverEnter;
            static_cast<InspRuledRow *>(m_header)->setBackground(m_hovered ? QColor(255, 255, 255, int(255 * 0.04))
                                                                           : QColor(Qt::transparent));
            // setBackground only stores the colour, so the repaint has to be requested.
            m_header->update();
            break;
        case QEvent::MouseButtonPress:
            // A plain QWidget ignores a press, which would then travel on to the parent. A left
            // press ends here; other buttons take the usual way.
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && m_header->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                // The state changes first, so that listeners receive the new value and find
                // isExpanded() agreeing with it.
                setExpanded(!m_expanded);
                emit toggled(m_expanded);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace obre

#include "moc_InspRows.cpp"
