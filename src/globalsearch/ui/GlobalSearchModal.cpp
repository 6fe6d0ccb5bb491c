/*
 * Builds the palette's widgets and keeps them in step with m_state, which holds the query, the
 * hits and the selected rank. Typing goes from the field through queryChanged into the state, and
 * refreshResults then copies the outcome to the list model, the labels and the sizes. The field
 * keeps the focus, so an event filter catches the navigation keys, and a click on a hit leaves by
 * the same path as Return. Sizing depends on order: the rows are measured, fitList limits the
 * list, placePanel sizes the panel and lays the glow over it, and showSelection scrolls last.
 */
#include "globalsearch/ui/GlobalSearchModal.h"

#include "globalsearch/GlobalSearchListModel.h"
#include "globalsearch/ui/SearchResultRowDelegate.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/Symbols.h"

#include <QGraphicsDropShadowEffect>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

constexpr int panelWidth = 700;
constexpr int panelTop = 80;
// Caps the whole list, listBottomPadding included, because the measured height in refreshResults
// starts from that padding.
constexpr int listMaxHeight = 520;
constexpr int panelBottomMargin = 8; // the least space under the panel
constexpr int listBottomPadding = 10;

// The label is made without a parent; the layout it is added to gives it one, and with that an
// owner.
QLabel *searchText(const QString &value, int pixelSize, const char *color, QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(value);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(color)));
    return label;
}

// A key cap: its text on a rounded fill with an outline half a point wide, which a style
// sheet would draw a whole pixel wide.
class SearchKeyCap : public QLabel {
public:
    SearchKeyCap(const QString &key, int pixelSize, const char *color, int padX, int padY, int radius)
        : QLabel(key)
        , m_radius(radius)
    {
        QFont f = font();
        f.setPixelSize(pixelSize);
        // The 11-pixel cap beside the field gets the heavier weight, the 9-pixel caps in the
        // footer the normal one.
        f.setWeight(pixelSize >= 11 ? QFont::Medium : QFont::Normal);
        setFont(f);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(color)));
        // The padding is set as contents margins so that the label's size hint includes it and the
        // layout leaves room for the fill around the text.
        setContentsMargins(padX, padY, padX, padY);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner scope ends this painter before QLabel::paintEvent opens its own; two
            // painters may not be active on one widget at the same time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // Inset by half the pen's width, so the stroke is not clipped: on a cap 40 wide the
            // outline runs from 0.25 to 39.75 and its stroke covers exactly 0 to 40.
            const QRectF outline = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            p.setPen(QPen(QColor(0x34, 0x37, 0x3F), 0.5));
            p.setBrush(QColor(0x19, 0x1A, 0x1B));
            p.drawRoundedRect(outline, m_radius, m_radius);
        }
        QLabel::paintEvent(event);
    }

private:
    int m_radius;
};

// The panel's outline and the blue glow over its edge: its rounded outline stroked 3 points wide in #3B82F6 at
// 55 %, blurred with radius 6 (taken as the Gaussian's standard deviation). Drawn as rings a
// pixel wide at each distance from the edge, each as strong as the blurred stroke is there;
// it lies over the panel and takes no clicks.
class PanelGlow : public QWidget {
public:
    static constexpr int reach = 18; // three standard deviations

    explicit PanelGlow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("GlobalSearchPanelGlow"));
        // Only the rings: a window's style sheet must not give it a background.
        setStyleSheet(QStringLiteral("#GlobalSearchPanelGlow { background: transparent; }"));
    }

    // The strength of the blurred stroke at a distance from the edge (outwards positive).
    static double strength(double distance)
    {
        // Blurring a band with a Gaussian gives the difference of the cumulative distribution at
        // the band's two sides. On the edge itself that is about 0.197, which times 0.55 makes an
        // alpha near 0.11; at 17.5 pixels it has dropped below 0.002, so the rings can stop there
        // without a visible step.
        constexpr double sigma = 6.0;
        constexpr double halfWidth = 1.5;
        const auto cdf = [](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
        return 0.55 * (cdf(distance + halfWidth) - cdf(distance - halfWidth));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // Undoes the enlargement made in placePanel, which gives this widget the panel's rectangle
        // grown by reach on each side. Both must use the same reach, or the rings leave the
        // panel's edge.
        const QRectF edge = QRectF(rect()).adjusted(reach, reach, -reach, -reach);
        // The panel's outline, 1.5 points of white at 35 % inside its edge, under the glow.
        p.setPen(QPen(QColor(255, 255, 255, 89), 1.5));
        p.drawRoundedRect(edge.adjusted(0.75, 0.75, -0.75, -0.75), 12 - 0.75, 12 - 0.75);
        QColor ring(0x3B, 0x82, 0xF6);
        // Draws 36 rings centred on half pixels, from 17.5 inside the edge to 17.5 outside, so
        // that neighbouring rings one pixel wide meet without overlapping along the straight
        // sides.
        for (int step = -reach; step < reach; ++step) {
            const double distance = step + 0.5;
            ring.setAlphaF(float(strength(distance)));
            p.setPen(QPen(ring, 1.0));
            const QRectF r = edge.adjusted(-distance, -distance, distance, distance);
            // The radius changes with the distance to keep the corners concentric with the panel's
            // 12. More than 12 inside the edge it would turn negative (12 - 17.5 = -5.5), so those
            // rings get square corners.
            const double radius = std::max(0.0, 12.0 + distance);
            p.drawRoundedRect(r, radius, radius);
        }
    }
};

