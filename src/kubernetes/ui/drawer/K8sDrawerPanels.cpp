/*
 * Fills the drawer's Events, Activity and Port Forwards panels and holds the row, label and
 * empty-state helpers they are built from. Each panel is a stack of two faces, the empty state and
 * a K8sDrawerList. Its reload() reads the store, the operations or the forward manager, builds new
 * row widgets, hands them to setRows() and picks the face. Signals of those sources start the
 * reloads, and the Events panel gathers bursts of them for 100 ms. Between reloads the Activity
 * panel rewrites just its start times, once a second while it is on screen.
 */
#include "kubernetes/ui/drawer/K8sDrawerPanels.h"

#include "core/OBRETime.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/OBRETimeText.h"
#include "platform/ui/Symbols.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

// The order is fixed: index 0 is the empty state and index 1 the list. The panels' reload() and
// showsEmptyState() use these numbers directly.
QStackedWidget *faces(QWidget *owner, QWidget *empty, QWidget *list)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *stack = new QStackedWidget(owner);
    stack->addWidget(empty);
    stack->addWidget(list);
    column->addWidget(stack);
    return stack;
}

// Sets font and palette on the label itself, keeping whatever else the label's font already has,
// such as its family.
void styleDrawerLabel(QLabel *label, int pixelSize, QFont::Weight weight, const QColor &color)
{
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    styleDrawerLabel(label, pixelSize, weight, color);
    return label;
}

// A label that shows as much of its one line as fits, the rest elided.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;
    // One line high whatever line breaks the text holds.
    QSize sizeHint() const override
    {
        // simplified() turns line breaks and runs of spaces into single spaces, so "a\n  b" is
        // measured as "a b", just as paintEvent() draws it.
        return {fontMetrics().horizontalAdvance(text().simplified()), fontMetrics().height()};
    }
    // A minimum width of 0 lets the layout squeeze the label below its text. Otherwise a long
    // message would push the row wider than the list, which has no horizontal scroll bar.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    // Replaces QLabel's own drawing. Only the painted line is shortened: text() keeps the full
    // message, and that is what K8sDrawerList::rowTexts() returns.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QString line = text().simplified();
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(line, Qt::ElideRight, width()));
    }
};

// A filled dot, or a small turning arc while something runs.
class StatusMark : public QWidget {
public:
    // `frame`: the square the mark is centred in (at least its diameter).
    StatusMark(const QColor &color, int diameter, bool spinning, QWidget *parent, int frame = 0)
        : QWidget(parent)
        , m_color(color)
        , m_diameter(diameter)
        , m_spinning(spinning)
    {
        // A spinner needs at least 14 pixels. A finished operation's dot of 8 asks for a frame of
        // 14, so its row's texts start where a running one's do; an event's dot of 5 without a
        // frame takes just 5.
        const int side = std::max(spinning ? 14 : diameter, frame);
        setFixedSize(side, side);
        if (spinning) {
            // Made for spinners alone, so a null m_turn marks a still dot in the show and hide
            // handlers.
            m_turn = new QTimer(this);
            m_turn->setInterval(80);
            connect(m_turn, &QTimer::timeout, this, [this] {
                // Steps of 30 degrees every 80 ms make a full turn in 12 steps, just under a
                // second.
                m_angle = (m_angle + 30) % 360;
                update();
            });
        }
    }

protected:
    // It turns only while on screen: a drawer on another tab wakes nothing.
    void showEvent(QShowEvent *) override
    {
        if (m_turn)
            m_turn->start();
    }
    void hideEvent(QHideEvent *) override
    {
        if (m_turn)
            m_turn->stop();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // A still mark uses m_color and m_diameter; the arc below has its own grey and size, so a
        // spinner's colour may be left empty.
        if (!m_spinning) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            painter.drawEllipse(centre, m_diameter / 2.0, m_diameter / 2.0);
            return;
        }
        QPen pen(QColor(0xA0, 0xA0, 0xA0), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // drawArc() counts in sixteenths of a degree, anticlockwise. The minus sign makes the
        // growing angle turn clockwise, and the span of 270 degrees leaves a quarter open: at
        // m_angle 30 the arc starts at -480.
        painter.drawArc(QRectF(centre - QPointF(4, 4), QSizeF(8, 8)), -m_angle * 16, 270 * 16);
    }

private:
    QColor m_color;
    int m_diameter;
    bool m_spinning;
    int m_angle = 0;
    QTimer *m_turn = nullptr;
};

