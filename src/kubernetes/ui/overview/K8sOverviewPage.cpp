#include "kubernetes/ui/overview/K8sOverviewPage.h"

#include "core/OBRETime.h"

#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "kubernetes/ui/overview/K8sCrashLoopList.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/ui/workspace/PodCompactRow.h"
#include "kubernetes/workspace/K8sOverview.h"
#include "kubernetes/workspace/K8sOverviewPods.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/Symbols.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsEffect>
#include <QGridLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// How far past its sides a lit card may draw: grown to 1.01 about its centre, a card up to
// 1,000 wide reaches 5 past each side, and its bounds a pixel more.
constexpr int cardGrowthRoom = 6;

// A part of the page other than the cards, 12 from the page's sides.
void addInset(QWidget *body, QWidget *part)
{
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(cardGrowthRoom, 0, cardGrowthRoom, 0);
    inset->addWidget(part);
    static_cast<QVBoxLayout *>(body->layout())->addLayout(inset);
}

// Draws a card grown about its centre, so a lit card stands out a little from its neighbours.
class CardGrowth : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setScale(double scale)
    {
        if (scale == m_scale)
            return;
        m_scale = scale;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        const double dx = rect.width() * (m_scale - 1) / 2 + 1;
        const double dy = rect.height() * (m_scale - 1) / 2 + 1;
        return rect.adjusted(-dx, -dy, dx, dy);
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_scale == 1.0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap card = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, card);
        painter->restore();
    }

private:
    double m_scale = 1.0;
};

// A summary card; its texts are filled in by `updateCards`. Its frame is drawn here rather than
// by a style sheet: a change of colour is then a repaint, where a new sheet had the card and its
// labels polished again (all eight at once the first time the page has a cluster's figures,
// in the turn that shows it).
class CardButton : public QPushButton {
public:
    explicit CardButton(QWidget *parent)
        : QPushButton(parent)
    {
        setObjectName(QStringLiteral("K8sSummaryCard"));
        setCursor(Qt::PointingHandCursor);
        // The hover light comes and goes over 0.12 seconds, easing out.
        m_hover.setDuration(120);
        m_hover.setEasingCurve(QEasingCurve::OutQuad);
        m_hover.setStartValue(0.0);
        m_hover.setEndValue(1.0);
        // Lit, the card grows to 1.01 of its size.
        m_growth = new CardGrowth(this);
        setGraphicsEffect(m_growth);
        connect(&m_hover, &QVariantAnimation::valueChanged, this, [this] {
            m_growth->setScale(1.0 + 0.01 * lit());
            update();
        });
    }

    // How far the hover light is on, 0 to 1.
    double hover() const { return m_hover.currentValue().toDouble(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const double from = hover();
            m_hover.stop();
            m_hover.setStartValue(from);
            m_hover.setEndValue(event->type() == QEvent::Enter ? 1.0 : 0.0);
            m_hover.start();
        }
        return QPushButton::event(event);
    }

    // A card reached by the keyboard wears its colour, as under the pointer; a click's focus
    // does not (the card takes focus as it is pressed).
    void focusInEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason;
        m_growth->setScale(1.0 + 0.01 * lit());
        QPushButton::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        m_growth->setScale(1.0 + 0.01 * lit());
        QPushButton::focusOutEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A card reached by the keyboard is lit as one under the pointer.
        const double lit = this->lit();
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(k8sstyle::panel);
        painter.drawRoundedRect(frame, 7, 7);
        painter.setBrush(QColor(255, 255, 255, int(std::lround(255 * 0.06 * lit))));
        painter.drawRoundedRect(frame, 7, 7);
        QColor edge = k8sstyle::border;
        edge.setAlphaF(0.6 + 0.4 * lit);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 7, 7);
    }

private:
    double lit() const { return m_keyboardFocus && hasFocus() ? 1.0 : hover(); }

    QVariantAnimation m_hover;
    CardGrowth *m_growth = nullptr;
    bool m_keyboardFocus = false;
};

