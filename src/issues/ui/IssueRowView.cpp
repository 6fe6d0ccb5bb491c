/*
 * Paints one line of the issues table by hand and keeps real widgets just for the part that opens
 * under it. A closed row at rest is drawn from a cached picture, while an open or moving one is
 * painted straight to the widget. Whatever alters the closed line has to mark that picture stale,
 * or the old one is shown again. Clicks and the page both change the open state through
 * changeExpanded, but the move and the callback belong to clicks. followClock brings the time up
 * to date before a paint decides whether the picture still holds.
 */
#include "issues/ui/IssueRowView.h"

#include "activity/ui/ActivityStyle.h"
#include "issues/IssueListRules.h"
#include "issues/ui/IssueColumns.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

using namespace ActivityStyle;
using namespace Qt::StringLiterals;

IssueRowView::IssueRowView(const AppIssue &issue, const QDateTime &now, IssueColumnWidths &widths, QWidget *parent)
    : QWidget(parent)
    , m_issue(issue)
    , m_now(now)
    , m_widths(widths)
{
    setObjectName(u"IssueRow."_s + issue.id);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    // The line is painted, not laid out: the top margin keeps its 44 pixels free, so an expanded
    // part added to this layout starts below it.
    column->setContentsMargins(0, lineHeight, 0, 0);
    column->setSpacing(0);
    // A dragged divider moves the cells without changing the row's size, so the picture has to be
    // given up here as well as in resizeEvent.
    connect(&widths, &IssueColumnWidths::changed, this, [this] {
        m_paintedStale = true;
        m_paintedSinceChange = false;
        update();
    });
    // The resting value is set before the connection, so it asks for no repaint.
    m_expansion.jumpTo(0.0);
    connect(&m_expansion, &MotionValue::changed, this, qOverload<>(&QWidget::update));
}

void IssueRowView::setIssue(const AppIssue &issue, const QDateTime &now)
{
    // A rescan mostly hands a row the issue it shows already: the line is painted again only
    // when something on it differs.
    const bool sameLine = issue.id == m_issue.id && issue.title == m_issue.title && issue.severity == m_issue.severity
        && issue.category == m_issue.category && issueTargetLabel(issue) == issueTargetLabel(m_issue)
        && issue.detectedAt == m_issue.detectedAt
        && issueAge(issue.detectedAt, now) == issueAge(m_issue.detectedAt, m_now)
        && issueDetectedText(issue.detectedAt, now) == issueDetectedText(m_issue.detectedAt, m_now);
    // The comparison above reads the old issue and the old time, so both are replaced after it.
    // With a clock set, m_now is the time of the last paint, so an age already on screen does not
    // count as a change.
    m_issue = issue;
    m_now = now;
    setObjectName(u"IssueRow."_s + issue.id);
    // Message and details are not covered by sameLine, so an open part is made anew from the new
    // issue, without a move. One that is still folding away is dropped and not rebuilt.
    if (m_expandedPart) {
        dropExpandedPart();
        if (m_expanded)
            buildExpandedPart(false);
    }
    if (!sameLine) {
        m_paintedStale = true;
        m_paintedSinceChange = false;
        update();
    }
}

