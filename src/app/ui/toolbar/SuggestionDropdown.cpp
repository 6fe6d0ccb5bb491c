/*
 * Shows path suggestions in a panel laid over the window, just under the address bar. Each change
 * of the model runs sync, which hides the panel or picks between the notice and the list, places
 * the panel and scrolls to the selection. Rows exist just for the visible stretch of the list and
 * one row beyond each end; layRows creates and drops them as the list scrolls. Choosing a row goes
 * back to the model by path, and the model's next change refreshes the panel.
 */
#include "app/ui/toolbar/SuggestionDropdown.h"

#include "app/AddressBarModel.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

constexpr int barHeightOffset = 34; // the panel starts 4 pt under the 30 pt bar
constexpr int panelMinimumWidth = 460;
constexpr int panelInset = 1;
constexpr qreal panelRadius = 10;
constexpr int symbolX = 14; // the row's left padding
// 14 + 16 + 10 puts the text 40 from the row's left edge; the painting and the eliding both start
// from it.
constexpr int textX = symbolX + 16 + 10; // the symbol's frame, then the gap

QFont nameFont()
{
    return chromeFont(12, QFont::Medium);
}

QFont pathFont()
{
    return chromeFont(10);
}

// The ratio lets the icon be rendered at the screen's own density, so it stays sharp when drawn at
// side by side points.
QPixmap symbol(const QString &name, const QColor &colour, int side, qreal ratio)
{
    return Symbols::icon(name, colour).pixmap(QSize(side, side), ratio);
}

