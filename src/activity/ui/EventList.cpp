/*
 * Turns the log's day groups into one flat list of rows, draws those rows and handles clicks on
 * them. The model keeps the row at which each group starts and uses it to translate between rows
 * and positions in the log's ordered entries, rebuilding it whenever the log's result changes. The
 * id of the selected event is the state that ties the parts together: toggling it emits
 * layoutChanged, after which sizeHint gives that row a taller size and paint adds the details
 * panel. The panel's geometry comes from detailsLayout alone, for sizing, painting and hit
 * testing, so a change to the panel starts there. The drawing helpers of ActivityStyle are defined
 * here as well.
 */
#include "activity/ui/EventList.h"

#include "activity/ActivityLog.h"
#include "activity/ui/ActivityStyle.h"
#include "activity/ui/EventDetailValues.h"
#include "activity/ui/LogColumns.h"
#include "platform/ui/Symbols.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace obre {

using namespace ActivityStyle;

namespace {
// The height of a folded row and the top part of an unfolded one. Sizing, painting and click
// handling all split the row at this height.
constexpr int kSummaryHeight = 44;
// The free space on both sides of a column separator in the summary line.
constexpr int kGap = 18;

// The case for started leaves the switch and shares the final return with numbers outside the
// enum, which resultColor can pass in.
QColor resultTint(AuditResult result)
{
    switch (result) {
    case AuditResult::success:
        return hex("#4ADE80");
    case AuditResult::failure:
        return hex("#F87171");
    case AuditResult::cancelled:
        return hex("#94A3B8");
    case AuditResult::denied:
        return hex("#F59E0B");
    case AuditResult::started:
        break;
    }
    return hex("#64B5F6");
}

// Critical takes the final return, so an unexpected value also shows in the failure colour instead
// of going unnoticed.
QColor severityTint(AuditSeverity severity)
{
    switch (severity) {
    case AuditSeverity::debug:
        return hex(muted, 0.6);
    case AuditSeverity::info:
        return hex(muted);
    case AuditSeverity::warning:
        return hex(accent);
    case AuditSeverity::critical:
        break;
    }
    return hex(failure);
}

// Goes by calendar days in local time, not by elapsed hours: an event from 23:50 read at 00:10
// says "Yesterday at". The text is made anew at each painting, so it moves on when a row is
// repainted after midnight.
QString timestampText(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate today = QDate::currentDate();
    const QString clock = QLocale().toString(local.time(), QLocale::ShortFormat);
    if (local.date() == today)
        return QStringLiteral("Today at ") + clock;
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday at ") + clock;
    return QLocale().toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") + clock;
}

} // namespace

void ActivityStyle::paintCategoryBadge(QPainter &p, const QRect &r, AuditCategory category)
{
    const QColor tint = color(category);
    QColor fill = tint;
    const bool kubernetes = category == AuditCategory::kubernetes;
    fill.setAlphaF(kubernetes ? 0.15f : 0.18f);
    paintRounded(p, r, 6, fill);
    // In a 30-point badge the logo gets 22 points and a symbol 14.
    if (kubernetes)
        kubernetesMark(tint).paint(&p, r.adjusted(4, 4, -4, -4));
    else
        Symbols::icon(iconName(category), tint).paint(&p, r.adjusted(8, 8, -8, -8));
}

// With a width of 400, 376 points remain after the three gaps; a quarter, 94, is raised to 120 and
// the other two columns get (376 - 240) / 2 = 68. The columns start at 0, 128, 204 and 332, and
// the last one ends at 400. Below a width of 284 the minimum sizes win and the columns reach past
// the width.
std::array<std::pair<int, int>, 4> ActivityStyle::factColumns(int width)
{
    constexpr int spacing = 8;
    const int available = std::max(0, width - 3 * spacing);
    const int label = std::clamp(available / 4, 120, 220);
    const int value = std::max(10, (available - 2 * label) / 2);
    std::array<std::pair<int, int>, 4> columns;
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        const int w = i % 2 == 0 ? label : value;
        columns[i] = {x, w};
        x += w + spacing;
    }
    return columns;
}

