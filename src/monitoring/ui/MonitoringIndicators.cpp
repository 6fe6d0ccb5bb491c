/*
 * Turns health states, snapshots, reasons and actions into small widgets. Wording, colours and
 * symbols come from shared functions such as healthColor and freshnessLine, and the code here
 * arranges and paints the result. The dot and the freshness label can be given new values in
 * place, while the badge, the reason list and the action bar are filled in their constructors. The
 * freshness label also depends on the clock, so it redraws itself on a timer while it is shown.
 */
#include "monitoring/ui/MonitoringIndicators.h"

#include "core/OBRETime.h"
#include "monitoring/MonitoringTimeText.h"

#include "monitoring/MonitoringWidgetRules.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

namespace {

QLabel *symbolLabel(const QString &symbol, const QString &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(symbol, QColor(color)).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}


} // namespace

// sizeHint works from m_size, which the initialiser list has set by the time the body fixes the
// widget's size. setState then runs for the sake of the tooltip.
MonitoringHealthDot::MonitoringHealthDot(MonitoringHealthState state, bool isStale, double size, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_isStale(isStale)
    , m_size(size)
{
    setFixedSize(sizeHint());
    setState(state, isStale);
}

void MonitoringHealthDot::setState(MonitoringHealthState state, bool isStale)
{
    m_state = state;
    m_isStale = isStale;
    setToolTip(healthDotToolTip(state, isStale));
    update();
}

QSize MonitoringHealthDot::sizeHint() const
{
    // Rounded up so a fractional size is not clipped: 7.5 gives a widget 8 wide with a circle of
    // 7.5 in it.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void MonitoringHealthDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_state, m_isStale);
}

// Works from its arguments alone, so the same dot can be drawn with another widget's painter. The
// save and restore pair gives that painter back with its own pen, brush and render hints.
void MonitoringHealthDot::paint(QPainter &painter, const QRectF &circle, MonitoringHealthState state, bool isStale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color(healthColor(state));
    if (isStale) {
        // A pen is centred on its outline, so half of the 1.5, that is 0.75, falls outside. For a
        // circle of 8 the inset outline is 6.5 across and its outer edge comes back to 8, the size
        // of the filled dot.
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75)); // the ring stays inside the bounds
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(circle);
    }
    painter.restore();
}

MonitoringHealthBadge::MonitoringHealthBadge(MonitoringHealthState state, bool isStale, QWidget *parent)
    : MonitoringPanel(parent)
{
    const QString color = healthColor(state);
    setRadius(5);
    setBorder(withOpacity(color, 0.45));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 4, 9, 4);
    row->setSpacing(5);
    row->addWidget(symbolLabel(healthSymbolName(state), color, 12, this));
    for (const QString &text : healthBadgeTexts(state, isStale))
        row->addWidget(monitoringLabel(text, 11, QFont::DemiBold, color, this, 0.5));
    // The badge keeps the size of its content instead of being stretched by the layout it sits in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The timer is set up here but not started, which is left to showEvent. The redraw at the end
// fills the label at once, so text() is meaningful before the widget is ever shown.
MonitoringFreshnessLabel::MonitoringFreshnessLabel(HostHealthSnapshot snapshot, bool isUpdating, double size,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_snapshot(std::move(snapshot))
    , m_isUpdating(isUpdating)
    , m_size(size)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_timer(new QTimer(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_spinner = new ProgressArc(10, 7, QColor(MonitoringColors::secondaryText), 80, this);
    m_symbol = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setFont(monitoringFont(size));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_spinner);
    row->addWidget(m_symbol);
    row->addWidget(m_text);
    row->addStretch();
    m_timer->setInterval(redrawMs);
    connect(m_timer, &QTimer::timeout, this, &MonitoringFreshnessLabel::redraw);
    redraw();
}

void MonitoringFreshnessLabel::setSnapshot(HostHealthSnapshot snapshot, bool isUpdating)
{
    m_snapshot = std::move(snapshot);
    m_isUpdating = isUpdating;
    redraw();
}

// Replaces the source of the current time. The function must not be empty: redraw calls it
// straight away, and calling an empty std::function throws.
void MonitoringFreshnessLabel::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    redraw();
}

QString MonitoringFreshnessLabel::text() const
{
    return m_text->text();
}

// The timer stands still while the label is hidden, so the age is worked out afresh on showing
// instead of staying old until the first tick.
void MonitoringFreshnessLabel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    redraw();
    m_timer->start();
}

void MonitoringFreshnessLabel::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