// The page's widgets get their fonts and colours set on them, not from style sheets: a sheet
// on each of its hundred-odd widgets had every one parsed and polished in the turn that first
// shows the page.
void setTextColor(QWidget *widget, const QColor &color)
{
    // A label on a button draws with the button's text role.
    QPalette palette;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    widget->setPalette(palette);
}

void setFontSize(QWidget *widget, int pixels, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    widget->setFont(font);
}

void setLook(QWidget *widget, const QColor &color, int pixels, QFont::Weight weight = QFont::Normal,
             qreal letterSpacing = 0)
{
    setFontSize(widget, pixels, weight, letterSpacing);
    setTextColor(widget, color);
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette;
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A rounded frame: a card's edge, and its fill when it has one.
class RoundedFrame : public QWidget {
public:
    RoundedFrame(QColor edge, QColor fill, qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_edge(edge)
        , m_fill(fill)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_edge, 1));
        painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    QColor m_edge;
    QColor m_fill;
    qreal m_radius;
};

QColor translucent(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// A table line: its stripe, and over it the accent's tint while it is the selected line or
// under the pointer. A header bar keeps its colour and has a hairline along its bottom.
class LineButton : public QPushButton {
public:
    LineButton(QColor stripe, bool header, QWidget *parent)
        : QPushButton(parent)
        , m_stripe(stripe)
        , m_header(header)
    {
        setFlat(true);
        if (header)
            setAttribute(Qt::WA_TransparentForMouseEvents);
        else
            setCursor(Qt::PointingHandCursor);
    }

    void setSelected(bool selected)
    {
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }
    bool isSelected() const { return m_selected; }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            update();
        return QPushButton::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The table's rounded corners clip the line: the part of it inside the frame's edge.
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        if (const QWidget *frame = parentWidget()) {
            QPainterPath inner;
            inner.addRoundedRect(QRectF(frame->rect()).adjusted(1, 1, -1, -1).translated(-QPointF(pos())), 6.5, 6.5);
            shape = shape.intersected(inner);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, m_stripe);
        if (m_header) {
            paintBottomHairline(painter, QRectF(rect()), translucent(k8sstyle::border, 0.4), devicePixelRatioF());
            return;
        }
        if (m_selected)
            painter.fillPath(shape, translucent(k8sstyle::accent, 0.2));
        else if (underMouse())
            painter.fillPath(shape, translucent(k8sstyle::accent, 0.1));
    }

private:
    QColor m_stripe;
    bool m_header;
    bool m_selected = false;
};

// Recent events shown at most, and the widths of an event line's cells (0: the rest).
constexpr int shownEvents = 10;

const QList<int> &eventCellWidths()
{
    static const QList<int> widths{16, 90, 120, 0, 50};
    return widths;
}

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    setLook(label, QColor(0xA0, 0xA0, 0xA0), 9, QFont::Bold, 0.5);
    label->setContentsMargins(0, 0, 0, 2);
    // Set in by half an "x", as a label with a frame is.
    label->setIndent(label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
    return label;
}