QString colourCss(const QColor &c)
{
    return QStringLiteral("color: rgba(%1,%2,%3,%4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

SuggestionRow::SuggestionRow(const RemotePathSuggestion &suggestion, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_suggestion(suggestion)
    , m_selected(selected)
{
    setMinimumHeight(40);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Both motions repaint the row through the same slot, as its look depends on the two together.
    for (MotionValue *motion : {&m_hoverMotion, &m_selectMotion}) {
        motion->jumpTo(0.0);
        connect(motion, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    }
    // A row created while selected starts fully lit, so scrolling it back into view does not
    // replay the fade.
    m_selectMotion.jumpTo(selected ? 1.0 : 0.0);
}

void SuggestionRow::setSelected(bool selected)
{
    // sync calls this for all built rows at each model change; without the test an unchanged row
    // would be given its target again and again.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selectMotion.setTarget(selected ? 1.0 : 0.0);
}

void SuggestionRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hoverMotion.setTarget(1.0);
    QAbstractButton::enterEvent(event);
}

void SuggestionRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hoverMotion.setTarget(0.0);
    QAbstractButton::leaveEvent(event);
}

double SuggestionRow::litAmount() const
{
    // The larger of the two, not their sum, so a row both hovered and selected stays within 0 to
    // 1.
    return std::max(m_hoverMotion.number(), m_selectMotion.number());
}

QColor SuggestionRow::backgroundColour() const
{
    const QColor hovered = mixColors(Qt::transparent, white(0.09), m_hoverMotion.number());
    // Selection is mixed in after hover, so its blue takes over from the hover tint as it grows.
    return mixColors(hovered, hexColor(QStringLiteral("#1E6FD6"), 0.32), m_selectMotion.number());
}

void SuggestionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover and selection fade in and out; "lit" is how far either has come.
    const double lit = litAmount();
    // With lit at 0.5, between(0.7, 1.0) gives 0.85.
    const auto between = [lit](double rest, double lighted) { return rest + (lighted - rest) * lit; };
    const QColor background = backgroundColour();
    if (background.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(5, 0, -5, 0), 6, 6);
        painter.fillPath(path, background);
    }
    const bool dir = m_suggestion.isDirectory;
    const QColor symbolColour = dir ? hexColor(QStringLiteral("#64B5F6"), between(0.7, 1.0)) : white(between(0.45, 0.75));
    painter.drawPixmap(QRect(symbolX + 1, (height() - 14) / 2, 14, 14),
                       symbol(dir ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"), symbolColour, 14,
                              devicePixelRatioF()));
    const int textWidth = width() - textX - 14;
    const QStringList lines = shownLines();
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics pathMetrics(pathFont());
    // The text block is centred as a whole. In a row 40 high, a name 15 high and a path 12 high
    // make 15 + 1 + 12 = 28, so the name starts at 6 and the path at 22.
    const int total = nameMetrics.height() + (lines.size() > 1 ? 1 + pathMetrics.height() : 0);
    int y = (height() - total) / 2;
    painter.setFont(nameFont());
    painter.setPen(white(between(0.88, 1.0)));
    painter.drawText(QRect(textX, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     lines.first());
    if (lines.size() > 1) {
        y += nameMetrics.height() + 1;
        painter.setFont(pathFont());
        painter.setPen(white(between(0.35, 0.52)));
        painter.drawText(QRect(textX, y, textWidth, pathMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         lines.at(1));
    }
}

QStringList SuggestionRow::shownLines() const
{
    // The same width paintEvent draws into: a row 458 wide leaves 458 - 40 - 14 = 404. If the two
    // differed, text would be cut off or shortened too early.
    const int textWidth = width() - textX - 14;
    // The name loses its middle; the path its head, so that where it ends stays readable.
    if (m_suggestion.name.isEmpty())
        return {QFontMetrics(nameFont()).elidedText(m_suggestion.path, Qt::ElideMiddle, textWidth)};
    return {QFontMetrics(nameFont()).elidedText(m_suggestion.name, Qt::ElideMiddle, textWidth),
            QFontMetrics(pathFont()).elidedText(m_suggestion.path, Qt::ElideLeft, textWidth)};
}

// The parent is the anchor's window, not the anchor, so the panel can reach outside the bar and
// lie over what is below it. The model is held by reference and must outlive the panel.
SuggestionDropdown::SuggestionDropdown(AddressBarModel &model, QWidget *anchor)
    : QWidget(anchor->window())
    , m_model(model)
    , m_anchor(anchor)
{
    setObjectName(QStringLiteral("SuggestionDropdown"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(30);
    header->setAutoFillBackground(false);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 0, 14, 0);
    headerRow->setSpacing(6);
    auto *folder = new QLabel(header);
    folder->setPixmap(
        symbol(QStringLiteral("folder.fill"), hexColor(QStringLiteral("#64B5F6"), 0.7), 10, devicePixelRatioF()));
    m_directory = new ElidedLabel(header);
    m_directory->setObjectName(QStringLiteral("dropdownDirectory"));
    m_directory->setElideMode(Qt::ElideLeft);
    m_directory->setFont(chromeFont(11, QFont::Medium));
    m_directory->setStyleSheet(colourCss(white(0.45)));
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("dropdownCount"));
    m_count->setFont(chromeFont(10, QFont::DemiBold));
    m_count->setStyleSheet(colourCss(white(0.28)));
    // Small spinners: a little over half of a regular one in the header, 70 % in the notice.
    m_spinner = new ProgressArc(14, 9, white(0.55), 80, header);
    m_spinner->setObjectName(QStringLiteral("headerSpinner"));
    headerRow->addWidget(folder);
    headerRow->addWidget(m_directory, 1);
    headerRow->addWidget(m_spinner);
    headerRow->addWidget(m_count);
    column->addWidget(header);

    column->addWidget(new HairlineRule(white(0.07), this));

    m_notice = new QWidget(this);
    m_notice->setFixedHeight(44);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(16, 0, 16, 0);
    noticeRow->setSpacing(10);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeIcon->setFixedWidth(16);
    m_noticeSpinner = new ProgressArc(16, 11, white(0.42), 80, m_notice);
    m_noticeSpinner->setObjectName(QStringLiteral("searchingSpinner"));
    noticeRow->addWidget(m_noticeSpinner);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("dropdownNotice"));
    m_noticeText->setFont(chromeFont(12));
    noticeRow->addWidget(m_noticeIcon);
    noticeRow->addWidget(m_noticeText, 1);
    column->addWidget(m_notice);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The text field keeps the keyboard while the list is clicked or scrolled: losing it ends
    // the edit.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_rows = new QWidget(m_scroll);
    m_scroll->setWidget(m_rows);
    column->addWidget(m_scroll);
    m_rows->installEventFilter(this);
    m_scroll->installEventFilter(this);
    // Scrolling by any means ends here, so rows are built for wherever the list now stands.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SuggestionDropdown::layRows);

    anchor->installEventFilter(this);
    // This value drives the scroll bar during a glide; it is rounded because the bar takes whole
    // steps.
    m_listScroll.jumpTo(0.0);
    connect(&m_listScroll, &MotionValue::changed, this,
            [this] { m_scroll->verticalScrollBar()->setValue(int(std::lround(m_listScroll.number()))); });
    connect(&m_model, &AddressBarModel::changed, this, &SuggestionDropdown::sync);
    // Stays hidden until a model change makes sync show it.
    hide();
}

bool SuggestionDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden panel need not follow the anchor, since sync places it again before showing it.
    if (watched == m_anchor && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        place();
    // Rows are positioned by hand, not by a layout, so a new width has to be passed on to them.
    if (watched == m_rows && event->type() == QEvent::Resize)
        layRows();
    // The mask is given in the list's own coordinates, so a move makes it as stale as a resize
    // does.
    if (watched == m_scroll && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        clipList();
    // The filter just watches; the events still reach their widgets.
    return QWidget::eventFilter(watched, event);
}

void SuggestionDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), panelRadius, panelRadius);
    painter.fillPath(path, QColor::fromRgbF(0.1f, 0.1f, 0.12f));
    painter.save();
    // Keeps the header's square tint inside the rounded top corners. The restore lifts the clip
    // before the outline is drawn along the edge.
    painter.setClipPath(path);
    painter.fillRect(QRect(0, 0, width(), 30), white(0.04));
    painter.restore();
    paintHairlineOutline(painter, QRectF(rect()), white(0.10), panelRadius, devicePixelRatioF());
}