// Works out the whole line again from the snapshot, the updating flag and the clock, so each
// setter only stores its values and calls this. A line without a symbol hides the symbol label and
// leaves its last pixmap in place.
void MonitoringFreshnessLabel::redraw()
{
    const FreshnessLine line = freshnessLine(m_snapshot, m_isUpdating, m_now());
    m_spinner->setVisible(line.kind == FreshnessLine::Kind::updating);
    layout()->setSpacing(line.kind == FreshnessLine::Kind::updating ? 5 : 4);
    m_symbol->setVisible(!line.symbolName.isEmpty());
    if (!line.symbolName.isEmpty()) {
        // Comes to two pixels more than the text size: 11 gives a symbol of 13.
        const int side = int(std::round(m_size - 1 + 3));
        m_symbol->setPixmap(Symbols::icon(line.symbolName, QColor(line.color)).pixmap(side, side));
    }
    m_text->setText(line.text);
    // QLabel draws its text in the WindowText role, so changing the palette recolours it without a
    // style sheet.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor(line.color));
    m_text->setPalette(palette);
    // collectedAt is dereferenced for an age line only, so freshnessLine must report that kind
    // only for a snapshot that has a collection time. Other kinds clear the tooltip left by an
    // earlier age.
    setToolTip(line.kind == FreshnessLine::Kind::age
                   ? OBRETime::timeOfDayText(*m_snapshot.collectedAt)
                   : QString());
}

MonitoringReasonList::MonitoringReasonList(const QList<MonitoringHealthReason> &reasons, QWidget *parent)
    : MonitoringPanel(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (reasons.isEmpty()) {
        hide(); // nothing at all, not even the frame
        return;
    }
    // Dividers go between rows, so three reasons get two. The last row is recognised by its id,
    // not its position, so the ids should be distinct: an earlier row with the same id would go
    // without a divider too.
    const QString lastId = reasons.last().id();
    for (const MonitoringHealthReason &reason : reasons) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->setSpacing(8);
        auto *symbol = symbolLabel(healthSymbolName(reason.state), healthColor(reason.state), 13, row);
        symbol->setObjectName(QStringLiteral("reasonSymbol"));
        auto *symbolColumn = new QWidget(row);
        // A column of fixed width starts all headlines at the same x, and the top margin of 1
        // below lowers the symbol slightly beside the headline. The stretch keeps it at the top
        // when the detail wraps over several lines.
        symbolColumn->setFixedWidth(14);
        auto *symbolBox = new QVBoxLayout(symbolColumn);
        symbolBox->setContentsMargins(0, 1, 0, 0);
        symbolBox->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
        symbolBox->addStretch();
        line->addWidget(symbolColumn, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *headline = monitoringLabel(reason.headline, 12, QFont::Medium, MonitoringColors::primaryText, row);
        headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(headline);
        if (reason.detail) {
            auto *detail = monitoringLabel(*reason.detail, 11, QFont::Normal, MonitoringColors::secondaryText, row);
            detail->setWordWrap(true);
            detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts->addWidget(detail);
        }
        line->addLayout(texts, 1);
        column->addWidget(row);
        if (reason.id() != lastId) {
            auto *divider = new QWidget(this);
            divider->setFixedHeight(1);
            fillBackground(divider, QColor(MonitoringColors::hairline));
            column->addWidget(divider);
        }
    }
}

MonitoringActionBar::MonitoringActionBar(const QList<MonitoringAction> &actions, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (actions.isEmpty()) {
        hide();
        return;
    }
    for (const MonitoringAction &action : actions) {
        // Prominence changes only the colour of icon and label; background, border and size are
        // the same for every action.
        const QString color = action.isProminent ? MonitoringColors::primaryText : MonitoringColors::secondaryText;
        auto *button = new SymbolTextButton(action.label, 5, this);
        button->setIcon(Symbols::icon(action.icon, QColor(color)));
        button->setLabelColor(QColor(color));
        button->setObjectName(action.id);
        button->setFont(monitoringFont(12, QFont::Medium));
        button->setIconSize(QSize(12, 12));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: #191A1B; border: 1px solid #34373F;"
                                             " border-radius: 6px; padding: 6px 11px; }"
                                             "QPushButton:pressed { background: #24262A; }")
                                  .arg(color));
        // The handler keeps its own copy of the function, so the list of actions need not outlive
        // the constructor. An action without a function still gets a button, and clicking it does
        // nothing.
        connect(button, &QPushButton::clicked, this, [run = action.run] {
            if (run)
                run();
        });
        row->addWidget(button);
    }
    row->addStretch();
}

} // namespace obre

#include "moc_MonitoringIndicators.cpp"