QWidget *tableFrame(QWidget *parent)
{
    auto *frame = new RoundedFrame(translucent(k8sstyle::border, 0.4), QColor(), 7, parent);
    frame->setObjectName(QStringLiteral("K8sOverviewTable"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    return frame;
}

// A table line; a cell "icon:<symbol>:<colour>" shows that symbol. The last cell of a header
// line and of an event line (the age) is right-aligned.
QPushButton *line(const QStringList &cells, const QList<int> &widths, int index, QWidget *parent, bool header = false,
                  bool lastRight = true)
{
    const QColor stripe =
        header ? QColor(0x19, 0x1A, 0x1B) : (index % 2 == 0 ? QColor(0x25, 0x25, 0x25) : QColor(0x1E, 0x1E, 0x1E));
    auto *row = new LineButton(stripe, header, parent);
    row->setFixedHeight(header ? 26 : 30);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    for (int i = 0; i < cells.size(); ++i) {
        // The first cell holds the symbol; the texts give way to a narrow page with "…".
        QLabel *cell = i == 0 ? new QLabel(row) : new ElidedLabel(row);
        if (cells.at(i).startsWith(QStringLiteral("icon:"))) {
            const QStringList parts = cells.at(i).split(QLatin1Char(':'));
            cell->setPixmap(Symbols::icon(parts.value(1), QColor::fromString(parts.value(2))).pixmap(9, 9));
        } else if (i > 0) {
            static_cast<ElidedLabel *>(cell)->setFullText(cells.at(i));
        }
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The column titles and an event's age are the small grey texts; the object's name is bright.
        const bool age = !header && i == 4;
        const QColor color = header || age ? QColor(0x6E, 0x6E, 0x6E)
            : i == 2                       ? QColor(0xE8, 0xE8, 0xE8)
                                           : QColor(0xA0, 0xA0, 0xA0);
        setLook(cell, color, header || age ? 9 : 10,
                header ? QFont::Bold : (i == 1 || i == 2 ? QFont::Medium : QFont::Normal), header ? 0.5 : 0);
        if (widths.at(i) > 0)
            cell->setFixedWidth(widths.at(i));
        if (i == 0)
            cell->setAlignment(Qt::AlignCenter);
        else if (lastRight && i == cells.size() - 1)
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(cell, widths.at(i) > 0 ? 0 : 1);
    }
    return row;
}

} // namespace

K8sOverviewPage::K8sOverviewPage(K8sWorkspaceState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_pods(new K8sOverviewPods(state.store(), state.clusterId(), this))
    , m_buildTimer(new QTimer(this))
    , m_body(new QWidget)
{
    setObjectName(QStringLiteral("K8sOverviewPage"));
    setWidgetResizable(true);
    setFrameShape(NoFrame);
    const QColor background(0x19, 0x1A, 0x1B);
    setBackground(this, background);
    m_body->setObjectName(QStringLiteral("K8sOverviewBody"));
    // In its place before it is filled, so that what it gets is polished once, where it stays.
    setWidget(m_body);
    setBackground(m_body, background);
    auto *column = new QVBoxLayout(m_body);
    // 12 around the page; the cards' grid reaches into it by the room a lit card grows into.
    column->setContentsMargins(12 - cardGrowthRoom, 12, 12 - cardGrowthRoom, 12);
    column->setSpacing(12);

    connect(m_pods, &K8sOverviewPods::countsChanged, this, [this] {
        if (!m_cardGrid || !m_crashList)
            return;
        updateCards();
        updateCrashLoopHeight();
        announceBuiltOnceRead();
    });

    // The pods are read (on a worker, for a large cluster) while the parts are made.
    m_pods->setFollowing(true);
    m_steps = buildSteps();
    m_buildTimer->setSingleShot(true);
    m_buildTimer->setInterval(0);
    connect(m_buildTimer, &QTimer::timeout, this, &K8sOverviewPage::runBuildSteps);
    m_buildTimer->start();
}

QList<std::function<void()>> K8sOverviewPage::buildSteps()
{
    QList<std::function<void()>> steps;
    steps << [this] { makeNotice(); };
    for (int i = 0; i < 8; ++i)
        steps << [this, i] { makeCard(i); };
    steps << [this] { updateCards(); };
    steps << [this] { makeEventsSection(); };
    // A line for each event shown; any more are made as the events come.
    const qsizetype lines = std::min<qsizetype>(m_state.clusterState().list<kube::KubeEvent>().size(), shownEvents);
    for (qsizetype i = 0; i < lines; ++i)
        steps << [this] {
            makeEventLine();
            const qsizetype index = m_events.size() - 1;
            const QList<const kube::KubeEvent *> latest =
                kube::latestEvents(m_state.clusterState().list<kube::KubeEvent>(), index + 1);
            if (index < latest.size())
                fillEventLine(index, *latest.at(index), QDateTime::currentDateTimeUtc());
        };
    steps << [this] { makeCrashSection(); };
    steps << [this] {
        static_cast<QVBoxLayout *>(m_body->layout())->addStretch(1);
        reload();
    };
    // Polished and laid out at the size it will be shown at, before it is in sight.
    steps << [this] {
        ensurePolished();
        if (parentWidget() && !isVisible())
            resize(parentWidget()->size());
        m_body->layout()->activate();
    };
    return steps;
}

void K8sOverviewPage::runBuildSteps()
{
    // A few milliseconds of the page's making a turn.
    constexpr qint64 budgetNs = 1'500'000;
    QElapsedTimer clock;
    clock.start();
    while (!m_steps.isEmpty() && clock.nsecsElapsed() < budgetNs)
        m_steps.takeFirst()();
    if (!m_steps.isEmpty()) {
        m_buildTimer->start();
        return;
    }
    m_built = true;
    announceBuiltOnceRead();
    // Waits for the pods no longer than a few frames: a large cluster's are shown as they come.
    if (!m_announced)
        QTimer::singleShot(200, this, [this] {
            if (!m_announced)
                announceBuilt();
        });
}

void K8sOverviewPage::announceBuilt()
{
    m_announced = true;
    emit built();
    // Not put in sight (another page was chosen meanwhile): it rests until it is.
    m_pods->setFollowing(m_active);
}

void K8sOverviewPage::announceBuiltOnceRead()
{
    if (!m_built || m_announced || m_pods->isReading())
        return;
    // The figures of the pods read meanwhile; the page comes in sight in a turn of its own,
    // not in the one that took the pods in.
    updateCards();
    updateCrashLoopHeight();
    QTimer::singleShot(0, this, [this] {
        if (!m_announced)
            announceBuilt();
    });
}

void K8sOverviewPage::finishBuilding()
{
    if (!m_built) {
        m_buildTimer->stop();
        while (!m_steps.isEmpty())
            m_steps.takeFirst()();
        m_built = true;
    }
    if (!m_announced)
        announceBuilt();
}

void K8sOverviewPage::setBuilding(bool building)
{
    if (m_built)
        return;
    m_pods->setFollowing(building || m_active);
    if (building)
        m_buildTimer->start();
    else
        m_buildTimer->stop();
}

void K8sOverviewPage::makeNotice()
{
    // Why there is nothing to show, in place of the cards.
    m_notice = new RoundedFrame(translucent(k8sstyle::border, 0.6), QColor(0x1E, 0x1F, 0x21), 8, m_body);
    m_notice->setObjectName(QStringLiteral("K8sOverviewNotice"));
    auto *noticeGrid = new QGridLayout(m_notice);
    noticeGrid->setContentsMargins(16, 14, 16, 14);
    noticeGrid->setHorizontalSpacing(10);
    noticeGrid->setVerticalSpacing(4);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeTitle = new QLabel(m_notice);
    m_noticeTitle->setObjectName(QStringLiteral("K8sOverviewNoticeTitle"));
    setLook(m_noticeTitle, QColor(0xE8, 0xE8, 0xE8), 13, QFont::DemiBold);
    m_noticeDetail = new QLabel(m_notice);
    m_noticeDetail->setObjectName(QStringLiteral("K8sOverviewNoticeDetail"));
    m_noticeDetail->setWordWrap(true);
    m_noticeDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLook(m_noticeDetail, QColor(0xA0, 0xA0, 0xA0), 11);
    noticeGrid->addWidget(m_noticeIcon, 0, 0, Qt::AlignTop);
    noticeGrid->addWidget(m_noticeTitle, 0, 1);
    noticeGrid->addWidget(m_noticeDetail, 1, 1);
    noticeGrid->setColumnStretch(1, 1);
    addInset(m_body, m_notice);
    m_notice->ensurePolished();

    // A lit card grows past its own edges, and its parent cuts off what it draws outside
    // itself: the grid takes that room beside its cards.
    m_cardGrid = new QWidget(m_body);
    auto *cards = new QGridLayout(m_cardGrid);
    cards->setContentsMargins(cardGrowthRoom, 0, cardGrowthRoom, 0);
    cards->setSpacing(8);
    m_body->layout()->addWidget(m_cardGrid);
    m_cardGrid->installEventFilter(this);
}

void K8sOverviewPage::makeCard(int i)
{
    Card card;
    card.button = new CardButton(m_cardGrid);
    auto *row = new QHBoxLayout(card.button);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(10);
    // A button takes its size from its own text, not its layout: the card holds its parts.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    card.icon = new QLabel(card.button);
    card.icon->setFixedWidth(18);
    card.icon->setAlignment(Qt::AlignCenter);
    card.value = new QLabel(card.button);
    card.value->setObjectName(QStringLiteral("K8sSummaryValue"));
    setLook(card.value, QColor(0xE8, 0xE8, 0xE8), 15, QFont::Bold);
    card.label = new QLabel(card.button);
    card.label->setObjectName(QStringLiteral("K8sSummaryLabel"));
    setLook(card.label, QColor(0xA0, 0xA0, 0xA0), 9, QFont::Medium, 0.2);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(1);
    figures->addWidget(card.value);
    figures->addWidget(card.label);
    card.sub = new QLabel(card.button);
    card.sub->setObjectName(QStringLiteral("K8sSummarySub"));
    setLook(card.sub, QColor(0x6E, 0x6E, 0x6E), 9);
    card.sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(card.icon);
    row->addLayout(figures);
    // A gap of at least 4 before the note, with the spacing on either side of it; the box puts
    // its spacing only between the parts, not around a spacer.
    row->addSpacing(row->spacing() + 4);
    row->addStretch(1);
    row->addWidget(card.sub);
    for (QLabel *part : {card.icon, card.label, card.value, card.sub})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(card.button, &QPushButton::clicked, this, [this, i] {
        const QList<K8sSummaryCard> shown =
            summaryCards(m_state.clusterState(), m_pods->running(), m_pods->crashLooping());
        emit navigate(shown.at(i).navigate);
    });
    static_cast<QGridLayout *>(m_cardGrid->layout())->addWidget(card.button, i / 4, i % 4);
    card.button->ensurePolished();
    m_cards << card;
}

void K8sOverviewPage::makeEventsSection()
{
    QWidget *events = nullptr;
    m_eventsSection = makeSection(QStringLiteral("Recent Events"), &events);
    events->layout()->addWidget(line(
        {{}, QStringLiteral("REASON"), QStringLiteral("OBJECT"), QStringLiteral("MESSAGE"), QStringLiteral("AGE")},
        eventCellWidths(), 0, events, true));
    m_eventsTable = events;
    addInset(m_body, m_eventsSection);
    // Hidden until it has events to show.
    m_eventsSection->setVisible(!m_state.clusterState().list<kube::KubeEvent>().isEmpty());
    m_eventsSection->ensurePolished();
    m_eventAges = new K8sAgeTicker(
        m_eventsSection,
        [this](const QDateTime &now) {
            return k8sFirstAgeChangeInMs(
                m_events,
                [this](const EventLine &line) {
                    return line.row->isVisibleTo(m_eventsTable) ? line.ageSinceMs : K8sRow::noAge;
                },
                now);
        },
        [this](const QDateTime &now) {
            for (const EventLine &line : std::as_const(m_events)) {
                auto *age = static_cast<ElidedLabel *>(line.cells.last());
                if (const QString text = k8sAgeText(line.ageSinceMs, now); age->fullText() != text)
                    age->setFullText(text);
            }
        });
}

void K8sOverviewPage::makeCrashSection()
{
    QWidget *crashTable = nullptr;
    m_crashSection = makeSection(QStringLiteral("CrashLoopBackOff Pods"), &crashTable);
    m_crashList = new K8sCrashLoopList(*m_pods, crashTable);
    m_crashList->setObjectName(QStringLiteral("K8sCrashLoopList"));
    crashTable->layout()->addWidget(m_crashList);
    addInset(m_body, m_crashSection);
    m_crashSection->ensurePolished();
}

void K8sOverviewPage::makeEventLine()
{
    const int index = int(m_events.size());
    EventLine made;
    made.row = line({{}, {}, {}, {}, {}}, eventCellWidths(), index, m_eventsTable);
    made.cells = made.row->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    connect(made.row, &QPushButton::clicked, this, [this, index] { emit eventSelected(m_events.at(index).id); });
    m_eventsTable->layout()->addWidget(made.row);
    made.row->ensurePolished();
    m_events << made;
}

K8sOverviewPage::~K8sOverviewPage() = default;

QWidget *K8sOverviewPage::makeSection(const QString &title, QWidget **table)
{
    auto *section = new QWidget(m_body);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sectionHeader(title, section));
    *table = tableFrame(section);
    column->addWidget(*table);
    return section;
}

void K8sOverviewPage::showEvent(QShowEvent *event)
{
    finishBuilding();
    QScrollArea::showEvent(event);
    if (!event->spontaneous())
        setActive(true);
}

void K8sOverviewPage::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    if (!event->spontaneous())
        setActive(false);
}