// Makes the labels from m_issue and hangs them under the line. m_expandedPart is overwritten, so a
// caller has to drop an existing part first, as setIssue and changeExpanded do.
void IssueRowView::buildExpandedPart(bool animated)
{
    const AppIssue &issue = m_issue;
    auto *content = new QWidget;
    auto *part = new QVBoxLayout(content);
    part->setContentsMargins(14, 0, 14, 10);
    part->setSpacing(6);
    auto *message = new QLabel(issue.message, content);
    message->setObjectName(u"message"_s);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setFont(textFont(12));
    message->setStyleSheet(u"color: %1;"_s.arg(QLatin1StringView(secondary)));
    part->addWidget(message);
    if (!issue.details.isEmpty()) {
        auto *details = new QGridLayout;
        details->setContentsMargins(0, 4, 0, 0);
        details->setHorizontalSpacing(10);
        details->setVerticalSpacing(4);
        // Sorting keeps the details of an issue in the same order each time they are built.
        QStringList keys = issue.details.keys();
        std::sort(keys.begin(), keys.end()); // code-point order
        int row = 0;
        for (const QString &key : keys) {
            auto *name = new QLabel(key, content);
            name->setFixedWidth(90);
            name->setFont(textFont(12, QFont::DemiBold));
            name->setStyleSheet(u"color: %1;"_s.arg(QLatin1StringView(muted)));
            auto *value = new QLabel(issue.details.value(key), content);
            value->setObjectName(u"detail."_s + key);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            value->setWordWrap(true);
            value->setFont(textFont(12));
            value->setStyleSheet(u"color: %1;"_s.arg(QLatin1StringView(secondary)));
            details->addWidget(name, row, 0, Qt::AlignTop);
            details->addWidget(value, row, 1, Qt::AlignTop);
            ++row;
        }
        // Spare width goes to the values, which wrap; the names stay 90 pixels wide so that the
        // values line up.
        details->setColumnStretch(1, 1);
        part->addLayout(details);
    }
    // Opened by a click it comes down under the line; handed back by the page it is there.
    m_expandedPart = new RevealArea(content, Motion::easeInOut(0.15), !animated, this);
    m_expandedPart->setObjectName(u"expandedPart"_s);
    // A click may have opened the row again by the time the fold ends, so the part goes only if
    // the row is still meant to be closed.
    connect(m_expandedPart, &RevealArea::folded, this, [this] {
        if (!m_expanded)
            dropExpandedPart();
    });
    layout()->addWidget(m_expandedPart);
    if (animated)
        m_expandedPart->setOpen(true);
    else
        m_expandedPart->show();
}

// The part leaves the row at once and is deleted once the event that dropped it returned.
void IssueRowView::dropExpandedPart()
{
    if (!m_expandedPart)
        return;
    m_expandedPart->hide();
    layout()->removeWidget(m_expandedPart);
    // Without a parent the old part is no longer among the row's children, so a part built right
    // after it is the one found under the same object name. deleteLater is needed because the drop
    // can come from the part's own folded signal.
    m_expandedPart->setParent(nullptr);
    m_expandedPart->deleteLater();
    m_expandedPart = nullptr;
}

// Does not call onExpandedChanged, so the page can close and reopen rows while it reuses them
// without altering its record of what the user opened.
void IssueRowView::setExpanded(bool expanded)
{
    changeExpanded(expanded, false);
}

void IssueRowView::changeExpanded(bool expanded, bool animated)
{
    // Setting the state the row already has leaves a running change of colours alone.
    if (expanded == m_expanded)
        return;
    // Set before the part is opened or folded, as the folded handler reads it to decide whether
    // the part may go.
    m_expanded = expanded;
    // A row not on screen has nothing to move.
    animated = animated && isVisible();
    if (animated)
        m_expansion.setTarget(expanded ? 1.0 : 0.0);
    else
        m_expansion.jumpTo(expanded ? 1.0 : 0.0);
    if (expanded) {
        if (m_expandedPart && animated)
            m_expandedPart->setOpen(true); // turned back while it folded
        else {
            // Without a move, or with no part to turn back, the part is built from scratch; a
            // leftover one is removed first so that the layout holds a single part.
            dropExpandedPart();
            buildExpandedPart(animated);
        }
    } else if (m_expandedPart && animated) {
        m_expandedPart->setOpen(false); // gone once folded
    } else {
        dropExpandedPart();
    }
    update();
}

void IssueRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases below the line are ignored, so selecting text in the message or details does not
    // collapse the row.
    if (event->button() != Qt::LeftButton || event->position().y() >= lineHeight)
        return;
    // The state changes first, so the callback is handed the new one.
    changeExpanded(!m_expanded, true);
    if (onExpandedChanged)
        onExpandedChanged(m_expanded);
}

