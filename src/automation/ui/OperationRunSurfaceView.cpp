/*
 * Shows one operation's run, from its start to its verdict, on a page that is built anew when the
 * run status, the live findings or the operation change. These changes go through scheduleRebuild
 * to rebuild, which clears the column and has one method per section make new widgets from the
 * store's present state. The sections leave behind what is needed later: m_stopwatch and m_ages
 * for the two timers, and m_findingRows for telling new findings from known ones at the next
 * build. rebuild drops the timers' labels before it deletes the widgets, so neither timer is left
 * with a label that is gone.
 */
#include "automation/ui/OperationRunSurfaceView.h"

#include "automation/AutomationOperationStore.h"
#include "automation/ui/AutomationStyle.h"
#include "platform/ui/Motion.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/FittedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/RoundedClip.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QShortcut>

namespace obre {

using namespace Qt::StringLiterals;
using namespace automationui;
using Severity = OperationFinding::Severity;

OperationRunSurfaceView::OperationRunSurfaceView(Operation operation, AutomationOperationStore &store, QWidget *parent)
    : QScrollArea(parent)
    , m_operation(std::move(operation))
    , m_store(store)
{
    setObjectName(u"OperationRunSurfaceView"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The selectors name the scroll area and its page, so the background is not passed on to the
    // widgets inside.
    setStyleSheet(u"QScrollArea#OperationRunSurfaceView, QWidget#surfacePage { background: %1; }"_s.arg(rgba(background)));
    auto *page = new QWidget;
    page->setObjectName(u"surfacePage"_s);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_strip = new QWidget;
    m_strip->setObjectName(u"environmentStrip"_s);
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setFixedHeight(4);
    outer->addWidget(m_strip);
    auto *row = new QHBoxLayout;
    auto *columnWidget = new QWidget;
    columnWidget->setMaximumWidth(920);
    // Never squeezed below its natural height: the page scrolls instead.
    columnWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(24, 20, 24, 28);
    m_column->setSpacing(18);
    // The column takes the width up to its maximum and the stretch gets the rest: on a page 1200
    // wide the column has 920 and 280 stay empty after it.
    row->addWidget(columnWidget, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);
    setWidget(page);

    // Works wherever the focus is in the window; rebuild enables it only while a run is going.
    m_stopShortcut = new QShortcut(QKeySequence(u"Ctrl+Shift+."_s), this);
    m_stopShortcut->setContext(Qt::WindowShortcut);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] { m_store.stop(); });
    // Started and stopped by rebuild, depending on whether there is a stopwatch label. The age
    // timer below runs for as long as the surface exists.
    m_stopwatchTimer.setInterval(100);
    connect(&m_stopwatchTimer, &QTimer::timeout, this, &OperationRunSurfaceView::tick);
    m_ageTimer.setInterval(1000);
    // Ages are rewritten in place, so the passing of time alone needs no rebuild.
    connect(&m_ageTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const auto &[label, at] : std::as_const(m_ages))
            label->setText(relativeTimeString(at, now));
    });
    m_ageTimer.start();
    connect(&m_store, &AutomationOperationStore::runStatusChanged, this, &OperationRunSurfaceView::scheduleRebuild);
    connect(&m_store, &AutomationOperationStore::liveFindingsChanged, this, &OperationRunSurfaceView::scheduleRebuild);
    // The first build is made directly, so the page has its content before the constructor
    // returns.
    rebuild();
}

// The workspace calls this only while its key, and with it the operation's id, stays the same. The
// run in the store is not touched; only the texts and colours taken from the operation are made
// again.
void OperationRunSurfaceView::setOperation(const Operation &operation)
{
    if (operation == m_operation)
        return;
    m_operation = operation;
    scheduleRebuild();
}

// Both calls are made in one turn of the event loop, so the workspace's deferred updateCentre sees
// the status as it stands after the second. The run uses m_operation as last handed on by
// setOperation.
void OperationRunSurfaceView::runAgain()
{
    m_store.resetRun();
    m_store.startRun(m_operation);
}

