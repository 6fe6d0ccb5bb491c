/*
 * Turns inspector data into sections: foldable maps and conditions, the event list and the band of
 * figures. The `make…` functions return null when there is nothing to show, so callers must check
 * before adding the result to a layout. Foldable sections copy their data into the function that
 * fills them, because it runs on each opening, possibly long after the caller's data has gone.
 * Ages are worked out against a `now` passed in by the caller, not read from the clock here.
 */
#include "kubernetes/ui/inspector/InspSections.h"

#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "platform/ui/FilledBackground.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

namespace {

// A row's dot, `top` points below the row's top edge.
QVBoxLayout *dotColumn(QWidget *dot, int top)
{
    // The stretch below takes up the spare height, so the dot stays at the top however many lines
    // the texts beside it need.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, top, 0, 0);
    column->addWidget(dot);
    column->addStretch(1);
    return column;
}

// The hairline between two figure tiles: half a point on a screen that has the pixels for it.
class TileDivider : public QWidget {
public:
    explicit TileDivider(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("tileDivider"));
        // The widget is a full point wide although the rule asks for half of one, which leaves the
        // rule room to be drawn. The height of 28 is fixed and does not follow the tiles.
        setFixedSize(1, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(inspLeadingRule(painter, *this, 0.5), withOpacity(InspStyle::border, 0.4));
    }
};

} // namespace

// Works on the visible entries only: a section whose entries are all filtered out gives null, and
// the badge counts what is really listed. Labels get one line per value, the other kinds two.
InspExpandableRow *makeMapSection(const InspMapSection &section, bool expanded, QWidget *parent)
{
    const QList<std::pair<QString, QString>> entries = visibleEntries(section);
    if (entries.isEmpty())
        return nullptr;
    const int lines = section.kind == InspMapSection::Kind::labels ? 1 : 2;
    auto *row = new InspExpandableRow(
        mapSectionTitle(section.kind), int(entries.size()), QString(), expanded,
        [entries, lines](QVBoxLayout *rows) {
            // The rows are made without a parent; adding them to the layout hands them to the
            // content widget, and they are destroyed with it on folding.
            for (const auto &[key, value] : entries)
                rows->addWidget(new InspKVRow(key, value, lines));
        },
        parent);
    row->setObjectName(mapSectionTitle(section.kind));
    return row;
}

// Built like the map section, but without a filter: each condition is listed and counted, in the
// order given.
InspExpandableRow *makeConditionsSection(const InspConditionsSection &section, bool expanded, QWidget *parent)
{
    if (section.conditions.isEmpty())
        return nullptr;
    const QList<InspCondition> conditions = section.conditions;
    auto *row = new InspExpandableRow(
        QStringLiteral("Conditions"), int(conditions.size()), QString(), expanded,
        [conditions](QVBoxLayout *rows) {
            for (const InspCondition &condition : conditions)
                rows->addWidget(new InspConditionDetailRow(condition));
        },
        parent);
    row->setObjectName(QStringLiteral("Conditions"));
    return row;
}

// The status picks one colour, shared by the dot and the type, while the status word itself stays
// in the label colour. Reason and message are optional, and an absent or empty one adds no widget,
// so no blank line or extra spacing is left behind.
InspConditionDetailRow::InspConditionDetailRow(const InspCondition &condition, QWidget *parent)
    : InspRuledRow(withOpacity(InspStyle::rowDivider, 0.7), parent)
{
    const QColor color = conditionColor(condition.status);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(30, 0, 12, 0);
    row->setSpacing(8);
    // The dot stands level with the top of the texts.
    row->addLayout(dotColumn(new InspDot(color, 5, this), 6));
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 6, 0, 6);
    texts->setSpacing(2);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *type = new InspText(condition.type, inspFont(11, QFont::DemiBold), color, this);
    type->setObjectName(QStringLiteral("type"));
    title->addWidget(type);
    title->addWidget(new InspText(condition.status, inspFont(10, QFont::Medium), InspStyle::labelColor, this));
    title->addStretch(1);
    texts->addLayout(title);
    if (condition.reason && !condition.reason->isEmpty())
        texts->addWidget(new InspText(*condition.reason, inspFont(10, QFont::Medium), InspStyle::labelColor, this));
    if (condition.message && !condition.message->isEmpty()) {
        auto *message = new InspText(*condition.message, inspFont(10), InspStyle::valueColor, this);
        message->setMaxLines(3);
        message->setElideMode(Qt::ElideRight);
        texts->addWidget(message);
    }
    row->addLayout(texts, 1);
}