// The row has no parent yet. It gets one when setRows() inserts it into the list's layout, so each
// row built must be handed over there. `line` is set to the row's layout for the caller to fill.
QWidget *rowWidget(QHBoxLayout *&line, int spacing)
{
    auto *row = new QWidget;
    line = new QHBoxLayout(row);
    line->setContentsMargins(14, 7, 14, 7);
    line->setSpacing(spacing);
    return row;
}

QToolButton *borderlessButton(const QString &symbol, int size, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol, k8sstyle::tertiary));
    // The icon is drawn 2 pixels larger than the size asked for: 10 gives 12.
    button->setIconSize({size + 2, size + 2});
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px; }"));
    return button;
}

// The event's last sighting as the API wrote it, for newest-first ordering and its age.
QString eventTime(const kube::KubeEvent &event)
{
    if (event.lastTimestamp)
        return *event.lastTimestamp;
    // An event without either time gives an empty text, which sorts after all others in the
    // newest-first order.
    return event.firstTimestamp.value_or(QString());
}

QWidget *eventRow(const kube::KubeEvent &event)
{
    QHBoxLayout *line = nullptr;
    QWidget *row = rowWidget(line, 8);
    line->setContentsMargins(14, 5, 14, 5);
    // Any type other than exactly "Warning" gets the grey dot.
    const bool warning = event.type == u"Warning";
    line->addWidget(new StatusMark(warning ? k8sstyle::warning : k8sstyle::tertiary, 5, false, row));
    const auto &object = event.involvedObject;
    auto *name = label(object ? object->name.value_or(QString()) : QString(), 10, QFont::Medium, QColor(0xE8, 0xE8, 0xE8), row);
    // Fixed widths for the name and the reason line the columns up from row to row, as every row
    // is a layout of its own. The message takes what is left.
    name->setFixedWidth(140);
    line->addWidget(name);
    auto *reason = label(event.reason.value_or(QString()), 10, QFont::Medium, k8sstyle::tertiary, row);
    reason->setFixedWidth(100);
    line->addWidget(reason);
    auto *message = new OneLineLabel(event.message.value_or(QString()), row);
    QFont font = message->font();
    font.setPixelSize(10);
    message->setFont(font);
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, k8sstyle::secondary);
    message->setPalette(palette);
    line->addWidget(message, 1);
    const QString when = eventTime(event);
    // Ages are as of the last rebuild; they do not tick between store changes.
    auto *age = new OBRETimeText({OBRETime::parseISO(when), OBRETime::Style::relativeShort, true, false}, row);
    styleDrawerLabel(age, 9, QFont::Normal, k8sstyle::tertiary);
    line->addWidget(age);
    return row;
}

} // namespace

K8sDrawerList::K8sDrawerList(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setWidgetResizable(true);
    setFrameShape(NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This stretch stays the last item of the column. It keeps a few rows at the top of a tall
    // drawer, and setRows() counts on it being there.
    m_column->addStretch(1);
    setWidget(m_content);
    setStyleSheet(QStringLiteral("QScrollArea { background: #191A1B; border: none; }") + k8sDrawerScrollBarStyle());
    m_content->setStyleSheet(QStringLiteral("background: #191A1B;"));
}

// Takes over the given widgets and disposes of the rows before them, so callers must pass newly
// built rows each time and keep no plain pointers to old ones.
void K8sDrawerList::setRows(const QList<QWidget *> &rows)
{
    // Takes items from the front until only the closing stretch is left.
    while (m_column->count() > 1) {
        // A row may go while one of its buttons is still in its click.
        QLayoutItem *item = m_column->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // deleteLater() waits for the event loop, so the old row is hidden now or it would
            // stay visible among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // The item taken out of the layout belongs to this function; deleting it does not delete
        // its widget.
        delete item;
    }
    // Rows only, without the dividers, so that rowTexts(1) means the second row. Two rows fill the
    // column with five items: row, divider, row, divider, stretch.
    m_rows = rows;
    int at = 0;
    for (QWidget *row : rows) {
        m_column->insertWidget(at++, row);
        auto *divider = new QWidget(m_content);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 26);"));
        m_column->insertWidget(at++, divider);
    }
}