void ActivityStyle::paintRounded(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &line,
                                 qreal lineWidth)
{
    // A stroke is centred on its path, so the path moves in by half the line's width to keep the
    // outline within the rectangle. Without a line the fill reaches the edges.
    const qreal inset = line.isValid() ? lineWidth / 2 : 0;
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.fillPath(shape, fill);
    if (line.isValid())
        p.strokePath(shape, QPen(line, lineWidth));
}

// The logo is requested at the application's pixel ratio, so a QGuiApplication must exist. Only
// the fallback symbol uses the tint.
QIcon ActivityStyle::kubernetesMark(const QColor &tint)
{
    const QPixmap logo = Symbols::markPixmap(QStringLiteral("KubernetesLogo"), 32, qApp->devicePixelRatio());
    return logo.isNull() ? Symbols::icon(QStringLiteral("shippingbox"), tint) : QIcon(logo);
}

QColor ActivityStyle::resultColor(int result)
{
    return resultTint(AuditResult(result));
}

// The first reset picks up a result the log already holds; later ones follow its signal.
EventListModel::EventListModel(ActivityLog &log, QObject *parent)
    : QAbstractListModel(parent)
    , m_log(log)
{
    connect(&m_log, &ActivityLog::resultChanged, this, &EventListModel::reset);
    reset();
}

// Records the first row of each group. The first group has no header row, later ones begin with
// theirs: groups of 3, 2 and 4 events start at rows 0, 3 and 6. The selected id is left alone, so
// an unfolded event that is still in the new result stays unfolded.
void EventListModel::reset()
{
    beginResetModel();
    m_groupRows.clear();
    int row = 0;
    const QList<ActivityDayGroup> &groups = m_log.result().groups;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        m_groupRows.push_back(row);
        row += int(groups[g].count) + (g > 0 ? 1 : 0);
    }
    endResetModel();
}

qsizetype EventListModel::eventCount() const
{
    return qsizetype(m_log.result().ordered.size());
}

// Events plus one header for each group after the first: 3, 2 and 4 events give 9 + 2 = 11 rows.
// The lower bound of 0 keeps an empty result from counting -1 headers.
int EventListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const qsizetype groups = m_log.result().groups.size();
    return int(eventCount() + std::max<qsizetype>(0, groups - 1));
}

// Serves only text, the day's title or the event's action; the delegate takes the full event from
// the model's own methods instead of through roles.
QVariant EventListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
        if (const auto group = headerGroup(index.row()))
            return m_log.result().groups[*group].title;
        if (const auto e = event(index.row()))
            return e->action;
    }
    return {};
}

// Finds the first group starting after the row and steps back one. With starts 0, 3 and 6, row 4
// stops at the start 6, index 2, and so belongs to group 1. An empty list gives -1, which callers
// have to check before indexing.
qsizetype EventListModel::groupOfRow(int row) const
{
    const auto it = std::upper_bound(m_groupRows.begin(), m_groupRows.end(), row);
    return qsizetype(it - m_groupRows.begin()) - 1;
}

// A later group's start row is its header. Group 0 is excluded because its start row is already an
// event.
std::optional<qsizetype> EventListModel::headerGroup(int row) const
{
    const qsizetype g = groupOfRow(row);
    if (g > 0 && m_groupRows[size_t(g)] == row)
        return g;
    return std::nullopt;
}

// Takes off the group's start and its header to get the position within the day. With groups of 3,
// 2 and 4, row 5 is in group 1 at 5 - 3 - 1 = 1, its second event. Headers and rows past the end
// give nothing.
std::optional<ActivityEntry> EventListModel::entry(int row) const
{
    const qsizetype g = groupOfRow(row);
    if (g < 0 || headerGroup(row))
        return std::nullopt;
    const ActivityDayGroup &group = m_log.result().groups[g];
    const qsizetype within = row - m_groupRows[size_t(g)] - (g > 0 ? 1 : 0);
    if (within < 0 || within >= group.count)
        return std::nullopt;
    return m_log.result().ordered[size_t(group.start + within)];
}