// The warning test is made once and kept in `m_warning`, which then decides tint, bar, dot, reason
// and message colour. Left margin and label width equal those of a property row, so a change there
// has to be made here too.
InspEventRow::InspEventRow(const kube::KubeEvent &event, const QDateTime &now, QWidget *parent)
    : InspRuledRow(InspStyle::subtleDivider, parent)
    , m_warning(isWarning(event))
{
    if (m_warning) {
        setBackground(withOpacity(InspStyle::error, 0.04));
        setLeadingBar(withOpacity(InspStyle::error, 0.4));
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(InspStyle::sectionLeadingPadding, 0, 12, 0);
    row->setSpacing(0);
    // The dot leads the label column, so the texts line up with the values above.
    auto *dotHolder = new QWidget(this);
    dotHolder->setFixedWidth(InspStyle::labelWidth);
    auto *dotRow = new QHBoxLayout(dotHolder);
    dotRow->setContentsMargins(0, 0, 0, 0);
    auto *dot = new InspDot(m_warning ? InspStyle::error : InspStyle::tertiary, 5, dotHolder);
    dot->setObjectName(QStringLiteral("dot"));
    dotRow->addWidget(dot);
    dotRow->addStretch(1);
    row->addLayout(dotColumn(dotHolder, 4));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 7, 0, 7);
    texts->setSpacing(2);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    // An event without a reason still gets this label, with empty text, so the object named
    // "reason" can be relied on. "count" and "message" exist only when there is something to show.
    auto *reason =
        new InspText(event.reason.value_or(QString()), inspFont(10.5, m_warning ? QFont::DemiBold : QFont::Medium),
                     m_warning ? InspStyle::error : InspStyle::secondary, this);
    reason->setObjectName(QStringLiteral("reason"));
    header->addWidget(reason);
    header->addStretch(1);
    // No count, no label. With one, the `amber` flag only switches the colour from tertiary to
    // warning; the text is shown as eventCount wrote it.
    if (const auto count = eventCount(event)) {
        auto *text = new InspText(count->text, inspFont(9, QFont::DemiBold),
                                  count->amber ? InspStyle::warning : InspStyle::tertiary, this);
        text->setObjectName(QStringLiteral("count"));
        header->addWidget(text);
    }
    auto *age = new InspText(eventAge(event, now), inspFont(9), InspStyle::tertiary, this);
    age->setObjectName(QStringLiteral("age"));
    k8sKeepAgeTrue(*age, eventAgeSinceMs(event));
    header->addWidget(age);
    texts->addLayout(header);
    if (event.message && !event.message->isEmpty()) {
        auto *message =
            new InspText(*event.message, inspFont(10), m_warning ? InspStyle::secondary : InspStyle::tertiary, this);
        message->setObjectName(QStringLiteral("message"));
        message->setMaxLines(3);
        message->setElideMode(Qt::ElideRight);
        texts->addWidget(message);
    }
    row->addLayout(texts, 1);
}

// Three outcomes: with events, the header and a row for each in the order given; with none but
// `showEmptyState`, the header and a short notice; with neither, null. All rows get the same
// `now`, so their first ages are measured from one moment.
QWidget *makeEventsSection(const QList<kube::KubeEvent> &events, bool showEmptyState, const QDateTime &now,
                           QWidget *parent)
{
    if (events.isEmpty() && !showEmptyState)
        return nullptr;
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("events"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new InspSectionHeader(QStringLiteral("EVENTS"), section));
    for (const kube::KubeEvent &event : events)
        column->addWidget(new InspEventRow(event, now, section));
    if (events.isEmpty()) {
        auto *empty = new InspText(QStringLiteral("No events found"), inspFont(InspStyle::labelFontSize),
                                   InspStyle::labelColor, section);
        empty->setContentsMargins(0, 0, 0, 0);
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(14, 10, 0, 10);
        holder->addWidget(empty, 1);
        column->addLayout(holder);
    }
    return section;
}

InspFigureBand::InspFigureBand(const QList<InspFigure> &figures, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("figures"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(0);
    bool first = true;
    // A divider goes in before each tile except the first, so three figures get two dividers and a
    // single figure none. The tiles share the width through equal stretches, which the dividers
    // don't have. Each tile is named after its label, so labels should differ if tiles are looked
    // up by name.
    for (const InspFigure &figure : figures) {
        if (!first)
            row->addWidget(new TileDivider(this));
        auto *tile = new QWidget(this);
        tile->setObjectName(figure.label);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        first = false;
        column->setSpacing(2);
        auto *number = new InspText(QString::number(figure.value), inspFont(13, QFont::Bold), figure.color, tile);
        number->setObjectName(QStringLiteral("value"));
        column->addWidget(number);
        column->addWidget(new InspText(figure.label, inspFont(9, QFont::Medium), InspStyle::secondary, tile));
        row->addWidget(tile, 1);
    }
}

// Both fills are translucent, so what lies behind the band shows through. The rule is drawn
// second, on top of the tint.
void InspFigureBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(InspStyle::panel, 0.4));
    painter.fillRect(inspBottomRule(painter, *this, 0.5), withOpacity(InspStyle::border, 0.4));
}

} // namespace obre

#include "moc_InspSections.cpp"
#include "platform/ui/FilledBackground.h"