// The results list: clicks on a hit row run it, other rows take no clicks.
class ResultsView : public QListView {
public:
    ResultsView(std::function<void(int rank)> clicked, QWidget *parent)
        : QListView(parent)
        , m_clicked(std::move(clicked))
    {
        setFrameShape(QFrame::NoFrame);
        // The view's own selection stays off: the selected row is marked by the model's
        // SelectedRole, which follows the rank in m_state.
        setSelectionMode(QAbstractItemView::NoSelection);
        // Clicking or scrolling the list must not take the focus from the field, or typing and the
        // arrow keys would stop working.
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        // Hover tracking makes the view repaint the row under the pointer with State_MouseOver,
        // which the row delegate turns into a highlight.
        setAttribute(Qt::WA_Hover);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(false);
        // A long title wraps, so rows are measured again when the width changes.
        setResizeMode(QListView::Adjust);
        // The space under the last row stays below it when the list is scrolled to its end.
        setViewportMargins(0, 0, 0, listBottomPadding);
        setStyleSheet(QStringLiteral(
            "QListView { background: #282929; }"
            " QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
            " QScrollBar::handle:vertical { background: rgba(255,255,255,0.25); border-radius: 2px; min-height: 24px; }"
            " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    }

protected:
    // A hit runs on release of the left button, by the row under the pointer at that moment. What
    // is passed on is the hit's rank, not its row, as headers and dividers take up rows too. The
    // rank is read out as a plain int before the callback, which ends up replacing the model's
    // contents.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid()
            && GlobalSearchListModel::RowKind(index.data(GlobalSearchListModel::KindRole).toInt())
                == GlobalSearchListModel::RowKind::hit)
            m_clicked(index.data(GlobalSearchListModel::RankRole).toInt());
    }
    // The press stops here and does not reach QListView, so the view starts no selection or drag
    // of its own.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void(int)> m_clicked;
};

} // namespace