// The store's signals are connected here and not to rebuild, which deletes the very buttons whose
// clicks can set those signals off.
void OperationRunSurfaceView::scheduleRebuild()
{
    m_rebuild.request();
}

namespace {

// The feed's list follows its findings with an ease-out of 0.28 s.
Motion feedMotion()
{
    // Shared by the rows that fade out and the rows that arrive, so both movements take the same
    // time.
    return Motion::easeOut(0.28);
}

// The distance from the top of a one-line label, at its own height, to its text's baseline.
int labelBaseline(const QLabel *label)
{
    // The text is taken as centred in the height between the margins. With no margins, a label 20
    // high and a font 16 high with ascent 12 have their baseline at 2 + 12 = 14.
    const QFontMetrics metrics(label->font());
    return label->contentsMargins().top() + (label->sizeHint().height() - label->contentsMargins().top()
                                              - label->contentsMargins().bottom() - metrics.height()) / 2
         + metrics.ascent();
}

// Sets the parts of a row on one text baseline: each (part, distance from its top to its
// baseline) goes in its own top-aligned slot, lowered by what its baseline lacks.
void addOnBaseline(QHBoxLayout *row, const QList<QPair<QWidget *, int>> &parts, int baseline)
{
    for (const auto &[part, own] : parts) {
        auto *slot = new QWidget;
        auto *column = new QVBoxLayout(slot);
        // With a row baseline of 22, a part whose own baseline is at 15 gets a top margin of 7.
        // The caller passes the largest baseline of the row, so every part can be lowered to it.
        column->setContentsMargins(0, std::max(0, baseline - own), 0, 0);
        column->setSpacing(0);
        column->addWidget(part);
        column->addStretch(1);
        row->addWidget(slot, 0, Qt::AlignTop);
    }
}

// A framed list: its rows are cut to the frame's rounded corners, its half-point hairline
// over them.
QWidget *framedList(QVBoxLayout *list, const QString &name)
{
    auto *frame = new QWidget;
    frame->setObjectName(name);
    // The rows become the frame's children here, so its height can be measured only after this.
    frame->setLayout(list);
    frame->setMinimumHeight(frame->sizeHint().height());
    clipToRoundedRect(frame, 8);
    HairlineOutline::apply(frame, withAlpha(hairline, 0.4), 8);
    return frame;
}

} // namespace

void OperationRunSurfaceView::rebuild()
{
    // These point at labels that clearLayout is about to delete. m_findingRows is kept for now:
    // the fade-out below needs its widgets and feed needs its ids.
    m_stopwatch = nullptr;
    m_ages.clear();
    // Findings that are gone fade out where they stood, over what takes their place.
    QSet<QUuid> staying;
    for (const OperationFinding &finding : m_store.liveFindings())
        staying.insert(finding.id);
    // Has to come before clearLayout, while the old rows still exist and stand in their places.
    // With rows for A and B and only B still in the store, A fades out and B is simply built
    // again.
    for (auto it = m_findingRows.cbegin(); it != m_findingRows.cend(); ++it)
        if (!staying.contains(it.key()))
            fadeOut(it.value(), feedMotion(), widget());
    clearLayout(m_column);
    // Coloured on every build with the header's badge: the operation handed on may have moved
    // to another environment.
    m_strip->setStyleSheet(u"background: %1;"_s.arg(rgba(riskTierLook(m_operation.environment.riskTier).colour)));
    const OperationRunStatus &status = m_store.runStatus();
    if (status.kind != OperationRunStatus::Kind::idle)
        m_column->addWidget(statusLine());
    m_column->addWidget(header());
    auto *live = new QVBoxLayout;
    live->setSpacing(10);
    live->addWidget(progressRow());
    live->addWidget(feed());
    m_column->addLayout(live);
    // The verdict and the next steps need a finished run, so both conditions are checked before it
    // is read.
    if (status.kind == OperationRunStatus::Kind::settled && status.run) {
        m_column->addWidget(verdictSection(*status.run));
        m_column->addWidget(nextActionsSection());
    }
    m_stopShortcut->setEnabled(status.kind == OperationRunStatus::Kind::running);
    // statusLine has set m_stopwatch only if a run is going, so the label itself tells whether the
    // timer is needed.
    if (m_stopwatch)
        m_stopwatchTimer.start();
    else
        m_stopwatchTimer.stop();
    // The new stopwatch label was made with zero; this puts in the real time at once, without
    // waiting for the timer.
    tick();
}