void SuggestionDropdown::clipList()
{
    // Children draw over the panel: unclipped, the list's scroll bar would stand square in the
    // rounded bottom corner and cover the outline along the right end.
    QPainterPath inside;
    // One point inside the panel with the radius reduced to 9, so the curve runs parallel to the
    // outline and leaves it uncovered.
    inside.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), panelRadius - 1, panelRadius - 1);
    // Moves the shape from the panel's coordinates to the list's: with the list at (0, 31), the
    // panel point (1, 31) becomes (1, 0).
    inside.translate(-QPointF(m_scroll->pos()));
    m_scroll->setMask(QRegion(inside.toFillPolygon().toPolygon()));
}

void SuggestionDropdown::sync()
{
    if (!m_model.showsDropdown() || !m_anchor->isVisible()) {
        // Forgetting the followed row lets the next opening scroll to the selection even if its
        // index is the same.
        m_followed.reset();
        hide();
        return;
    }
    m_directory->setFullText(AddressBarModel::dropdownDirectory(m_model.editText()));
    const bool fetching = m_model.isFetching();
    const qsizetype count = m_model.suggestions().size();
    m_spinner->setVisible(fetching);
    // Count and spinner take turns in the header, and a count of zero is left to the notice.
    m_count->setVisible(!fetching && count > 0);
    m_count->setText(QString::number(count));

    const qreal ratio = devicePixelRatioF();
    // Suggestions already at hand stay listed during a fetch: with 5 of them and a fetch running,
    // the header spinner turns and the notice stays hidden. An invalid path hides the list even
    // when there are suggestions.
    const bool showList = !m_model.invalidPathFeedback() && count > 0;
    if (const std::optional<QString> &invalid = m_model.invalidPathFeedback()) {
        const QColor red = QColor::fromRgbF(1.0f, 0.38f, 0.38f, 0.85f);
        m_noticeIcon->setPixmap(symbol(QStringLiteral("xmark.circle.fill"), red, 12, ratio));
        m_noticeText->setText(*invalid);
        m_noticeText->setStyleSheet(colourCss(red));
    } else if (fetching) {
        m_noticeText->setText(QStringLiteral("Searching…"));
        m_noticeText->setStyleSheet(colourCss(white(0.42)));
    } else if (count == 0) {
        m_noticeIcon->setPixmap(symbol(QStringLiteral("magnifyingglass"), white(0.22), 12, ratio));
        m_noticeText->setText(QStringLiteral("No matching directories"));
        m_noticeText->setStyleSheet(colourCss(white(0.32)));
    }
    // The notice shows either its icon or its spinner, and an invalid path wins over a running
    // fetch.
    const bool searching = !m_model.invalidPathFeedback() && fetching;
    m_noticeIcon->setVisible(!searching);
    m_noticeSpinner->setVisible(searching);
    m_notice->setVisible(!showList);
    m_scroll->setVisible(showList);
    if (showList)
        rebuildRows();
    // Covers the rows that exist now; one built later takes its selection from the model in
    // layRows.
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        it.value()->setSelected(m_model.selectedIndex() == it.key());
    place();
    show();
    raise();
    // Comes after show, because followSelection does nothing while the list is not visible.
    followSelection();
}