// Fetches the full event from the log on each call, and the result can be empty even for a valid
// row, so callers test it before use.
std::optional<AuditEvent> EventListModel::event(int row) const
{
    const auto e = entry(row);
    return e ? m_log.event(*e) : std::nullopt;
}

// The inverse of entry: with groups of 3, 2 and 4, position 4 lies in group 1, which starts at
// position 3, and gives row 3 + 1 + 1 = 5. It relies on the groups following one another without
// gaps in the ordered entries. A position past the last group gives -1.
int EventListModel::rowOfEvent(qsizetype orderedIndex) const
{
    const QList<ActivityDayGroup> &groups = m_log.result().groups;
    for (qsizetype g = 0; g < groups.size(); ++g)
        if (orderedIndex < groups[g].start + groups[g].count)
            return int(m_groupRows[size_t(g)] + (g > 0 ? 1 : 0) + (orderedIndex - groups[g].start));
    return -1;
}

// At most one event is unfolded: a second click on it folds it, a click on another replaces it.
// The id is kept rather than the row because rows shift when the result changes.
void EventListModel::toggleSelection(int row)
{
    const auto e = event(row);
    if (!e)
        return;
    m_selectedId = m_selectedId == e->id ? std::nullopt : std::optional(e->id);
    // Row heights change: the view lays its rows out again.
    emit layoutChanged();
}

void EventListModel::clearSelection()
{
    m_selectedId.reset();
    emit layoutChanged();
}

// Rectangles count from the row's left edge and the bottom of its summary line, not from the top
// of the row. Painting moves the painter to that point, and click handling subtracts the same
// offset.
struct EventRowDelegate::Details {
    int height = 0;
    QRect message;
    QList<std::pair<QString, QString>> facts;
    // Parallel to facts: a fact added without its colour would shift the colours of those after
    // it.
    QList<QColor> factColors;
    QRect factsRect;
    QRect detailsRect;
    QList<int> detailHeights; // one per details entry: its value wraps over as many lines as it needs
    QList<EventDetailValues::Value> values; // every fact's value, then every details entry's
    QRect copyJson;
    QRect copySummary;
};

EventRowDelegate::EventRowDelegate(EventListModel &model, LogColumnWidths &widths, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_widths(widths)
{
    // The selectable values follow the unfolded row: its next painting shows them again.
    const auto hideValues = [this] {
        // Null until an unfolded row has first been painted in the list.
        if (m_values)
            m_values->hide();
    };
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, hideValues);
    connect(&m_model, &QAbstractItemModel::modelReset, this, hideValues);
}