void OperationRunSurfaceView::tick()
{
    // The status can already have moved on while the old label waits for the next rebuild; the
    // label then keeps its last time.
    if (!m_stopwatch || m_store.runStatus().kind != OperationRunStatus::Kind::running)
        return;
    // Measured from the start time and not by counting ticks, so late or missed ticks add no
    // error: 12300 ms gives 12.3 seconds.
    const double seconds = double(m_store.runStatus().startedAt.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    m_stopwatch->setText(formatStopwatch(seconds));
}

// Called only when the status is not idle. The running form and the settled form use the same row,
// sizes and baseline rule, so the line does not jump when the run ends.
QWidget *OperationRunSurfaceView::statusLine()
{
    auto *widget = new QWidget;
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const OperationRunStatus &status = m_store.runStatus();
    const QString label = m_operation.target.label();
    // The symbol and the title, centred on each other; the row's baseline is the title's.
    const auto group = [](QLabel *symbolLabel, QLabel *title) {
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(symbolLabel, 0, Qt::AlignVCenter);
        line->addWidget(title, 0, Qt::AlignVCenter);
        // The title's baseline inside the box is its own plus the space that centring puts above
        // it: a title 24 high beside a symbol 30 high starts 3 lower.
        const int height = std::max(symbolLabel->sizeHint().height(), title->sizeHint().height());
        return QPair<QWidget *, int>(box, (height - title->sizeHint().height()) / 2 + labelBaseline(title));
    };
    if (status.kind == OperationRunStatus::Kind::running) {
        QLabel *title = text(verbProgressiveTitle(m_operation.verb) + u' ' + label, primary, 20, 600);
        title->setObjectName(u"statusTitle"_s);
        const auto head = group(symbol(u"circle.dotted"_s, amber, 18), title);
        m_stopwatch = text(formatStopwatch(0), secondary, 13);
        m_stopwatch->setObjectName(u"stopwatch"_s);
        auto *stop = new QPushButton(u"Stop"_s);
        stop->setObjectName(u"stopButton"_s);
        stop->setToolTip(u"Stop (Ctrl+Shift+.)"_s);
        stop->setCursor(Qt::PointingHandCursor);
        stop->setFixedSize(64, 28);
        QFont stopFont = stop->font();
        stopFont.setPixelSize(12);
        stopFont.setWeight(QFont::DemiBold);
        stop->setFont(stopFont);
        // The sheet repeats the size and weight of stopFont, from which the button's baseline is
        // measured below; a change to one has to be made to the other.
        stop->setStyleSheet(u"QPushButton { color: %1; font-size: 12px; font-weight: 600; background: %2; "
                            u"border: 1px solid %3; border-radius: 5px; padding: 6px 14px; }"_s
                                .arg(rgba(primary), rgba(background, 0.7), rgba(hairline, 0.55)));
        connect(stop, &QPushButton::clicked, this, [this] { m_store.stop(); });
        const QFontMetrics stopMetrics(stopFont);
        // The button's text is centred in its 28 pixels: a font 16 high with ascent 12 has its
        // baseline at 6 + 12 = 18.
        const int stopBaseline = (28 - stopMetrics.height()) / 2 + stopMetrics.ascent();
        // The lowest baseline leads, since addOnBaseline can push parts down but not up.
        const int baseline = std::max({head.second, labelBaseline(m_stopwatch), stopBaseline});
        addOnBaseline(row, {head}, baseline);
        row->addStretch(1);
        addOnBaseline(row, {{m_stopwatch, labelBaseline(m_stopwatch)}, {stop, stopBaseline}}, baseline);
        return widget;
    }
    // From here on the status must carry a run, which is read for its result and duration.
    const OperationRun &run = *status.run;
    const Look look = resultLook(run.result);
    QString title;
    // Each title is the start of a phrase that the target's label completes, so it has to end in
    // words that lead into a name. A partial run reads like a success here; its symbol and colour
    // tell them apart.
    switch (run.result) {
    case OperationRun::Result::succeeded:
    case OperationRun::Result::partial:
        title = verbPastTenseTitle(m_operation.verb);
        break;
    case OperationRun::Result::failed:
        title = verbPastTenseTitle(m_operation.verb) + u" \u2014 halted on"_s;
        break;
    case OperationRun::Result::cancelled:
        title = verbTitle(m_operation.verb) + u" stopped at"_s;
        break;
    case OperationRun::Result::notChecked:
        title = u"Not checked:"_s;
        break;
    }
    QLabel *titleLabel = text(title + u' ' + label, primary, 20, 600);
    titleLabel->setObjectName(u"statusTitle"_s);
    const auto head = group(symbol(look.symbol, look.colour, 18), titleLabel);
    // The clear box where Stop stood sits where the button did, so the row keeps its height.
    QFont stopFont;
    stopFont.setPixelSize(12);
    stopFont.setWeight(QFont::DemiBold);
    const QFontMetrics stopMetrics(stopFont);
    const int boxBaseline = (28 - stopMetrics.height()) / 2 + stopMetrics.ascent();
    QList<QPair<QWidget *, int>> tail;
    int baseline = std::max(head.second, boxBaseline);
    // A run without a duration gets no time label, and the baseline then comes from the title and
    // the clear box alone.
    if (const auto duration = run.duration()) {
        QLabel *took = text(formatStopwatch(*duration), secondary, 13);
        took->setObjectName(u"settledDuration"_s);
        tail.append({took, labelBaseline(took)});
        baseline = std::max(baseline, labelBaseline(took));
    }
    auto *placeholder = new QWidget;
    placeholder->setObjectName(u"stopPlaceholder"_s);
    placeholder->setFixedSize(64, 28);
    tail.append({placeholder, boxBaseline});
    addOnBaseline(row, {head}, baseline);
    row->addStretch(1);
    addOnBaseline(row, tail, baseline);
    return widget;
}

// Everything about the target and tier is read from m_operation at build time, so a change handed
// to setOperation appears with the rebuild it schedules.
QWidget *OperationRunSurfaceView::header()
{
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *title = text(u"Cluster Health Investigation"_s, primary, 26, 600);
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    title->setFont(font);
    column->addWidget(title);
    const Look tier = riskTierLook(m_operation.environment.riskTier);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(8);
    meta->addWidget(dot(tier.colour, 7));
    meta->addWidget(text(m_operation.target.label(), withAlpha(primary, 0.92), 13));
    meta->addWidget(text(u"\u00b7"_s, muted, 13));
    QLabel *badge = text(tier.word, tier.colour, 11, 600);
    QFont badgeFont = badge->font();
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    badge->setFont(badgeFont);
    meta->addWidget(badge);
    meta->addWidget(text(u"\u00b7"_s, muted, 13));
    meta->addWidget(text(u"authored by kavet"_s, secondary, 13));
    meta->addStretch(1);
    column->addLayout(meta);
    return widget;
}

QWidget *OperationRunSurfaceView::progressRow()
{
    const QList<OperationFinding> &findings = m_store.liveFindings();
    const bool inFlight = m_store.runStatus().kind == OperationRunStatus::Kind::running;
    auto *widget = new QWidget;
    widget->setObjectName(u"progressRow"_s);
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The number of live findings stands for the number of probes: four findings read as 4 probes.
    row->addWidget(text(QString::number(findings.size()) + u' '
                            + (inFlight ? u"probes complete so far"_s : u"probes completed"_s),
                        primary, 13));
    row->addWidget(text(u"\u00b7"_s, muted, 13));
    // The order is fixed from worst to best and a severity without findings is left out: one
    // critical and two healthy findings give 1 critical and 2 healthy, with no warning part.
    for (Severity severity : {OperationFinding::Severity::critical, OperationFinding::Severity::warning,
                              OperationFinding::Severity::healthy}) {
        const auto count = std::ranges::count(findings, severity, &OperationFinding::severity);
        if (count < 1)
            continue;
        const Look look = severityLook(severity);
        row->addWidget(dot(look.colour, 6));
        row->addWidget(text(QString::number(count) + u' ' + look.word, look.colour, 12));
        row->addSpacing(4);
    }
    row->addStretch(1);
    return widget;
}

QWidget *OperationRunSurfaceView::feed()
{
    const QList<OperationFinding> &findings = m_store.liveFindings();
    if (findings.isEmpty()) {
        m_findingRows.clear();
        // From now on an arriving finding is animated. A surface opened on findings that are
        // already there puts them in place without motion.
        m_feedShown = true;
        QLabel *listening = text(u"Listening for findings\u2026"_s, muted, 13);
        listening->setContentsMargins(0, 18, 0, 18);
        return listening;
    }
    auto *list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Only the ids may be used from this copy: rebuild has already deleted the widgets it points
    // at. The member starts empty again and is filled with the new rows.
    const QHash<QUuid, QWidget *> before = std::exchange(m_findingRows, {});
    for (int i = 0; i < findings.size(); ++i) {
        QWidget *row = findingRow(i, findings[i]);
        m_findingRows.insert(findings[i].id, row);
        // If the last build had a row for A and the store now holds A and B, A goes straight into
        // the list and B is wrapped to move in. Without this check every rebuild would replay the
        // arrival of all rows.
        if (!m_feedShown || before.contains(findings[i].id)) {
            list->addWidget(row);
            continue;
        }
        // An arriving finding moves in from the top edge while it fades in.
        auto *arriving = new RevealArea(row, feedMotion(), false);
        arriving->setObjectName(u"arrivingFinding"_s);
        list->addWidget(arriving);
        arriving->reveal();
    }
    return framedList(list, u"findingsFeed"_s);
}

QWidget *OperationRunSurfaceView::findingRow(int position, const OperationFinding &finding)
{
    // The layout has no widget until card takes it at the end, which also makes the labels added
    // to it children of the card.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    const Look look = severityLook(finding.severity);
    QLabel *icon = symbol(look.symbol, look.colour, 12, 16);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(text(finding.target, primary, 12, 500));
    // At most two lines, the row growing to them; the whole message is the row's tooltip.
    auto *message = new FittedLabel(finding.message, 2);
    message->setObjectName(u"findingMessage"_s);
    message->setToolTip(finding.message);
    QFont messageFont = message->font();
    messageFont.setPixelSize(11);
    message->setFont(messageFont);
    message->setStyleSheet(u"color: %1; background: transparent;"_s.arg(rgba(secondary)));
    // The message's own width is ignored, so a long one cannot widen the row or the page; it is
    // fitted to the width the row leaves it.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setHeightFromShownLines(true);
    lines->addWidget(message);
    row->addLayout(lines, 1);
    if (finding.namespace_) {
        QLabel *chip = text(*finding.namespace_, muted, 10);
        chip->setStyleSheet(chip->styleSheet() + u" background: %1; border-radius: 3px; padding: 2px 6px;"_s
                                                     .arg(rgba(background, 0.5)));
        row->addWidget(chip, 0, Qt::AlignTop);
    }
    QLabel *age = text(relativeTimeString(finding.discoveredAt, QDateTime::currentDateTimeUtc()), secondary, 10);
    // A fixed width keeps the ages in one column and stops the row from shifting when the timer
    // changes the text.
    age->setFixedWidth(64);
    age->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(age, 0, Qt::AlignTop);
    // Registered for the age timer; rebuild empties this list before the label is deleted.
    m_ages.append({age, finding.discoveredAt});
    // The shade follows the position in the list, so a row may change shade when findings before
    // it come or go.
    QWidget *widget = card(row, position % 2 == 0 ? rowEven : rowOdd, 1.0, 0);
    // The check is added on a second line only if the finding names one.
    widget->setToolTip(finding.message + (finding.check.isEmpty() ? QString() : u"\nCheck: "_s + finding.check));
    return widget;
}

QWidget *OperationRunSurfaceView::verdictSection(const OperationRun &run)
{
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionLabel(u"VERDICT"_s));
    const Look look = resultLook(run.result);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(6);
    auto *headline = new QHBoxLayout;
    headline->setSpacing(8);
    headline->addWidget(symbol(look.symbol, look.colour, 14));
    QLabel *headlineText = text(verdictHeadline(run, m_store.plannedCheckCount(m_operation)), primary, 14, 600);
    headlineText->setObjectName(u"verdictHeadline"_s);
    headline->addWidget(headlineText);
    headline->addStretch(1);
    lines->addLayout(headline);
    // The height is reserved for a width of 820, slightly less than the roughly 840 that a full
    // column leaves after its margins (920 - 48 - 32), so at full width the text needs no more
    // lines than were reserved.
    QLabel *detail = text(verdictDetail(run), secondary, 12, 400, true);
    detail->setObjectName(u"verdictDetail"_s);
    // A wrapped label in a scrolling page is given its one-line height; reserve its lines.
    detail->setMinimumHeight(detail->heightForWidth(820));
    lines->addWidget(detail);
    // The result's colour is used for the edge as well as the symbol; a width of 1 passes through
    // edgeStyle without being made fainter.
    column->addWidget(card(lines, background, 0.45, 8, look.colour, 0.35, 1));
    return widget;
}