void IssueRowView::enterEvent(QEnterEvent *event)
{
    // paintEvent compares this flag with the one the picture was made with, so entering or leaving
    // redraws the picture once without marking it stale.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void IssueRowView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void IssueRowView::resizeEvent(QResizeEvent *event)
{
    // Clearing both flags' effect means each new size is first painted directly; a picture is made
    // when the row is painted again at the same size.
    m_paintedStale = true;
    m_paintedSinceChange = false;
    QWidget::resizeEvent(event);
}

// Moves m_now on to the clock's time and gives up the picture if the age text or the local
// calendar day differs. The day counts by local time, so a row painted at 23:59 and again at 00:01
// is drawn anew. m_paintedSinceChange is left as it is, so a row painted before goes straight to a
// new picture.
void IssueRowView::followClock()
{
    if (!m_clock)
        return;
    const QDateTime now = m_clock();
    if (issueAge(m_issue.detectedAt, now) != issueAge(m_issue.detectedAt, m_now)
        || now.toLocalTime().date() != m_now.toLocalTime().date())
        m_paintedStale = true;
    m_now = now;
}

void IssueRowView::paintEvent(QPaintEvent *)
{
    // Has to come before the checks below, as it can mark the picture stale.
    followClock();
    QPainter p(this);
    // A closing row is painted live until its value is back at 0. The picture only ever holds the
    // closed look, so it survives an opening and closing unless something else marks it stale.
    if (m_expanded || m_expansion.number() > 0) {
        paintRow(p);
        return;
    }
    // The first paint after a change goes straight to the screen, as a rescan that changed
    // every row is painted once; a row painted again keeps its picture.
    if (m_paintedStale && !m_paintedSinceChange) {
        // The stale mark stays set on purpose: the next paint fails this test and makes the
        // picture.
        m_paintedSinceChange = true;
        paintRow(p);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (m_paintedStale || m_paintedHovered != m_hovered || m_painted.devicePixelRatio() != ratio
        || m_painted.size() != size() * ratio) {
        if (m_painted.devicePixelRatio() != ratio || m_painted.size() != size() * ratio) {
            // The picture is as large as the row in device pixels: a row of 800 by 44 at ratio 1.5
            // takes 1200 by 66. The ratio set on it lets paintRow go on using the row's own
            // coordinates.
            m_painted = QPixmap(size() * ratio);
            m_painted.setDevicePixelRatio(ratio);
        }
        // A new pixmap has undefined contents and a reused one holds the old line; clearing also
        // keeps the area outside the rounded corners see-through.
        m_painted.fill(Qt::transparent);
        QPainter into(&m_painted);
        paintRow(into);
        m_paintedHovered = m_hovered;
        m_paintedStale = false;
    }
    p.drawPixmap(0, 0, m_painted);
}

// Draws the whole row with the same code for the screen and for the picture. x runs from left to
// right, and each cell moves it on by its own width before separator() adds the gap, so a changed
// cell shifts those after it.
void IssueRowView::paintRow(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Expanded wins over the pointer; the change between the two looks moves with the row.
    const double open = std::clamp(m_expansion.number(), 0.0, 1.0);
    const QColor fill = mixColors(m_hovered ? hex(hover) : hex(background), hex(accent, 0.09), open);
    const QColor line = mixColors(m_hovered ? hex("#484D57") : hex(border), hex(accent, 0.35), open);
    paintRounded(p, QRectF(rect()), 6, fill, line);

    const int spacing = IssueColumnWidths::spacing;
    const IssueColumnWidths::Fitted fitted = m_widths.fitted(width());
    const int dateW = fitted.date;
    const int statusW = fitted.status;
    const int targetW = fitted.target;
    const int categoryW = fitted.category;
    const int subjectW = fitted.subject;
    const QRect lineBox(0, 0, width(), lineHeight);
    int x = IssueColumnWidths::inset;
    // The 1-pixel line sits in the middle of the 18-pixel gap, 8.5 pixels from either cell, and
    // runs from 7 to 37 in the 44-pixel line.
    const auto separator = [&] {
        p.fillRect(QRectF(x + spacing / 2.0 - 0.5, 7, 1, lineHeight - 14), QColor(255, 255, 255, 26));
        x += spacing;
    };
    const auto cell = [&](int w) { return QRect(x, lineBox.top(), w, lineBox.height()); };

    QFont f = textFont(11, QFont::DemiBold);
    p.setFont(f);
    p.setPen(hex(muted));
    QRect r = cell(dateW);
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(issueDetectedText(m_issue.detectedAt, m_now), Qt::ElideRight, r.width()));
    x += dateW;
    separator();

    r = cell(subjectW);
    const QString age = issueAge(m_issue.detectedAt, m_now);
    const QFont ageFont = textFont(10);
    const int ageW = QFontMetrics(ageFont).horizontalAdvance(age);
    const QFont titleFont = textFont(12, QFont::DemiBold);
    // The title gives way so that the age stays readable: in a subject 300 wide with an age of 40,
    // the title gets at most 254. The age then follows the shortened title by 6 pixels, not the
    // column's right edge.
    const QString title =
        QFontMetrics(titleFont).elidedText(m_issue.title, Qt::ElideRight, std::max(0, r.width() - ageW - 6));
    p.setFont(titleFont);
    p.setPen(hex(primary));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setFont(ageFont);
    p.setPen(hex(muted));
    p.drawText(r.adjusted(QFontMetrics(titleFont).horizontalAdvance(title) + 6, 0, 0, 0),
               Qt::AlignVCenter | Qt::AlignLeft, age);
    x += subjectW;
    separator();

    r = cell(statusW);
    const QColor tint(severityColor(m_issue.severity));
    QColor badge = tint;
    badge.setAlphaF(0.18f);
    // A cell 44 high has its integer centre at 21, so the circle runs from 7 to 37 and is centred
    // in the line. The text starts at 38, 8 pixels past it.
    const QRectF circle(r.left(), r.center().y() - 15 + 1, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(badge);
    p.drawEllipse(circle);
    Symbols::icon(severitySymbol(m_issue.severity), tint).paint(&p, circle.adjusted(8, 8, -8, -8).toRect());
    p.setFont(textFont(11, QFont::DemiBold));
    p.setPen(tint);
    p.drawText(r.adjusted(38, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               issueSeverities.displayName(m_issue.severity));
    x += statusW;
    separator();

    r = cell(targetW);
    // A long target is cut in its middle, which keeps both ends readable; an issue without one
    // gets a muted dash.
    const std::optional<QString> target = issueTargetLabel(m_issue);
    const QFont targetFont = textFont(11, QFont::Medium);
    p.setFont(targetFont);
    p.setPen(hex(target ? secondary : muted));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
               target ? QFontMetrics(targetFont).elidedText(*target, Qt::ElideMiddle, r.width()) : u"—"_s);
    x += targetW;
    // With no width left for the category, its separator goes too, so no stray line stands before
    // the chevron.
    if (categoryW > 0) {
        separator();

        r = cell(categoryW);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(categoryDotColor(m_issue.category)));
        p.drawEllipse(QRectF(r.left(), r.center().y() - 2.5, 6, 6));
        p.setFont(textFont(11, QFont::Medium));
        p.setPen(hex(secondary));
        const QRect categoryText = r.adjusted(10, 0, 0, 0);
        p.drawText(categoryText, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(issueCategories.displayName(m_issue.category), Qt::ElideRight,
                                              categoryText.width()));
        x += categoryW;
    }
    x += spacing;

    Symbols::icon(m_expanded ? u"chevron.down"_s : u"chevron.right"_s, hex(muted))
        .paint(&p, QRect(x + 3, lineHeight / 2 - 5, 10, 10));
}

} // namespace obre

#include "moc_IssueRowView.cpp"