void K8sOverviewPage::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // While it is being made it follows, to have the pods when it is shown.
    m_pods->setFollowing(active || !m_built);
    if (active)
        reload();
}

void K8sOverviewPage::reload()
{
    const KubernetesClusterRuntimeState &state = m_state.clusterState();
    const std::optional<K8sOverviewNotice> notice = overviewNotice(state);
    m_notice->setVisible(notice.has_value());
    m_cardGrid->setVisible(!notice);
    if (notice) {
        const QString tint = notice->isError ? QStringLiteral("#F87171") : QStringLiteral("#3B82F6");
        m_noticeIcon->setPixmap(Symbols::icon(notice->isError ? QStringLiteral("exclamationmark.triangle.fill")
                                                              : QStringLiteral("info.circle"),
                                              QColor::fromString(tint))
                                    .pixmap(16, 16));
        m_noticeTitle->setText(notice->title);
        m_noticeDetail->setText(notice->detail);
        m_eventsSection->hide();
        m_crashSection->hide();
        return;
    }
    updateCards();
    updateEvents();
    updateCrashLoopHeight();
}

bool K8sOverviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cardGrid && event->type() == QEvent::Resize)
        placeCards();
    return QWidget::eventFilter(watched, event);
}

void K8sOverviewPage::placeCards()
{
    auto *grid = static_cast<QGridLayout *>(m_cardGrid->layout());
    int need = 0;
    for (const Card &card : std::as_const(m_cards))
        need = std::max(need, card.button->layout()->minimumSize().width());
    const int width = m_cardGrid->width() - 2 * cardGrowthRoom;
    int columns = 1;
    for (const int candidate : {4, 2})
        if (candidate * need + (candidate - 1) * grid->horizontalSpacing() <= width) {
            columns = candidate;
            break;
        }
    if (columns == m_cardColumns)
        return;
    m_cardColumns = columns;
    for (int i = 0; i < m_cards.size(); ++i)
        grid->addWidget(m_cards.at(i).button, i / columns, i % columns);
    // More rows: the page gives the grid their height.
    m_cardGrid->updateGeometry();
}