// Creates the child widgets, wires them up and shows the first state. The event filter and the
// connections come after the widgets they refer to, and refreshResults comes after all of them
// since it touches nearly every one.
GlobalSearchModal::GlobalSearchModal(Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
    , m_state([this] {
        // m_hooks is declared ahead of m_state, so it is already filled whenever the state calls
        // this. Without a sources hook the search has no results.
        return m_hooks.sources ? buildGlobalSearchResults(m_hooks.sources()) : QList<GlobalSearchResult>{};
    })
{
    setObjectName(QStringLiteral("GlobalSearchModal"));
    setFocusPolicy(Qt::StrongFocus);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("GlobalSearchPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    // Its outline is painted over it with the glow: a style sheet draws borders in whole pixels.
    m_panel->setStyleSheet(QStringLiteral("#GlobalSearchPanel { background: #282929; border-radius: 12px; }"
                                          " #GlobalSearchPanel > QWidget { background: transparent; }"));
    // With the width fixed, adjustSize in placePanel changes only the height, and the rows'
    // wrapping does not depend on the window's width.
    m_panel->setFixedWidth(panelWidth);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 115));
    m_panel->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    // A child of the modal rather than of the panel, because it extends beyond the panel and a
    // child would be clipped to it.
    m_glow = new PanelGlow(this);

    auto *searchRow = new QWidget;
    auto *search = new QHBoxLayout(searchRow);
    search->setContentsMargins(18, 12, 18, 12);
    search->setSpacing(12);
    auto *glass = new QLabel;
    glass->setStyleSheet(QStringLiteral("background: transparent;"));
    glass->setPixmap(
        Symbols::icon(QStringLiteral("magnifyingglass"), QColor(QStringLiteral("#6E6E6E"))).pixmap(20, 20));
    search->addWidget(glass);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("GlobalSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search sessions, clusters\u2026"));
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; font-size: 18px; border: none; }"));
    search->addWidget(m_field, 1);
    m_clear = new QToolButton;
    m_clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), QColor(QStringLiteral("#6E6E6E"))));
    m_clear->setIconSize(QSize(14, 14));
    m_clear->setAutoRaise(true);
    // Takes no focus, so after clearing the query the user can go on typing at once.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    search->addWidget(m_clear);
    search->addWidget(new SearchKeyCap(QStringLiteral("ESC"), 11, "#A0A0A0", 6, 3, 4));
    column->addWidget(searchRow);
    m_searchHairline = new HairlineRule(QColor(0x34, 0x37, 0x3F));
    m_searchHairline->setObjectName(QStringLiteral("GlobalSearchRowHairline"));
    column->addWidget(m_searchHairline);

    m_noResults = new QWidget;
    auto *none = new QHBoxLayout(m_noResults);
    none->setContentsMargins(20, 12, 20, 12);
    auto *noneGlass = new QLabel;
    noneGlass->setStyleSheet(QStringLiteral("background: transparent;"));
    noneGlass->setPixmap(
        Symbols::icon(QStringLiteral("magnifyingglass"), QColor(QStringLiteral("#6E6E6E"))).pixmap(13, 13));
    none->addWidget(noneGlass);
    m_noResultsText = searchText({}, 13, "#A0A0A0");
    none->addWidget(m_noResultsText);
    none->addStretch(1);
    column->addWidget(m_noResults);

    m_model = new GlobalSearchListModel(this);
    // A click first makes the clicked rank the selected one, then goes the way of Return, so both
    // run hits through the same code.
    m_list = new ResultsView(
        [this](int rank) {
            m_state.setSelectedIndex(rank);
            activateSelected();
        },
        m_panel);
    m_list->setItemDelegate(new SearchResultRowDelegate(m_list));
    m_list->setModel(m_model);
    column->addWidget(m_list);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("GlobalSearchFooter"));
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new HairlineRule(QColor(0x34, 0x37, 0x3F, 102)));
    auto *hints = new QHBoxLayout;
    hints->setContentsMargins(20, 10, 20, 10);
    hints->setSpacing(14);
    for (const auto &[key, label] : {std::pair{"\u2191\u2193", "Navigate"}, {"\u21A9", "Open"}, {"Esc", "Close"}}) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(4);
        hint->addWidget(new SearchKeyCap(QString::fromUtf8(key), 9, "#6E6E6E", 4, 1, 3));
        hint->addWidget(searchText(QString::fromUtf8(label), 9, "#A0A0A0"));
        hints->addLayout(hint);
    }
    hints->addStretch(1);
    m_count = searchText({}, 11, "#6E6E6E", QFont::Medium);
    hints->addWidget(m_count);
    footerColumn->addLayout(hints);
    column->addWidget(footer);

    // Focus given to the modal lands in the field, so a caller need not know about the field.
    setFocusProxy(m_field);
    // The filter sees the field's key presses before QLineEdit does, which is what lets the arrows
    // and Return steer the list while the text cursor stays in the field.
    m_field->installEventFilter(this);
    m_panel->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &GlobalSearchModal::queryChanged);
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    refreshResults();
    // Covers the parent at its present size; when the modal is resized later, resizeEvent fits the
    // list and the panel again.
    if (parent)
        setGeometry(parent->rect());
}

void GlobalSearchModal::queryChanged(const QString &text)
{
    m_state.setQuery(text);
    refreshResults();
}

// Brings all widgets in line with the state after a change of query or a reset. Visibility is
// settled before measuring, since hidden widgets take no part in the panel's layout and so change
// the height left for the list.
void GlobalSearchModal::refreshResults()
{
    const QString &query = m_state.query();
    const QList<GlobalSearchResult> &hits = m_state.filteredResults();
    m_clear->setVisible(!query.isEmpty());
    m_searchHairline->setVisible(!query.isEmpty());
    // Needs a query as well as no hits: an empty field shows no message, just the bare search row
    // and the footer.
    m_noResults->setVisible(!query.isEmpty() && hits.isEmpty());
    m_noResultsText->setText(QStringLiteral("No results for \"") + query + u'"');
    m_list->setVisible(!hits.isEmpty());
    m_model->setResults(hits);
    m_model->setSelectedRank(m_state.selectedIndex());
    // Rows are as tall as their titles need at the list's width.
    if (QLayout *layout = m_panel->layout())
        layout->activate();
    // Adding stops once the cap is reached, so a long result list is not measured to its end and
    // the sum may fall short of the full content. With a header of 42 and hits of, say, 54, it
    // goes 10, 52, 106 and so on to 538 after nine hits; fitList then uses 520.
    m_listContentHeight = listBottomPadding;
    for (int row = 0; row < m_model->rowCount() && m_listContentHeight < listMaxHeight; ++row)
        m_listContentHeight += m_list->sizeHintForRow(row);
    fitList();
    m_count->setVisible(!hits.isEmpty());
    m_count->setText(QString::number(hits.size())
                     + (hits.size() == 1 ? QStringLiteral(" result") : QStringLiteral(" results")));
    placePanel();
    // Comes last because centring the selected row needs the list's final height.
    showSelection();
}