void SuggestionDropdown::rebuildRows()
{
    // Equal suggestions keep their rows and the scroll position, so a model change that only moves
    // the selection does not throw the list back to the top.
    if (m_shown == m_model.suggestions())
        return;
    m_shown = m_model.suggestions();
    for (SuggestionRow *row : std::as_const(m_built)) {
        row->hide();
        // Deleted later because a rebuild can be set off while one of these rows is still handling
        // an event.
        row->deleteLater();
    }
    m_built.clear();
    const int height = int(m_shown.size()) * rowHeight;
    // The container is as high as all the rows together, built or not, so the scroll bar has its
    // full range from the start.
    m_rows->setFixedHeight(height);
    m_scroll->setFixedHeight(std::min(listMaxHeight, height));
    // The bar shows exactly when the rows need more than the list's height.
    m_scroll->setVerticalScrollBarPolicy(height > listMaxHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_listScroll.jumpTo(0.0);
    m_scroll->verticalScrollBar()->setValue(0);
    // The same index now means another row, so it has to be followed afresh.
    m_followed.reset();
    layRows();
}

// Keeps rows for the visible stretch plus one spare at each end. If rows were 40 high and a list
// 200 high stood at 120, first would be 3 - 1 = 2 and last 8 + 1 = 9. An empty list gives last =
// -1, which drops every row and builds none.
void SuggestionDropdown::layRows()
{
    const qsizetype count = m_shown.size();
    const int top = m_scroll->verticalScrollBar()->value();
    const qsizetype first = std::max<qsizetype>(0, top / rowHeight - 1);
    const qsizetype last = std::min<qsizetype>(count - 1, (top + m_scroll->height()) / rowHeight + 1);
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (it.key() < first || it.key() > last) {
            // Not deleted at once: the row may be the one an event is being delivered to.
            it.value()->hide();
            it.value()->deleteLater();
            // erase returns the next entry, so the loop steps forward by hand only when it keeps a
            // row.
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    const std::optional<qsizetype> selected = m_model.selectedIndex();
    for (qsizetype i = first; i <= last; ++i) {
        // Looking up a missing index inserts a null pointer, and the reference lets the new row be
        // stored straight into that place.
        SuggestionRow *&row = m_built[i];
        if (!row) {
            row = new SuggestionRow(m_shown[i], selected == i, m_rows);
            // The click carries the path, not the row or its index: either may be out of date when
            // the timer fires.
            const QString path = m_shown[i].path;
            // After the click has returned: the answer rebuilds the rows, this one among them.
            connect(row, &QAbstractButton::clicked, this,
                    [this, path] { QTimer::singleShot(0, this, [this, path] { m_model.selectSuggestion(path); }); });
            row->show();
        }
        // Kept rows are set again too, since the container's width may have changed.
        row->setGeometry(0, int(i) * rowHeight, m_rows->width(), rowHeight);
    }
}

void SuggestionDropdown::followSelection()
{
    // Only a move of the selection scrolls: a list the operator scrolled by hand stays where it
    // is while the selection does not change (a Down key on the last row, say).
    const std::optional<qsizetype> selected = m_model.selectedIndex();
    if (!selected) {
        m_followed.reset();
        return;
    }
    // The index is checked against the rows shown, as the list may hold fewer than the selection
    // points to.
    if (*selected >= m_shown.size() || !m_scroll->isVisible() || selected == m_followed)
        return;
    m_followed = selected;
    // Just far enough to bring the row into view, gliding there.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const QRect row(0, int(*selected) * rowHeight, m_rows->width(), rowHeight);
    const int viewport = m_scroll->viewport()->height();
    // Starts from the present position, so a row already in full view moves nothing. In a view 200
    // high at 0, a row from 240 to 280 lies below the edge and gives 280 - 200 = 80. The 1 is
    // added because QRect's bottom is the last pixel inside.
    int target = bar->value();
    if (row.top() < target)
        target = row.top();
    else if (row.bottom() + 1 > target + viewport)
        target = row.bottom() + 1 - viewport;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    // Being at the target is not enough while a glide is running, as that glide may be passing
    // through on its way elsewhere.
    if (target == bar->value() && !m_listScroll.isMoving())
        return;
    // Scrolling by hand moves the bar but not this value, so the glide first takes up the bar's
    // real position; otherwise the list would jump before moving.
    m_listScroll.jumpTo(double(bar->value()));
    m_listScroll.setTarget(double(target));
}

void SuggestionDropdown::place()
{
    // The whole panel, its ground and outline with it, stands 1 pt in from each end of the bar.
    const QPoint topLeft = m_anchor->mapTo(window(), QPoint(panelInset, barHeightOffset));
    // A bar 600 wide gives 598; one 400 wide gives the minimum of 460, and the panel then reaches
    // past the bar's right end.
    const int width = std::max(panelMinimumWidth, m_anchor->width() - 2 * panelInset);
    // Applies pending layout changes first, so the height below is not read from an outdated
    // arrangement.
    layout()->activate();
    const int height = 30 + 1 + (m_notice->isVisible() ? 44 : m_scroll->height());
    setGeometry(topLeft.x(), topLeft.y(), width, height);
    // The rounded corners follow the panel's size, so the list's mask is cut again after each
    // placement.
    clipList();
}

} // namespace obre

#include "moc_SuggestionDropdown.cpp"