// Collects the labels from left to right and goes one level into nested columns: an operation's
// row gives title, target and start time. Marks and buttons are passed over, and an index outside
// the list gives an empty result.
QStringList K8sDrawerList::rowTexts(int index) const
{
    QStringList texts;
    QWidget *row = m_rows.value(index);
    if (!row)
        return texts;
    auto *line = row->layout();
    // A row without a layout has no texts to read, hence the test of `line`.
    for (int i = 0; line && i < line->count(); ++i) {
        QWidget *widget = line->itemAt(i)->widget();
        if (auto *text = qobject_cast<QLabel *>(widget))
            texts << text->text();
        else if (widget && widget->layout())
            for (auto *inner : widget->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                texts << inner->text();
    }
    return texts;
}

QString k8sDrawerScrollBarStyle()
{
    return QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                          "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 40); border-radius: 3px;"
                          " min-height: 24px; margin: 1px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

QWidget *k8sCentredPane(const QString &background, const QList<QWidget *> &items, int spacing, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    pane->setAttribute(Qt::WA_StyledBackground);
    // The rule has no selector, so the items inside the pane inherit it unless they set a
    // background of their own.
    pane->setStyleSheet(QStringLiteral("background: %1;").arg(background));
    auto *column = new QVBoxLayout(pane);
    column->setSpacing(spacing);
    column->addStretch(1);
    for (QWidget *item : items) {
        const auto *label = qobject_cast<QLabel *>(item);
        // Centring holds a widget to its size hint, which would break a wrapping label into
        // needlessly short lines. Such a label gets no alignment and thus the full width.
        column->addWidget(item, 0, label && label->wordWrap() ? Qt::Alignment() : Qt::AlignHCenter);
    }
    column->addStretch(1);
    return pane;
}

QWidget *drawerEmptyState(const QString &message, const QString &symbol, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(6);
    column->addStretch(1);
    auto *icon = new QLabel(page);
    icon->setPixmap(Symbols::icon(symbol, k8sstyle::tertiary).pixmap(18, 18));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text = new QLabel(message, page);
    text->setObjectName(QStringLiteral("K8sDrawerEmptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 11px;"));
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

// Both change signals share one handler and one pending flag, so a burst over the two of them
// still costs one rebuild. Signals for other clusters are ignored.
KubernetesEventsPanel::KubernetesEventsPanel(const QUuid &clusterId, KubernetesStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_clusterId(clusterId)
    , m_list(new K8sDrawerList(this))
{
    m_faces = faces(this, drawerEmptyState(QStringLiteral("No events"), QStringLiteral("bell"), this), m_list);
    // Rebuilt on every change the store makes to the cluster (its events, a refresh, the
    // connection), which is also when the ages move on. Batches come up to ten a second; the
    // list is rebuilt at most as often.
    const auto reloadSoon = [this](const QUuid &id) {
        if (id != m_clusterId || m_reloadPending)
            return;
        // The wait runs from the first change and is not extended by later ones, so a steady
        // stream cannot hold the list back. With the panel as its context, the timer does nothing
        // once the panel is gone.
        m_reloadPending = true;
        QTimer::singleShot(100, this, [this] {
            m_reloadPending = false;
            reload();
        });
    };
    connect(&m_store, &KubernetesStore::kindRowsChanged, this, reloadSoon);
    connect(&m_store, &KubernetesStore::clusterStateChanged, this, reloadSoon);
    connect(&m_store, &KubernetesStore::clusterStateRemoved, this, [this](const QUuid &id) {
        // The removal of the cluster's state is shown at once, without the wait.
        if (id == m_clusterId)
            reload();
    });
    reload();
}

bool KubernetesEventsPanel::showsEmptyState() const
{
    return m_faces->currentIndex() == 0;
}

void KubernetesEventsPanel::reload()
{
    const auto &events = m_store.state(m_clusterId).list<kube::KubeEvent>();
    // Pointers are sorted instead of copies of the events. They point into `events`, so that list
    // must not change before the rows are built.
    QList<const kube::KubeEvent *> sorted;
    sorted.reserve(events.size());
    for (const kube::KubeEvent &event : events)
        sorted.append(&event);
    // RFC 3339 texts in UTC order as their times do.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const kube::KubeEvent *a, const kube::KubeEvent *b) { return eventTime(*a) > eventTime(*b); });
    QList<QWidget *> rows;
    // Cut after sorting, so the newest maxShown events remain. first() must not be asked for more
    // than the list holds, hence the minimum.
    for (const kube::KubeEvent *event : sorted.first(std::min<qsizetype>(sorted.size(), maxShown)))
        rows.append(eventRow(*event));
    m_list->setRows(rows);
    m_faces->setCurrentIndex(rows.isEmpty() ? 0 : 1);
}

// The clock can be passed in, which lets a caller fix the "now" that the relative times are
// counted from; without one it is the current UTC time.
KubernetesActivityPanel::KubernetesActivityPanel(K8sOperations &operations, QWidget *parent, Clock clock)
    : QWidget(parent)
    , m_operations(operations)
    , m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTimeUtc))
    , m_list(new K8sDrawerList(this))
    , m_tick(new QTimer(this))
{
    m_faces = faces(this, drawerEmptyState(QStringLiteral("No recent operations"), QStringLiteral("bolt"), this),
                    m_list);
    connect(&m_operations, &K8sOperations::changed, this, &KubernetesActivityPanel::reload);
    // Only the texts change: rebuilding the rows would restart the running spinners.
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &KubernetesActivityPanel::updateStartTexts);
    reload();
}

// The clock runs only while the panel is on screen: a drawer on another tab, or one of
// another cluster's workspace, wakes nothing.
void KubernetesActivityPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The texts have stood still while the panel was hidden, so they are brought up to date before
    // the first tick, a second later. Without rows the timer stays off.
    if (!m_startTexts.isEmpty()) {
        updateStartTexts();
        m_tick->start();
    }
}

void KubernetesActivityPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_tick->stop();
}

void KubernetesActivityPanel::updateStartTexts()
{
    // Read once for all rows, so operations begun at the same moment show the same text.
    const QDateTime now = m_clock();
    for (const auto &[text, startedAt] : std::as_const(m_startTexts))
        if (text)
            text->setText(OBRETime::relativeText(startedAt, false, now));
}

bool KubernetesActivityPanel::showsEmptyState() const
{
    return m_faces->currentIndex() == 0;
}

void KubernetesActivityPanel::reload()
{
    QList<QWidget *> rows;
    // The labels listed here belong to the rows about to be replaced; the loop below enters the
    // new ones.
    m_startTexts.clear();
    const QDateTime now = m_clock();
    for (const K8sOperation &operation : m_operations.operations()) {
        QHBoxLayout *line = nullptr;
        QWidget *row = rowWidget(line, 10);
        switch (operation.status) {
        case K8sOperation::Status::running:
            // The colour is left empty because a spinner does not use it.
            line->addWidget(new StatusMark({}, 14, true, row));
            break;
        case K8sOperation::Status::succeeded:
            // The frame of 14 is the spinner's size, so the texts do not shift when the operation
            // ends.
            line->addWidget(new StatusMark(QColor(0x34, 0xC7, 0x59), 8, false, row, 14));
            break;
        case K8sOperation::Status::failed:
            // The failure's text is the toast's and the audit log's; here only its colour.
            line->addWidget(new StatusMark(k8sstyle::error, 8, false, row, 14));
            break;
        }
        auto *texts = new QWidget(row);
        auto *stack = new QVBoxLayout(texts);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        stack->addWidget(label(operation.title, 11, QFont::Medium, QColor(0xE8, 0xE8, 0xE8), texts));
        stack->addWidget(label(operation.target, 9, QFont::Normal, k8sstyle::secondary, texts));
        line->addWidget(texts);
        line->addStretch(1);
        auto *started = label(OBRETime::relativeText(operation.startedAt, false, now), 9, QFont::Normal,
                              k8sstyle::tertiary, row);
        // The label shows a rounded, relative time; the exact one is in the tooltip.
        started->setToolTip(OBRETime::fullText(operation.startedAt));
        line->addWidget(started);
        m_startTexts.append({started, operation.startedAt});
        rows.append(row);
    }
    m_list->setRows(rows);
    m_faces->setCurrentIndex(rows.isEmpty() ? 0 : 1);
    // While hidden, as during the constructor's reload, the timer is left to showEvent(). A
    // running timer is not started again, since that would begin its second anew and frequent
    // changes could hold off the tick.
    if (rows.isEmpty())
        m_tick->stop();
    else if (isVisible() && !m_tick->isActive())
        m_tick->start();
}