void GlobalSearchModal::fitList()
{
    // At most 520 tall, and in a low window no taller than leaves the footer on screen.
    const int others = m_panel->layout() ? m_panel->layout()->sizeHint().height() - m_list->height() : 0;
    // In a window 600 high with 100 taken by the other rows, 600 - 80 - 8 - 100 leaves 412, so a
    // longer list gets 412 and scrolls. In a very low window the result is negative, which the
    // lower bound of 0 below catches.
    const int room = height() - panelTop - panelBottomMargin - others;
    m_list->setFixedHeight(std::max(0, std::min({m_listContentHeight, listMaxHeight, room})));
}

// Passes the state's rank to the model and scrolls to its row. A rank counts hits alone while a
// row also counts headers and dividers, hence the lookup; a negative row means there is nothing to
// scroll to.
void GlobalSearchModal::showSelection()
{
    m_model->setSelectedRank(m_state.selectedIndex());
    const int row = m_model->rowOfRank(m_state.selectedIndex());
    if (row >= 0)
        m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
}

void GlobalSearchModal::activateSelected()
{
    // Held as a local copy, so it stays valid whatever the run hook does to the state.
    const std::optional<GlobalSearchTarget> target = m_state.selectedTarget();
    if (!target)
        return;
    // Runs before dismiss, which empties the state. Members are used again afterwards, so the hook
    // must not delete the modal before it returns.
    if (m_hooks.run)
        m_hooks.run(*target);
    dismiss();
}

void GlobalSearchModal::dismiss()
{
    m_state.reset();
    // Without the blocker, clear() would emit textChanged and queryChanged would put a query
    // through the state that was just reset. The refresh is therefore called by hand; dismissed()
    // comes from the modal, not the field, and is not blocked.
    const QSignalBlocker blocker(m_field);
    m_field->clear();
    refreshResults();
    // Emitted last, so listeners find the palette already emptied.
    emit dismissed();
}

// Returning true swallows the key, so the field does not act on it as well; other keys fall
// through to normal editing. Modifiers are not looked at: Shift with Return opens the hit too.
bool GlobalSearchModal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_field || watched == m_panel)) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Escape:
            dismiss();
            return true;
        case Qt::Key_Up:
            m_state.moveUp();
            showSelection();
            return true;
        case Qt::Key_Down:
            m_state.moveDown();
            showSelection();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateSelected();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles an Escape that reaches the modal by another way than the field or the panel, whose
// presses the filter has already taken.
void GlobalSearchModal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

void GlobalSearchModal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black at about 55 % (140 of 255) over whatever the parent shows beneath.
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

void GlobalSearchModal::mousePressEvent(QMouseEvent *event)
{
    // Presses on bare parts of the panel can travel up to here, hence the test. The glow lets the
    // mouse through, so a press on its outer part counts as the backdrop and closes.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void GlobalSearchModal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rows are not measured again: the panel's width is fixed, so their heights hold and only
    // the room below has changed.
    fitList();
    placePanel();
    showSelection();
}

void GlobalSearchModal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placePanel();
    m_field->setFocus(Qt::OtherFocusReason);
}

// Needs the list's height settled by fitList, as adjustSize takes the panel's height from its
// layout. A window 1200 wide puts the panel at 250; one narrower than 700 gives a negative
// position, and the panel overhangs both sides equally.
void GlobalSearchModal::placePanel()
{
    m_panel->adjustSize();
    m_panel->move((width() - panelWidth) / 2, panelTop);
    m_glow->setGeometry(m_panel->geometry().adjusted(-PanelGlow::reach, -PanelGlow::reach, PanelGlow::reach,
                                                     PanelGlow::reach));
    // Keeps the glow above the panel, whose background would otherwise hide the outline and the
    // inner rings.
    m_glow->raise();
    update();
}

} // namespace obre

#include "moc_GlobalSearchModal.cpp"