// Stacks the panel from top to bottom, with y as the next free position: message, facts, optional
// details, buttons. Painting and click handling pass the same row width, so the buttons react
// where they are drawn.
EventRowDelegate::Details EventRowDelegate::detailsLayout(const AuditEvent &e, int width) const
{
    Details d;
    // 14 points of margin on each side, with a lower bound so that the wrapping below still has
    // room in a very narrow list.
    const int inner = std::max(100, width - 28);
    // One point for the dividing line under the summary and 8 of space.
    int y = 1 + 8;
    // The great height leaves the width as the only limit, so the result is as tall as the wrapped
    // message needs.
    const QRect message =
        QFontMetrics(textFont(12)).boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, e.message);
    d.message = QRect(14, y, inner, message.height());
    y += message.height() + 8;
    const QColor value = hex(primary, 0.85);
    d.facts << std::pair{QStringLiteral("Time"), detailsTimeText(e.timestamp, QLocale())};
    d.factColors << value;
    d.facts << std::pair{QStringLiteral("Severity"), displayName(e.severity)};
    d.factColors << severityTint(e.severity);
    d.facts << std::pair{QStringLiteral("User"), e.macUsername};
    d.factColors << value;
    // An empty full name is left out, while the optional facts after it appear whenever they are
    // set.
    if (e.fullUserName && !e.fullUserName->isEmpty()) {
        d.facts << std::pair{QStringLiteral("Full Name"), *e.fullUserName};
        d.factColors << value;
    }
    if (e.machineName) {
        d.facts << std::pair{QStringLiteral("Machine"), *e.machineName};
        d.factColors << value;
    }
    if (e.targetName) {
        d.facts << std::pair{QStringLiteral("Target"), *e.targetName};
        d.factColors << value;
    }
    if (e.targetType) {
        d.facts << std::pair{QStringLiteral("Target Type"), displayName(*e.targetType)};
        d.factColors << value;
    }
    if (e.environment) {
        d.facts << std::pair{QStringLiteral("Environment"), *e.environment};
        d.factColors << value;
    }
    if (e.errorMessage) {
        d.facts << std::pair{QStringLiteral("Error"), *e.errorMessage};
        d.factColors << hex(failure);
    }
    // Rounds up to whole rows of four: 9 facts take 3 rows, 3 * 16 + 2 * 6 = 60 points. Time,
    // severity and user are added unconditionally, so there is at least one row.
    const int factRows = int((d.facts.size() + 3) / 4);
    d.factsRect = QRect(14, y, inner, factRows * 16 + (factRows - 1) * 6);
    const auto columns = factColumns(d.factsRect.width());
    const QFontMetrics labelMetrics(textFont(11, QFont::Medium));
    for (qsizetype i = 0; i < d.facts.size(); ++i) {
        const auto [columnLeft, columnWidth] = columns[std::size_t(i % 4)];
        // The step of 22 is a 16-point row plus its gap of 6. Fact 5 lands in the second column,
        // 22 points below the top.
        const QRect cell(d.factsRect.left() + columnLeft, d.factsRect.top() + int(i / 4) * 22, columnWidth, 16);
        // Label and value share one cell. Painting works back from the value to the label with the
        // same font and the same 6 points, so these have to change together.
        const int labelWidth = labelMetrics.horizontalAdvance(d.facts[i].first) + 6;
        d.values << EventDetailValues::Value{cell.adjusted(labelWidth, 0, 0, 0), d.facts[i].second, d.factColors[i]};
    }
    y += d.factsRect.height() + 8;
    if (!e.details.isEmpty()) {
        y += 4 + 12 + 8; // the heading
        const QFontMetrics keyMetrics(textFont(11, QFont::Medium));
        const QFontMetrics valueMetrics(textFont(11));
        // 3 points of padding above the first entry; each entry then adds 3 below itself.
        int height = 3;
        for (auto it = e.details.cbegin(); it != e.details.cend(); ++it) {
            const int keyWidth = std::max(90, keyMetrics.horizontalAdvance(it.key() + QLatin1Char(':')));
            // The 24 points are 8 before the key, 8 between key and value and 8 after the value.
            // With an inner width of 472 and a key of 90, the value is 358 wide and runs from 120
            // to 478, 8 short of the panel's edge at 486.
            const int valueWidth = std::max(20, inner - keyWidth - 24);
            const int lines =
                valueMetrics.boundingRect(QRect(0, 0, valueWidth, 100000), Qt::TextWordWrap, it.value()).height();
            // Despite its name, `lines` is a height in points. The minimum of 17 is the height the
            // key is painted in.
            d.detailHeights << std::max(17, lines);
            d.values << EventDetailValues::Value{QRect(14 + 16 + keyWidth, y + height, valueWidth, d.detailHeights.last()),
                                                 it.value(), hex(primary, 0.85), true};
            height += d.detailHeights.last() + 3;
        }
        d.detailsRect = QRect(14, y, inner, height);
        y += d.detailsRect.height() + 8;
    }
    // Together with the 8 points already added this leaves 12 above the buttons; 10 more follow
    // below them.
    y += 4;
    d.copyJson = QRect(14, y, 96, 24);
    d.copySummary = QRect(14 + 96 + 8, y, 118, 24);
    y += 24 + 10;
    d.height = y;
    return d;
}