// Without an opener the desktop's handler is used, so m_openUrl can be called without a test.
KubernetesPortForwardsPanel::KubernetesPortForwardsPanel(KubernetesPortForwardManager &forwards, KubernetesStore &store,
                                                       OpenUrl openUrl, QWidget *parent)
    : QWidget(parent)
    , m_forwards(forwards)
    , m_store(store)
    , m_openUrl(openUrl ? std::move(openUrl) : OpenUrl([](const QUrl &url) { QDesktopServices::openUrl(url); }))
    , m_list(new K8sDrawerList(this))
{
    m_faces = faces(
        this,
        drawerEmptyState(QStringLiteral("No active port forwards"), QStringLiteral("arrow.left.arrow.right"), this),
        m_list);
    connect(&m_forwards, &KubernetesPortForwardManager::changed, this, &KubernetesPortForwardsPanel::reload);
    reload();
}

bool KubernetesPortForwardsPanel::showsEmptyState() const
{
    return m_faces->currentIndex() == 0;
}

void KubernetesPortForwardsPanel::reload()
{
    QList<QWidget *> rows;
    for (const KubernetesClusterRecord &cluster : m_store.clusters()) {
        for (const kube::KubernetesPortForward &forward : m_forwards.forwards(cluster.id)) {
            // Stopped forwards stay out of the list, so forwards that exist but do not run still
            // leave the empty state showing.
            if (!m_forwards.isRunning(forward.id))
                continue;
            // The port actually listened on wins over the configured one: a forward set to 8080
            // that listens on 8081 is shown and opened as 8081.
            const qint64 port = m_forwards.listeningPort(forward.id).value_or(forward.localPort);
            QHBoxLayout *line = nullptr;
            QWidget *row = rowWidget(line, 10);
            line->addWidget(new StatusMark(QColor(0x34, 0xC7, 0x59), 6, false, row));
            // A forward without a label goes by its target's name.
            line->addWidget(label(forward.label.isEmpty() ? forward.targetName : forward.label, 11, QFont::Medium,
                                  QColor(0xE8, 0xE8, 0xE8), row));
            line->addStretch(1);
            line->addWidget(
                label(QStringLiteral("localhost:") + QString::number(port), 10, QFont::Normal, QColor(0x3B, 0x82, 0xF6), row));
            line->addWidget(label(QStringLiteral("\u2192 ") + QString::number(forward.remotePort), 10, QFont::Normal,
                                  k8sstyle::tertiary, row));
            auto *open = borderlessButton(QStringLiteral("arrow.up.right.square"), 10, row);
            open->setObjectName(QStringLiteral("K8sForwardOpen"));
            open->setToolTip(QStringLiteral("Open in browser"));
            // The port is copied, so the button opens the very address its row shows.
            connect(open, &QToolButton::clicked, this, [this, port] {
                const QUrl url(QStringLiteral("http://localhost:%1").arg(port));
                if (url.isValid())
                    m_openUrl(url);
            });
            line->addWidget(open);
            auto *stop = borderlessButton(QStringLiteral("xmark"), 9, row);
            stop->setObjectName(QStringLiteral("K8sForwardStop"));
            stop->setAccessibleName(QStringLiteral("Stop"));
            // `forward` is gone by the time of a click, so the handler keeps a copy of the id.
            const QUuid id = forward.id;
            // When stopping leads straight to changed(), reload() drops this row during the
            // button's own click; setRows() puts off the deletion so that the click can finish.
            connect(stop, &QToolButton::clicked, this, [this, id] { m_forwards.stop(id); });
            line->addWidget(stop);
            rows.append(row);
        }
    }
    // The rows are handed over even when there are none, which clears the old ones behind the
    // empty state.
    m_list->setRows(rows);
    m_faces->setCurrentIndex(rows.isEmpty() ? 0 : 1);
}

} // namespace obre

#include "moc_K8sDrawerPanels.cpp"