void K8sOverviewPage::updateCards()
{
    if (!m_cardGrid->isVisible() && m_notice->isVisible())
        return;
    const QList<K8sSummaryCard> cards =
        summaryCards(m_state.clusterState(), m_pods->running(), m_pods->crashLooping());
    // The cards' widths, and with them the columns, change only with what they show.
    bool changed = false;
    for (int i = 0; i < m_cards.size() && i < cards.size(); ++i) {
        Card &card = m_cards[i];
        const K8sSummaryCard &summary = cards.at(i);
        if (card.shownColor != summary.color) {
            changed = true;
            card.shownColor = summary.color;
            card.shownIcon.clear();
        }
        if (card.shownIcon != summary.icon) {
            changed = true;
            card.shownIcon = summary.icon;
            card.icon->setPixmap(Symbols::icon(summary.icon, QColor::fromString(summary.color)).pixmap(13, 13));
        }
        const QString &label = summary.label;
        if (card.label->text() != label) {
            changed = true;
            card.label->setText(label);
            // Every card opens its kind's table.
            card.button->setToolTip(QStringLiteral("Open ") + summary.label);
        }
        const QString value = QString::number(summary.value);
        if (card.value->text() != value) {
            changed = true;
            card.value->setText(value);
        }
        if (card.sub->text() != summary.sub) {
            changed = true;
            card.sub->setText(summary.sub);
        }
    }
    if (changed)
        placeCards();
}