QSize EventRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A day's header after the first stands 12 points below the row above it, 2 above its rows.
    if (m_model.headerGroup(index.row()))
        return QSize(option.rect.width(), 12 + dayHeaderLineHeight() + 2);
    // An event that cannot be fetched keeps the height of a folded row, and paint leaves that row
    // blank.
    const auto e = m_model.event(index.row());
    if (!e || m_model.selectedId() != e->id)
        return QSize(option.rect.width(), kSummaryHeight);
    // The wrapped texts make the panel's height depend on the width, so the list's own width is
    // used, less 20 points; 800 stands in when there is no widget.
    const int width = option.widget ? option.widget->width() - 20 : 800;
    return QSize(option.rect.width(), kSummaryHeight + detailsLayout(*e, width).height);
}

// Uses the font of the title in paintDayHeader, so a change of font there has to be made here too.
int EventRowDelegate::dayHeaderLineHeight()
{
    return QFontMetrics(textFont(13, QFont::DemiBold)).height();
}

// Title, dot and date run from the left, the count ends at the right edge. When given, `surface`
// must be the widget whose coordinates `rect` uses.
void EventRowDelegate::paintDayHeader(QPainter &p, const QRect &rect, const ActivityDayGroup &group,
                                      const QWidget *surface)
{
    QRect r = rect;
    // Only the sides are narrowed to the visible part, which keeps the count in view. Top and
    // bottom stay, so the baseline does not shift while a header scrolls in or out.
    if (const QRect shown = surface ? surface->visibleRegion().boundingRect() : QRect(); !shown.isEmpty()) {
        r.setLeft(std::max(r.left(), shown.left()));
        r.setRight(std::min(r.right(), shown.right()));
    }
    QFont titleFont = textFont(13, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(hex(primary));
    // The line stands on the rect's bottom edge; its texts share the title's baseline.
    const int baseline = r.bottom() + 1 - QFontMetrics(titleFont).descent();
    int x = r.left();
    p.drawText(QPoint(x, baseline), group.title);
    x += QFontMetrics(titleFont).horizontalAdvance(group.title) + 8;
    p.setFont(textFont(12));
    p.setPen(hex(muted));
    p.drawText(QPoint(x, baseline), QStringLiteral("\u00B7"));
    x += QFontMetrics(textFont(12)).horizontalAdvance(QStringLiteral("\u00B7")) + 8;
    p.setPen(hex(secondary));
    p.drawText(QPoint(x, baseline), DayTitles::fullDate(group.dateSecs, QLocale()));
    p.setFont(textFont(11, QFont::Medium));
    const QString count = eventCountText(group.count);
    p.drawText(QPoint(r.right() - QFontMetrics(textFont(11, QFont::Medium)).horizontalAdvance(count), baseline), count);
}

namespace {
// Where an event row draws: its item, but never under the list's scroll bar (the list lays its
// items out as wide as it was before the bar showed).
QRect eventRowRect(const QStyleOptionViewItem &option)
{
    QRect rect = option.rect;
    // An item 600 wide starting at 10 in a viewport of 590 is cut to 580. Only the width changes;
    // the top left corner stays that of the item.
    if (const auto *list = qobject_cast<const QAbstractItemView *>(option.widget))
        rect.setWidth(std::min(rect.width(), list->viewport()->width() - rect.left()));
    return rect;
}
} // namespace

// Draws a day header, or an event's summary line and, if it is the selected one, its panel. The
// painter is shared with other rows, so each way out has to restore it.
void EventRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (const auto group = m_model.headerGroup(index.row())) {
        const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
        // The 2 points taken off the bottom are the space sizeHint adds between a header and its
        // rows.
        paintDayHeader(p, option.rect.adjusted(0, 0, 0, -2), m_model.log().result().groups[*group],
                       list ? list->viewport() : nullptr);
        p.restore();
        return;
    }
    const auto found = m_model.event(index.row());
    if (!found) {
        p.restore();
        return;
    }
    const AuditEvent &e = *found;
    const bool selected = m_model.selectedId() == e.id;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRect rowRect = eventRowRect(option);
    // The frame covers the whole row, panel included, and selection takes precedence over
    // hovering.
    paintRounded(p, rowRect, 6, selected ? hex(accent, 0.09) : hovered ? hex("#23262C") : hex(background),
                 selected ? hex(accent, 0.35) : hovered ? hex("#3A3D45") : hex(border));

    // The summary line: fixed columns from the right, the subject takes what is left.
    const QRect line(rowRect.left(), rowRect.top(), rowRect.width(), kSummaryHeight);
    const int cy = line.center().y();
    int right = line.right() - 14;
    // Hands out columns from the right and moves `right` past each one and its gap, so the calls
    // must stay in right-to-left order. From 585, a width of 16 gives 570 to 585 and leaves
    // `right` at 551. The + 1 is there because QRect counts its right edge as inside.
    const auto fromRight = [&](int w) {
        const QRect r(right - w + 1, line.top() + 7, w, 30);
        right -= w + kGap;
        return r;
    };
    // The widths are fitted to this row's width before a column is placed, since the subject gets
    // only what the others leave.
    const LogColumnLayout fit = m_widths.fitted(line.width());
    const QRect chevron = fromRight(16);
    const QRect user = fromRight(fit.user);
    const QRect sep3 = fromRight(1);
    const QRect target = fromRight(fit.target);
    const QRect sep2 = fromRight(1);
    const QRect status = fromRight(fit.status);
    const QRect sep1 = fromRight(1);
    int left = line.left() + 14;
    const QRect date(left, line.top() + 7, fit.date, 30);
    left += fit.date + kGap;
    const QRect sep0(left, line.top() + 7, 1, 30);
    left += 1 + kGap;
    const QRect badge(left, line.top() + 7, 30, 30);
    left += 30 + kGap;
    // Zero rather than negative when the fixed columns already use up the row.
    const QRect subject(left, line.top() + 7, std::max(0, right + kGap - left - kGap), 30);

    for (const QRect &sep : {sep0, sep1, sep2, sep3})
        p.fillRect(sep, QColor(255, 255, 255, 26));
    QFont f = textFont(11, QFont::DemiBold);
    p.setFont(f);
    p.setPen(hex(muted));
    p.drawText(date, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(timestampText(e.timestamp), Qt::ElideRight, date.width()));
    paintCategoryBadge(p, badge, e.category);

    // Subject: action, the redaction mark, the age.
    int x = subject.left();
    f = textFont(12, QFont::DemiBold);
    p.setFont(f);
    p.setPen(hex(primary));
    const QString age = relativeAgeText(e.timestamp.toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch());
    const int ageWidth = QFontMetrics(textFont(10)).horizontalAdvance(age);
    // In a narrow subject the age gives way before the action is cut.
    const int markWidth = e.redacted ? 16 : 0;
    // For an action of 150, the redaction mark's 16 and an age of 30 the sum is 202. In a subject
    // of 200 the age is dropped, and the action, now allowed 184, is still shown in full.
    const bool ageFits = QFontMetrics(f).horizontalAdvance(e.action) + 6 + markWidth + ageWidth <= subject.width();
    const QString action = QFontMetrics(f).elidedText(
        e.action, Qt::ElideRight, std::max(0, subject.width() - markWidth - (ageFits ? ageWidth + 6 : 0)));
    p.drawText(QRect(x, subject.top(), subject.width(), 30), Qt::AlignVCenter | Qt::AlignLeft, action);
    // Advances by the shortened text, so the mark and the age follow directly after what was
    // really drawn.
    x += QFontMetrics(f).horizontalAdvance(action) + 6;
    if (e.redacted) {
        Symbols::icon(QStringLiteral("eye.slash.fill"), hex(accent)).paint(&p, QRect(x, cy - 5, 10, 10));
        x += 16;
    }
    p.setFont(textFont(10));
    p.setPen(hex(muted));
    if (ageFits)
        p.drawText(QRect(x, subject.top(), ageWidth + 2, 30), Qt::AlignVCenter | Qt::AlignLeft, age);

    p.setFont(textFont(11, QFont::DemiBold));
    p.setPen(resultTint(e.result));
    p.drawText(status, Qt::AlignVCenter | Qt::AlignLeft, resultLabel(e.result));

    f = textFont(11, QFont::Medium);
    p.setFont(f);
    const std::optional<QString> hint = detailHint(e);
    // With a hint the name moves into the upper 15 points and the hint goes below it; without one
    // the name is centred in the full 30.
    const QRect targetLine = hint ? QRect(target.left(), target.top() + 1, target.width(), 15) : target;
    p.setPen(hex(e.targetName ? secondary : muted));
    p.drawText(targetLine, Qt::AlignVCenter | Qt::AlignLeft,
               e.targetName ? QFontMetrics(f).elidedText(*e.targetName, Qt::ElideMiddle, target.width())
                            : QStringLiteral("\u2014"));
    if (hint) {
        Symbols::icon(QStringLiteral("clock"), hex(muted)).paint(&p, QRect(target.left(), target.top() + 19, 8, 8));
        p.setFont(textFont(10, QFont::Medium));
        p.setPen(hex(muted));
        p.drawText(QRect(target.left() + 11, target.top() + 16, target.width() - 11, 14),
                   Qt::AlignVCenter | Qt::AlignLeft, *hint);
    }

    Symbols::icon(QStringLiteral("person.crop.circle"), hex(muted)).paint(&p, QRect(user.left(), cy - 5, 11, 11));
    // Sets the 11-point font again, because drawing a hint has left the painter with a smaller
    // one.
    p.setFont(f);
    p.setPen(hex(e.macUsername.isEmpty() ? muted : secondary));
    p.drawText(user.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               e.macUsername.isEmpty()
                   ? QStringLiteral("\u2014")
                   : QFontMetrics(f).elidedText(e.macUsername, Qt::ElideRight, user.width() - 16));
    Symbols::icon(QStringLiteral("chevron.right"), hex(muted)).paint(&p, QRect(chevron.left() + 3, cy - 5, 10, 10));

    if (selected) {
        const Details d = detailsLayout(e, rowRect.width());
        // From here on the rectangles of `d` can be used unchanged; the final restore undoes the
        // shift. The call to place below needs viewport coordinates and therefore adds the offset
        // itself.
        p.translate(rowRect.left(), rowRect.top() + kSummaryHeight);
        p.fillRect(QRectF(14, 0, rowRect.width() - 28, 1), QColor(255, 255, 255, 64));
        p.setFont(textFont(12));
        p.setPen(hex(primary, 0.85));
        p.drawText(d.message, Qt::TextWordWrap, e.message);
        // In the list the values are text the user can select, laid over this panel; painted
        // elsewhere (into an image), the panel draws them itself.
        bool valuesPainted = true;
        // The device is compared as well as the widget, because a row can be rendered into an
        // image with the list still set as the option's widget.
        if (const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
            list && p.device() == list->viewport()) {
            // One overlay serves the list, as only one row is unfolded at a time; its parent, the
            // viewport, deletes it.
            if (!m_values)
                m_values = new EventDetailValues(list->viewport());
            // Called at each painting of the unfolded row. Unchanged values keep their widgets, so
            // a repaint does not lose the text the user has selected.
            m_values->place(e.id, QRect(rowRect.left(), rowRect.top() + kSummaryHeight, rowRect.width(), d.height),
                            d.values);
            valuesPainted = false;
        }
        const QFont labelFont = textFont(11, QFont::Medium);
        const QFont valueFont = textFont(11);
        for (qsizetype i = 0; i < d.facts.size(); ++i) {
            const EventDetailValues::Value &value = d.values[i];
            p.setFont(labelFont);
            p.setPen(hex(muted));
            // The label stands at its cell's left edge, 6 points before the value.
            const int labelLeft = value.rect.left() - QFontMetrics(labelFont).horizontalAdvance(d.facts[i].first) - 6;
            p.drawText(QRect(labelLeft, value.rect.top(), value.rect.left() - labelLeft, value.rect.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, d.facts[i].first);
            if (valuesPainted) {
                p.setFont(valueFont);
                p.setPen(value.color);
                p.drawText(value.rect, Qt::AlignVCenter | Qt::AlignLeft,
                           QFontMetrics(valueFont).elidedText(value.text, Qt::ElideMiddle, value.rect.width()));
            }
        }
        if (!e.details.isEmpty()) {
            QFont heading = textFont(9, QFont::DemiBold);
            heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
            p.setFont(heading);
            p.setPen(hex(muted));
            p.drawText(QPoint(14, d.detailsRect.top() - 8), QStringLiteral("DETAILS"));
            paintRounded(p, d.detailsRect, 5, hex(background, 0.6));
            // An index into the values here, not the summary line's rectangle of the same name.
            // Details follow the facts, so with 5 facts the first entry is values[5]; both
            // functions walk the entries in the same order.
            qsizetype line = d.facts.size();
            for (auto it = e.details.cbegin(); it != e.details.cend(); ++it, ++line) {
                const EventDetailValues::Value &value = d.values[line];
                p.setFont(labelFont);
                p.setPen(hex(muted));
                // At least 90 wide, and as wide as a longer key: the value starts after it.
                const int keyLeft = d.detailsRect.left() + 8;
                p.drawText(QRect(keyLeft, value.rect.top(), value.rect.left() - 8 - keyLeft, 17),
                           Qt::AlignVCenter | Qt::AlignLeft, it.key() + QLatin1Char(':'));
                if (valuesPainted) {
                    p.setFont(valueFont);
                    p.setPen(value.color);
                    // Wraps with the font and width used for measuring, so the text fills the
                    // height reserved for it.
                    p.drawText(value.rect, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, value.text);
                }
            }
        }
        // The buttons are only painted; editorEvent tests clicks against the same two rectangles.
        for (const auto &[rect, label, symbol] :
             {std::tuple{d.copyJson, QStringLiteral("Copy JSON"), QStringLiteral("doc.on.doc")},
              std::tuple{d.copySummary, QStringLiteral("Copy Summary"), QStringLiteral("text.quote")}}) {
            paintRounded(p, rect, 5, hex(background), hex(border), 0.5);
            Symbols::icon(symbol, hex(primary)).paint(&p, QRect(rect.left() + 10, rect.center().y() - 5, 11, 11));
            p.setFont(textFont(11, QFont::Medium));
            p.setPen(hex(primary));
            p.drawText(rect.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
    }
    p.restore();
}

// Acts on the release of the left button. A click on the summary folds or unfolds the row, a click
// in the panel can ask for a copy, and headers are ignored. The delegate only emits the copy
// requests; the copying is left to whoever is connected.
bool EventRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || m_model.headerGroup(index.row()))
        return false;
    // Relative to the item's corner, which is also the corner paint draws from, so no further
    // correction is needed.
    const QPoint at = mouse->position().toPoint() - option.rect.topLeft();
    if (at.y() < kSummaryHeight) {
        m_model.toggleSelection(index.row());
        return true;
    }
    const auto e = m_model.event(index.row());
    // Below the summary only the unfolded row has anything to click.
    if (!e || m_model.selectedId() != e->id)
        return false;
    // Laid out again for the click with the width used in painting; another width could wrap the
    // message differently and move the buttons.
    const Details d = detailsLayout(*e, eventRowRect(option).width());
    const QPoint inDetails = at - QPoint(0, kSummaryHeight);
    if (d.copyJson.contains(inDetails))
        emit copyJSONRequested(*e);
    else if (d.copySummary.contains(inDetails))
        emit copySummaryRequested(*e);
    // A click in the panel beside the buttons also counts as handled and leaves the row unfolded.
    return true;
}

} // namespace obre

#include "moc_EventList.cpp"