QWidget *OperationRunSurfaceView::nextActionsSection()
{
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionLabel(u"WHAT NOW"_s));
    struct Action {
        QString symbol, title, subtitle, hint;
        std::function<void()> run;
    };
    // Made anew on each build, because the texts contain the operation's verb and title as they
    // stand now.
    const QList<Action> actions{
        {u"magnifyingglass.circle"_s, u"Investigate Active Findings"_s, u"Open OBRE Issues filtered to this cluster"_s,
         u"Alt+1"_s, nullptr},
        {u"arrow.counterclockwise.circle"_s, u"Run "_s + verbTitle(m_operation.verb) + u" again"_s,
         u"Re-check the same cluster"_s, u"Ctrl+Shift+R"_s, [this] { runAgain(); }},
        {u"list.bullet.rectangle.portrait"_s, u"Back to operation overview"_s,
         u"Return to the detail view for "_s + m_operation.title, u"Ctrl+Shift+W"_s, [this] { m_store.resetRun(); }},
    };
    auto *list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (int i = 0; i < actions.size(); ++i) {
        const Action &action = actions[i];
        auto *row = new QHBoxLayout;
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(symbol(action.symbol, secondary, 14, 20));
        auto *lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(text(action.title, primary, 12, 500));
        lines->addWidget(text(action.subtitle, secondary, 10));
        row->addLayout(lines, 1);
        QLabel *hint = text(action.hint, muted, 10, 500);
        hint->setStyleSheet(hint->styleSheet() + u" background: %1; border-radius: 3px; padding: 2px 5px;"_s
                                                     .arg(rgba(background, 0.55)));
        row->addWidget(hint);
        row->addWidget(symbol(u"chevron.right"_s, muted, 9));
        QWidget *content = card(row, i % 2 == 0 ? rowEven : rowOdd, 1.0, 0);
        QPushButton *button = plainButton(content);
        // The name follows the position in the list, so reordering the actions changes which one a
        // name finds.
        button->setObjectName(u"nextAction%1"_s.arg(i));
        // The function is copied into the handler, as the list of actions is gone by the time of a
        // click. It runs from the event loop after the click has been delivered, since it changes
        // the run and so leads to this button being replaced.
        if (action.run)
            connect(button, &QPushButton::clicked, this, [run = action.run] { QTimer::singleShot(0, run); });
        list->addWidget(button);
    }
    column->addWidget(framedList(list, u"nextActions"_s));
    return widget;
}

} // namespace obre

#include "moc_OperationRunSurfaceView.cpp"