void K8sOverviewPage::updateEvents()
{
    const QList<const kube::KubeEvent *> events =
        kube::latestEvents(m_state.clusterState().list<kube::KubeEvent>(), shownEvents);
    m_eventsSection->setVisible(!events.isEmpty());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < shownEvents; ++i) {
        if (i >= events.size()) {
            if (i < m_events.size()) {
                m_events[i].row->hide();
                m_events[i].id.clear();
            }
            continue;
        }
        // A line is made the first time there is an event for it.
        if (i == m_events.size())
            makeEventLine();
        fillEventLine(i, *events.at(i), now);
    }
}

void K8sOverviewPage::fillEventLine(qsizetype i, const kube::KubeEvent &event, const QDateTime &now)
{
    EventLine &line = m_events[i];
    const bool warning = event.type == u"Warning";
    const QString icon = warning ? QStringLiteral("warning") : QStringLiteral("info");
    if (line.shownIcon != icon) {
        line.shownIcon = icon;
        line.cells.at(0)->setPixmap(
            Symbols::icon(warning ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle.fill"),
                          QColor::fromString(warning ? QStringLiteral("#F59E0B") : QStringLiteral("#3B82F6")))
                .pixmap(9, 9));
    }
    // The age counts from when the event was last seen; its tooltip is that moment in full.
    const std::optional<QDateTime> lastSeen =
        event.lastTimestamp ? OBRETime::parseISO(*event.lastTimestamp) : std::nullopt;
    const QStringList texts{event.reason.value_or(QString()),
                            event.involvedObject ? event.involvedObject->name.value_or(QString()) : QString(),
                            event.message.value_or(QString()),
                            OBRETime::format(lastSeen, OBRETime::Style::relativeShort, now)};
    for (int cell = 0; cell < texts.size(); ++cell) {
        auto *label = static_cast<ElidedLabel *>(line.cells.at(cell + 1));
        if (label->fullText() != texts.at(cell))
            label->setFullText(texts.at(cell));
    }
    line.cells.last()->setToolTip(lastSeen && lastSeen->isValid() ? OBRETime::fullText(*lastSeen) : QString());
    line.ageSinceMs = k8sAgeSinceMs(lastSeen);
    line.id = event.id();
    static_cast<LineButton *>(line.row)->setSelected(!m_selectedEventId.isEmpty() && line.id == m_selectedEventId);
    line.row->show();
    if (m_eventAges)
        m_eventAges->schedule();
}

void K8sOverviewPage::setSelectedEventId(const QString &id)
{
    m_selectedEventId = id;
    for (const EventLine &line : std::as_const(m_events))
        static_cast<LineButton *>(line.row)->setSelected(!id.isEmpty() && line.id == id);
}

bool K8sOverviewPage::isEventLineSelected(qsizetype index) const
{
    return index < m_events.size() && static_cast<LineButton *>(m_events.at(index).row)->isSelected();
}

void K8sOverviewPage::updateCrashLoopHeight()
{
    const int rows = m_pods->rowCount();
    m_crashSection->setVisible(rows > 0 && !m_notice->isVisible());
    const int height = std::min(rows, visibleCrashLoopRows) * podCompactRowHeight();
    if (m_crashList->height() != height)
        m_crashList->setFixedHeight(height);
}

} // namespace obre

#include "moc_K8sOverviewPage.cpp"
