/*
 * Builds the automation pages: a scrolling base page, the page of one operation, the landing
 * dashboard and the inspector with its two tabs. The base page owns one column, and start()
 * empties it and has the derived class's build() fill it again from the store. Signals of the
 * store lead to scheduleRebuild(), so the pages patch almost nothing in place; the running time on
 * the landing, which a timer rewrites, is the exception. Clicks go the other way: they select an
 * operation or start a run in the store. The inspector is not a page itself but holds one below
 * its tab bar and tells it to refresh when the tab changes.
 */
#include "automation/ui/AutomationPages.h"

#include "automation/AutomationOperationStore.h"
#include "automation/ui/AutomationStyle.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/RoundedClip.h"
#include "platform/ui/Symbols.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace obre {

using namespace Qt::StringLiterals;
using namespace automationui;

namespace {

// The row has no parent yet, so the caller must add it to a layout or set it on a widget, which
// then owns it. Margins read left, top, right, bottom: {0, 3, 0, 3} pads only above and below.
QHBoxLayout *hbox(int spacing, QMargins margins = {})
{
    auto *row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->setContentsMargins(margins);
    return row;
}

// The same contract as hbox(): unowned until the caller attaches it, with no margins unless some
// are given, so Qt's style defaults never show through.
QVBoxLayout *vbox(int spacing, QMargins margins = {})
{
    auto *column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->setContentsMargins(margins);
    return column;
}

// A push button that looks like a filled amber pill. It has no parent and no click handler; the
// caller adds both where they are wanted.
QPushButton *pill(const QString &label, int pointSize, QMargins inset = {14, 8, 14, 8}, int weight = 600)
{
    auto *button = new QPushButton(label);
    button->setCursor(Qt::PointingHandCursor);
    // Each arg() call fills the lowest numbered markers still left, so the order of the calls is
    // the order of the numbers, and the two-string call fills %3 and %4 together. The weight is %9
    // and therefore comes last although it stands early in the sheet. QMargins starts at the left
    // but the sheet's padding starts at the top, hence top, right, bottom, left: an inset of {16,
    // 9, 16, 9} becomes "9px 16px 9px 16px".
    button->setStyleSheet(u"QPushButton { color: %1; font-size: %2px; font-weight: %9; background: %3; "
                          u"border: %4; border-radius: 6px; padding: %5px %6px %7px %8px; }"_s
                              .arg(rgba(primary))
                              .arg(pointSize)
                              .arg(rgba(amber, 0.22), edgeStyle(amber, 0.6, 0.8))
                              .arg(inset.top())
                              .arg(inset.right())
                              .arg(inset.bottom())
                              .arg(inset.left())
                              .arg(weight));
    return button;
}

// A coloured dot with a count in the same colour. Without a word only the number shows: a count of
// 3 gives "3", and with the word "critical" it gives "3 critical".
QWidget *chip(const QColor &colour, int count, const QString &word = {})
{
    auto *row = hbox(4);
    row->addWidget(dot(colour, 5));
    row->addWidget(text(QString::number(count) + (word.isEmpty() ? QString() : u' ' + word), colour, 10, 600));
    auto *widget = new QWidget;
    widget->setLayout(row);
    return widget;
}

// Reads like "<success label> over 12 runs"; the label's wording is left to the summary.
QString runsText(const OperationSummary &summary)
{
    return summary.successLabel() + u" over "_s + QString::number(summary.totalRuns) + u" runs"_s;
}

// One line per check in the order given: mark, title, then the wrapping detail, which takes the
// rest of the width. Only a failed check colours its detail red; an unknown one stays muted like a
// passed one, so that it does not read as a failure. An empty list gives an empty widget, so the
// caller handles that case.
QWidget *preflightRows(const QList<PreflightItem> &items)
{
    auto *rows = vbox(0);
    for (const PreflightItem &item : items) {
        auto *row = hbox(6, {0, 3, 0, 3});
        switch (item.result) {
        case PreflightItem::Result::passed:
            row->addWidget(symbol(u"checkmark"_s, green, 9, 14));
            break;
        case PreflightItem::Result::failed:
            row->addWidget(symbol(u"xmark"_s, red, 9, 14));
            break;
        case PreflightItem::Result::unknown:
            row->addWidget(symbol(u"questionmark.circle"_s, muted, 9, 14));
            break;
        }
        row->addWidget(text(item.title, primary, 10));
        QLabel *detail = text(item.detail, item.result == PreflightItem::Result::failed ? red : muted, 10, 400, true);
        row->addWidget(detail, 1);
        rows->addLayout(row);
    }
    auto *widget = new QWidget;
    widget->setLayout(rows);
    return widget;
}

} // namespace

// ---- AutomationPage ----

AutomationPage::AutomationPage(AutomationOperationStore &store, int maxWidth, QWidget *parent)
    : QScrollArea(parent)
    , m_store(store)
{
    // The page follows the viewport's width, which lets wrapping labels reflow. Without it the
    // page would keep its own size inside the scroll area.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(u"automationPage"_s);
    // The selector names the page, so the background is not handed down to each child widget as a
    // bare declaration would be.
    page->setStyleSheet(u"#automationPage { background: %1; }"_s.arg(rgba(background)));
    setStyleSheet(u"QScrollArea { background: %1; border: none; }"_s.arg(rgba(background)));
    // The outer layout holds three items in a fixed order: the strip (0), the row with the column
    // (1) and the stretch (2). setFillsHeight() addresses them by these indexes, so an item
    // inserted here shifts what it changes.
    auto *outer = m_outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_topStrip = new QWidget;
    m_topStrip->setObjectName(u"topStrip"_s);
    // Hidden until setTopStrip() is called, so a page without a strip loses no height to it.
    m_topStrip->hide();
    outer->addWidget(m_topStrip);
    auto *row = new QHBoxLayout;
    auto *columnWidget = m_columnWidget = new QWidget;
    // A maxWidth of 0 means no limit, which is what the inspector passes to fill whatever width it
    // has.
    if (maxWidth > 0)
        columnWidget->setMaximumWidth(maxWidth);
    // Never squeezed below its natural height: the page scrolls instead.
    columnWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Only this layout is emptied on a rebuild. The strip, the row and the column's widget around
    // it stay for the page's whole life.
    m_column = new QVBoxLayout(columnWidget);
    // The column takes the width first, up to its maximum; the spacer after it only gets what is
    // left over. On a viewport wider than the maximum the column therefore stays at the left.
    row->addWidget(columnWidget, 1);
    row->addStretch(0);
    outer->addLayout(row);
    outer->addStretch(1);
    setWidget(page);
    // Whatever changes, the whole column is built again, so build() is the one place that turns
    // the store's state into widgets. Nothing is built in this constructor: build() is virtual,
    // and a call from here would not reach the derived class.
    connect(&store, &AutomationOperationStore::operationsChanged, this, &AutomationPage::scheduleRebuild);
    connect(&store, &AutomationOperationStore::selectionChanged, this, &AutomationPage::scheduleRebuild);
    connect(&store, &AutomationOperationStore::runStatusChanged, this, &AutomationPage::scheduleRebuild);
    connect(&store, &AutomationOperationStore::recentRunsChanged, this, &AutomationPage::scheduleRebuild);
    connect(&store, &AutomationOperationStore::targetStateChanged, this, &AutomationPage::scheduleRebuild);
    connect(&store, &AutomationOperationStore::plannedOperationsChanged, this, &AutomationPage::scheduleRebuild);
}

// Derived constructors call this as their last step, once the members that their build() reads are
// set. Emptying first means build() can always add to an empty column, but margins, spacing and
// size policies set by an earlier build stay until they are set again.
void AutomationPage::start()
{
    clearLayout(m_column);
    build(m_column);
}

// The strip lies outside the column, so start() does not remove it. Calling this on each build is
// fine: the new height and colour replace the old ones.
void AutomationPage::setTopStrip(const QColor &colour, int height)
{
    m_topStrip->setFixedHeight(height);
    m_topStrip->setStyleSheet(u"#topStrip { background: %1; }"_s.arg(rgba(colour)));
    m_topStrip->setAttribute(Qt::WA_StyledBackground);
    m_topStrip->show();
}

// Decides who gets spare height. With true the row has stretch 1 and the space below 0, so the
// column reaches the bottom and its content can be centred; with false the space below takes the
// rest and the content stays at the top.
void AutomationPage::setFillsHeight(bool fills)
{
    // The top strip, the row holding the column, the stretch below.
    m_outer->setStretch(1, fills ? 1 : 0);
    m_outer->setStretch(2, fills ? 0 : 1);
    m_columnWidget->setSizePolicy(QSizePolicy::Preferred, fills ? QSizePolicy::Expanding : QSizePolicy::Minimum);
}

// Hands the request to m_rebuild instead of calling start() itself. Both the store's signals and a
// change of width in the detail page come through here.
void AutomationPage::scheduleRebuild()
{
    m_rebuild.request();
}

// ---- Detail ----

AutomationOperationDetailView::AutomationOperationDetailView(Operation operation, AutomationOperationStore &store,
                                                             QWidget *parent)
    : AutomationPage(store, 880, parent)
    , m_operation(std::move(operation))
{
    // The shortcut belongs to the page and goes with it, but its window context lets it work
    // wherever the focus is in the window. The lambda writes this->store() because the
    // constructor's parameter of the same name hides the accessor, and it reads m_operation
    // because the parameter has been moved from.
    auto *shortcut = new QShortcut(QKeySequence(u"Ctrl+Shift+Return"_s), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { this->store().startRun(m_operation); });
    start();
}

// The page's side margins, the icon and its gap, the gap before the button, and room for the
// title's longest words.
constexpr int titleRowBesideRun = 28 + 28 + 32 + 12 + 12 + 220;

// The constant adds up to 332, so with a Run button 120 wide the viewport needs at least 452. The
// button's width depends on its label and is measured in build(), so the answer means something
// only once a build has run.
bool AutomationOperationDetailView::runFitsBesideTitle() const
{
    return viewport()->width() >= titleRowBesideRun + m_runWidth;
}

// Rebuilds only when the answer flips, not for each step of a drag. With the threshold at 452,
// going from 460 to 450 asks for a rebuild, while going on to 440 asks for nothing once the page
// has been rebuilt with the button below.
void AutomationOperationDetailView::resizeEvent(QResizeEvent *event)
{
    AutomationPage::resizeEvent(event);
    if (runFitsBesideTitle() != m_runBesideTitle)
        scheduleRebuild();
}

// Puts together the header (title, target, Run button, summary, notes) and the list of recent
// runs. It also records the button's width and position, which resizeEvent() compares against
// later.
void AutomationOperationDetailView::build(QVBoxLayout *column)
{
    // No side margins here: the content layout below brings its own.
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);
    setTopStrip(riskTierLook(m_operation.environment.riskTier).colour, 2);
    // The side margins of 28, the title row's gaps of 12 and the icon's width of 32 are the terms
    // of titleRowBesideRun. A change to one of them here has to be made in that sum too, or the
    // button moves at the wrong width.
    auto *content = vbox(22, {28, 24, 28, 0});
    column->addLayout(content);

    auto *headerBlock = vbox(10);
    auto *titleRow = hbox(12);
    const QColor tile = domainColour(m_operation.domain);
    QLabel *icon = symbol(m_operation.iconName, tile, 18, 32);
    icon->setStyleSheet(u"background: %1; border-radius: 7px;"_s.arg(rgba(tile, 0.16)));
    titleRow->addWidget(icon);
    auto *titleStack = vbox(4);
    // The title and its line below wrap, so a narrow centre (the sidebar and the inspector at
    // their widths) keeps the Run button whole beside them.
    titleStack->addWidget(text(m_operation.title, primary, 17, 600, true));
    // The second line holds the target with a dot in the risk tier's colour, then the domain. The
    // domain label takes the stretch and wraps, so it gives way when the row gets narrow.
    auto *meta = hbox(6);
    auto *target = hbox(5, {6, 2, 6, 2});
    target->addWidget(dot(riskTierLook(m_operation.environment.riskTier).colour, 6));
    QLabel *targetLabel = text(m_operation.target.label(), primary, 10);
    targetLabel->setObjectName(u"targetLabel"_s);
    target->addWidget(targetLabel);
    meta->addWidget(card(target, background, 0.5, 4));
    meta->addWidget(text(u"\u00b7"_s, muted, 11));
    meta->addWidget(text(domainLabel(m_operation.domain), secondary, 11, 400, true), 1);
    titleStack->addLayout(meta);
    titleRow->addLayout(titleStack, 1);
    // The page's Run label is in the regular weight, unlike the landing's pills.
    QPushButton *run = pill(u"Run "_s + verbTitle(m_operation.verb), 13, {14, 8, 14, 8}, 400);
    run->setIcon(Symbols::icon(u"play.fill"_s, primary));
    run->setIconSize(QSize(11, 11));
    run->setObjectName(u"runButton"_s);
    run->setToolTip(u"Run "_s + verbTitle(m_operation.verb) + u" (Ctrl+Shift+Return)"_s);
    connect(run, &QPushButton::clicked, this, [this] { store().startRun(m_operation); });
    // Measured before the button is placed, because runFitsBesideTitle() reads m_runWidth to
    // decide where it goes. The decision is kept so that resizeEvent() can tell when a new width
    // would lead to the other one.
    m_runWidth = run->sizeHint().width();
    m_runBesideTitle = runFitsBesideTitle();
    headerBlock->addLayout(titleRow);
    if (m_runBesideTitle) {
        titleRow->addWidget(run);
    } else {
        // In a row of its own with a stretch behind it, the button keeps its natural width at the
        // left instead of spreading across the page.
        auto *runRow = hbox(0);
        runRow->addWidget(run);
        runRow->addStretch(1);
        headerBlock->addLayout(runRow);
    }
    // The summary's lines stand 3 points further apart than the font's own spacing.
    QLabel *summary = text(QString(), secondary, 13, 400, true);
    summary->setObjectName(u"summary"_s);
    summary->setTextFormat(Qt::RichText);
    // The summary is plain text put into markup, so it is escaped first: "a < b" has to arrive as
    // "a &lt; b", or the label would read part of it as a tag. The rich text format is needed for
    // the line distance in the style.
    summary->setText(u"<div style=\"line-height: 3px; -qt-line-height-type: line-distance;\">%1</div>"_s.arg(
        m_operation.summary.toHtmlEscaped()));
    headerBlock->addWidget(summary);
    if (!isReadOnlyVerb(m_operation.verb))
        headerBlock->addWidget(text(u"This operation changes the target: running it plans the change for the change "
                                    u"review, which carries it out once approved."_s,
                                    amber, 11, 400, true));
    // The store holds one planning problem, not one per operation, so it is shown only where the
    // latest planned operation is the one on this page. If planning one operation failed, the page
    // of another stays free of the message. The list is tested for being empty before last(),
    // which must not be called on an empty list.
    const QList<PlannedOperation> &planned = store().plannedOperations();
    if (store().planningProblem() && !planned.isEmpty() && planned.last().operation.id == m_operation.id) {
        QLabel *problem = text(*store().planningProblem(), red, 11, 400, true);
        problem->setObjectName(u"planningProblem"_s);
        headerBlock->addWidget(problem);
    }
    content->addLayout(headerBlock);

    const QList<OperationRun> runs = store().runs(m_operation.id);
    auto *runsBlock = vbox(8);
    auto *runsHeader = hbox(6);
    runsHeader->addWidget(sectionLabel(u"RECENT RUNS"_s, 10, 0.6));
    runsHeader->addStretch(1);
    // Counts all runs, although at most six are listed below: with 9 runs the header says "9
    // total" over 6 rows.
    runsHeader->addWidget(text(QString::number(runs.size()) + u" total"_s, secondary, 10));
    runsBlock->addLayout(runsHeader);
    if (runs.isEmpty()) {
        QLabel *none = text(u"No prior runs."_s, muted, 11);
        none->setContentsMargins(0, 8, 0, 8);
        runsBlock->addWidget(none);
    } else {
        auto *list = vbox(0);
        // Taken once, so the rows measure their ages against the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The type is spelled out because 6 is an int and size() a qsizetype, and std::min cannot
        // deduce one type from the two.
        for (int i = 0; i < std::min<qsizetype>(6, runs.size()); ++i) {
            const OperationRun &r = runs[i];
            const Look look = resultLook(r.result);
            auto *row = hbox(10, {12, 7, 12, 7});
            row->addWidget(symbol(look.symbol, look.colour, 11, 14));
            QLabel *when = text(relativeTimeString(r.startedAt, now), primary, 11);
            // Each row is a layout of its own, so nothing lines the cells up from row to row. The
            // fixed widths here and for the actor and the duration do that.
            when->setFixedWidth(80);
            row->addWidget(when);
            // An actor's name can be longer than the fixed 70, so this cell uses the eliding label
            // instead of text().
            auto *actor = new ElidedLabel;
            actor->setObjectName(u"runActor"_s);
            QFont actorFont = actor->font();
            actorFont.setPixelSize(11);
            actor->setFont(actorFont);
            actor->setStyleSheet(u"color: %1; background: transparent;"_s.arg(rgba(secondary)));
            actor->setFixedWidth(70);
            actor->setFullText(r.actor);
            row->addWidget(actor);
            row->addWidget(text(look.word, look.colour, 11));
            row->addStretch(1);
            if (r.criticalFindings > 0)
                row->addWidget(chip(red, r.criticalFindings));
            if (r.warningFindings > 0)
                row->addWidget(chip(amber, r.warningFindings));
            if (r.criticalFindings == 0 && r.warningFindings == 0 && r.result != OperationRun::Result::notChecked)
                row->addWidget(text(u"all healthy"_s, green, 11));
            // The duration is optional; a run without one simply has no cell at its right end.
            if (const std::optional<double> seconds = r.duration()) {
                QLabel *duration = text(formatDuration(*seconds), secondary, 11);
                duration->setObjectName(u"runDuration"_s);
                duration->setFixedWidth(56);
                duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(duration);
            }
            list->addWidget(card(row, i % 2 == 0 ? rowEven : rowOdd, 1.0, 0));
        }
        // The rows are cut to the list's rounded corners, its half-point hairline over them.
        QWidget *framed = card(list, background, 0, 6);
        framed->setObjectName(u"recentRuns"_s);
        clipToRoundedRect(framed, 6);
        HairlineOutline::apply(framed, withAlpha(hairline, 0.35), 6);
        runsBlock->addWidget(framed);
    }
    content->addLayout(runsBlock);
}

// ---- Landing ----

AutomationLandingView::AutomationLandingView(AutomationOperationStore &store, QWidget *parent)
    : AutomationPage(store, 880, parent)
{
    // The timer runs only while build() shows a running operation. At two ticks a second the time
    // shown lags by about half a second at most.
    m_inFlightClock.setInterval(500);
    connect(&m_inFlightClock, &QTimer::timeout, this, &AutomationLandingView::tickInFlight);
    start();
}

// Rewrites one label instead of rebuilding the page for every tick. With no label left it stops
// the timer, so nothing else has to switch the clock off. Milliseconds are divided as doubles to
// keep the fraction: 12500 ms becomes 12.5 seconds.
void AutomationLandingView::tickInFlight()
{
    if (!m_inFlightStarted) {
        m_inFlightClock.stop();
        return;
    }
    const double seconds = double(m_inFlightStartedAt.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    m_inFlightStarted->setText(u"started "_s + formatDuration(seconds) + u" ago"_s);
}

// Fills the dashboard from top to bottom: the recommendation or the all-clear card, the run in
// flight, the pinned operations and the open issues. It reads the store afresh each time, and the
// clock is its only part that goes on working between builds.
void AutomationLandingView::build(QVBoxLayout *column)
{
    column->setContentsMargins(28, 24, 28, 32);
    column->setSpacing(22);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<Operation> &operations = store().operations();

    auto *recommended = vbox(10);
    recommended->addWidget(sectionLabel(u"RECOMMENDED NEXT"_s));
    if (const auto op = store().recommendedOperation()) {
        const OperationSummary summary = store().summary(op->id);
        auto *rows = vbox(14, {20, 20, 20, 20});
        auto *reason = hbox(8);
        reason->addWidget(symbol(u"exclamationmark.triangle.fill"_s, amber, 14));
        const OperationRun &last = *summary.lastRun;
        QLabel *reasonText = text(recommendationReason(last), primary, 12, 500);
        reasonText->setObjectName(u"recommendationReason"_s);
        reason->addWidget(reasonText);
        reason->addStretch(1);
        rows->addLayout(reason);
        auto *title = vbox(4);
        title->addWidget(text(op->title, primary, 20, 600));
        title->addWidget(text(op->target.label(), secondary, 12));
        rows->addLayout(title);
        auto *stats = hbox(8);
        stats->addWidget(text(u"Last run "_s + relativeTimeString(last.startedAt, now), secondary, 11));
        stats->addWidget(text(u"\u00b7"_s, muted, 12));
        stats->addWidget(text(runsText(summary), secondary, 11));
        // The separating dot is added together with the figure, so a summary without a duration
        // does not end in a lone dot.
        if (const auto median = summary.lastRunDurationLabel()) {
            stats->addWidget(text(u"\u00b7"_s, muted, 12));
            stats->addWidget(text(u"median "_s + *median, secondary, 11));
        }
        stats->addStretch(1);
        rows->addLayout(stats);
        auto *pillRow = hbox(0);
        pillRow->addStretch(1);
        QPushButton *runPill = pill(u"Run "_s + verbTitle(op->verb) + u" \u25b8"_s, 13, {16, 9, 16, 9});
        // Part of the card, not a button of its own: no stop of its own for the keyboard either.
        runPill->setFocusPolicy(Qt::NoFocus);
        pillRow->addWidget(runPill);
        rows->addLayout(pillRow);
        QPushButton *button = plainButton(card(rows, background, 0.55, 10, hairline, 0.5, 0.6));
        button->setObjectName(u"recommendationCard"_s);
        // The operation is captured by value because the click comes long after this local has
        // gone. Selecting comes first, so the operation is the selected one by the time its run is
        // started.
        connect(button, &QPushButton::clicked, this, [this, operation = *op] {
            store().selectOperation(operation.id);
            store().startRun(operation);
        });
        recommended->addWidget(button);
    } else {
        auto *rows = vbox(12, {20, 20, 20, 20});
        auto *badge = hbox(8);
        badge->addWidget(symbol(u"checkmark.circle.fill"_s, green, 14));
        QLabel *allClear = text(u"ALL CLEAR"_s, green, 11, 600);
        allClear->setObjectName(u"allClear"_s);
        QFont allClearFont = allClear->font();
        allClearFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        allClear->setFont(allClearFont);
        badge->addWidget(allClear);
        badge->addStretch(1);
        rows->addLayout(badge);
        // Long lines wrap: beside the inspector the dashboard may be narrower than they are.
        rows->addWidget(text(u"No active findings across cluster components."_s, primary, 14, 500, true));
        // The sweep stands for the first operation in the store's list. Without operations neither
        // the line nor the button is made, and an operation without runs shows a dash in place of
        // the time.
        if (!operations.isEmpty()) {
            const Operation first = operations.first();
            const QList<OperationRun> runs = store().runs(first.id);
            rows->addWidget(text(u"Last sweep completed "_s
                                     + (runs.isEmpty() ? u"\u2014"_s : relativeTimeString(runs.first().startedAt, now))
                                     + u'.',
                                 secondary, 12));
            auto *buttonRow = hbox(0);
            buttonRow->addStretch(1);
            QPushButton *sweep = pill(u"Run Preflight Sweep Now \u25b8"_s, 12);
            sweep->setObjectName(u"sweepButton"_s);
            // A copy is captured, not a reference into the store's list, which may have changed by
            // the time of the click.
            connect(sweep, &QPushButton::clicked, this, [this, first] {
                store().selectOperation(first.id);
                store().startRun(first);
            });
            buttonRow->addWidget(sweep);
            rows->addLayout(buttonRow);
        }
        recommended->addWidget(card(rows, background, 0.55, 10, hairline, 0.5, 0.6));
    }
    column->addLayout(recommended);

    auto *inFlight = vbox(10);
    const OperationRunStatus &status = store().runStatus();
    // The store reports one run status, so the count in the header is either 0 or 1.
    const bool running = status.kind == OperationRunStatus::Kind::running;
    auto *inFlightHeader = hbox(6);
    inFlightHeader->addWidget(sectionLabel(u"IN FLIGHT"_s));
    inFlightHeader->addStretch(1);
    inFlightHeader->addWidget(text(running ? u"1"_s : u"0"_s, secondary, 11, 600));
    inFlight->addLayout(inFlightHeader);
    if (running) {
        // The status carries only an id, so the operation is looked up, and the card is made only
        // if the store finds it.
        if (const auto op = store().operation(status.operationID)) {
            auto *row = hbox(10, {12, 12, 12, 12});
            row->addWidget(symbol(u"circle.dotted"_s, amber, 12));
            auto *lines = vbox(2);
            lines->addWidget(text(verbProgressiveTitle(op->verb) + u' ' + op->target.label(), primary, 13, 500));
            // Created empty because tickInFlight() writes the text. Both the label and the start
            // time have to be set before that call, which reads them; calling it directly fills
            // the label at once instead of after the first half second.
            m_inFlightStarted = text(QString(), secondary, 11);
            m_inFlightStarted->setObjectName(u"inFlightStarted"_s);
            m_inFlightStartedAt = status.startedAt;
            tickInFlight();
            // Starting a timer that already runs just restarts its interval, so a rebuild during a
            // run needs no check here.
            m_inFlightClock.start();
            lines->addWidget(m_inFlightStarted);
            row->addLayout(lines, 1);
            inFlight->addWidget(card(row, background, 0.45, 8));
        }
    } else {
        QLabel *none = text(u"No operations active."_s, muted, 12);
        none->setContentsMargins(0, 6, 0, 6);
        inFlight->addWidget(none);
    }
    column->addLayout(inFlight);

    auto *pinned = vbox(10);
    pinned->addWidget(sectionLabel(u"PINNED"_s));
    QList<Operation> pins;
    // Walks the operations, not the pinned ids: the cards follow the order of the list, and an id
    // whose operation is not in the list gives no card.
    for (const Operation &op : operations)
        if (store().pinnedOperationIDs().contains(op.id))
            pins.append(op);
    if (pins.isEmpty()) {
        QLabel *hint = text(u"Pin operations from their detail view to surface them here."_s, muted, 12, 400, true);
        hint->setContentsMargins(0, 6, 0, 6);
        pinned->addWidget(hint);
    } else {
        auto *cards = hbox(12);
        for (const Operation &op : pins) {
            auto *rows = vbox(8, {12, 12, 12, 12});
            auto *head = hbox(6);
            head->addWidget(symbol(op.iconName, domainColour(op.domain), 11));
            head->addWidget(text(op.title, primary, 12, 600), 1);
            rows->addLayout(head);
            rows->addWidget(text(op.target.label(), secondary, 11, 400, true));
            const OperationSummary summary = store().summary(op.id);
            // The last run is read only if there is one; otherwise the line says "no runs yet"
            // instead of giving a rate over 0 runs.
            rows->addWidget(text(summary.lastRun ? summary.successLabel() + u" over "_s
                                                        + QString::number(summary.totalRuns) + u" \u00b7 last "_s
                                                        + relativeTimeString(summary.lastRun->startedAt, now)
                                                  : u"no runs yet"_s,
                                 muted, 10));
            auto *openRow = hbox(0);
            openRow->addStretch(1);
            openRow->addWidget(text(u"Open \u25b8"_s, secondary, 11, 500));
            // Takes the spare height, so "Open" stays at the bottom edge when the card is taller
            // than its text.
            rows->addStretch(1);
            rows->addLayout(openRow);
            QPushButton *button = plainButton(card(rows, background, 0.4, 8, hairline, 0.4, 0.5));
            button->setObjectName(u"pinnedCard"_s);
            // The cards keep one width and the stretch after them takes the rest. Three cards need
            // 3 x 240 plus two gaps of 12, which is 744 of the 824 left by the margins when the
            // column is at its full 880.
            button->setFixedWidth(240);
            connect(button, &QPushButton::clicked, this, [this, id = op.id] { store().selectOperation(id); });
            cards->addWidget(button);
        }
        cards->addStretch(1);
        pinned->addLayout(cards);
    }
    column->addLayout(pinned);

    // Open issues: what the issue rules find in the clusters' live state right now, never fixed
    // figures: a count the page shows is read as a fact about the clusters.
    int critical = 0, warning = 0;
    for (const Operation &op : operations) {
        const ClusterFigures figures = store().figures(op);
        critical += figures.criticalIssues;
        warning += figures.warningIssues;
    }
    auto *issues = hbox(10, {0, 4, 0, 0});
    issues->addWidget(sectionLabel(u"OPEN ISSUES"_s));
    issues->addStretch(1);
    auto *counts = hbox(12);
    // Both figures always appear, also at 0, so the row keeps its shape when there is nothing to
    // report.
    for (const auto &[colour, count, word] :
         {std::tuple{red, critical, u"critical"_s}, std::tuple{amber, warning, u"warning"_s}}) {
        auto *c = hbox(5);
        c->addWidget(dot(colour, 7));
        c->addWidget(text(QString::number(count) + u' ' + word, secondary, 11));
        counts->addLayout(c);
    }
    counts->addWidget(text(u"\u2192 Issues"_s, secondary, 11, 500));
    issues->addLayout(counts);
    column->addLayout(issues);
}

// ---- Inspector ----

class AutomationOperationInspectorView::Content : public AutomationPage {
public:
    // The page inside the inspector. The owner has to be stored before start(), since build() asks
    // it for the current tab. This runs while the owner's own constructor is still at work and has
    // not yet set its pointer to this page, so build() must not reach back through that pointer.
    Content(AutomationOperationStore &store, AutomationOperationInspectorView &owner)
        : AutomationPage(store, 0, &owner)
        , m_owner(owner)
    {
        start();
    }
    // Lets the owner rebuild at once when the tab changes; that change is in the owner, so no
    // signal of the store announces it.
    void refresh() { start(); }

protected:
    void build(QVBoxLayout *column) override;

private:
    void overview(QVBoxLayout *column, const Operation &op);
    void history(QVBoxLayout *column, const Operation &op);
    AutomationOperationInspectorView &m_owner;
};

// The tab bar and the divider sit above the scrolling page, so they stay in place while the
// content scrolls, and a change in the store rebuilds the content only.
AutomationOperationInspectorView::AutomationOperationInspectorView(AutomationOperationStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(u"AutomationOperationInspectorView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#AutomationOperationInspectorView { background: %1; }"_s.arg(rgba(background)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabBar = new QWidget;
    m_tabBar->setFixedHeight(32);
    m_tabBar->setObjectName(u"inspectorTabs"_s);
    m_tabBar->setAttribute(Qt::WA_StyledBackground);
    m_tabBar->setStyleSheet(u"#inspectorTabs { background: %1; }"_s.arg(rgba(background, 0.5)));
    // Constructed with the widget as parent, the layout installs itself there, and rebuildTabs()
    // fetches it back through layout().
    new QHBoxLayout(m_tabBar);
    m_tabBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_tabBar->layout()->setSpacing(0);
    layout->addWidget(m_tabBar);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1;"_s.arg(rgba(primary, 0.15)));
    layout->addWidget(divider);
    m_content = new Content(store, *this);
    layout->addWidget(m_content, 1);
    rebuildTabs();
}

// The tab is stored first because both the bar and the content read it while they are rebuilt.
// Setting the tab that is already shown rebuilds them as well.
void AutomationOperationInspectorView::setTab(InspectorTab tab)
{
    m_tab = tab;
    rebuildTabs();
    m_content->refresh();
}

// The selection is drawn into the colours of the icon, word and underline, so both buttons are
// made anew instead of being restyled. The cast holds because the constructor gives the bar a
// QHBoxLayout; another kind of layout there would break it.
void AutomationOperationInspectorView::rebuildTabs()
{
    auto *row = static_cast<QHBoxLayout *>(m_tabBar->layout());
    clearLayout(row);
    for (const auto &[tab, title, icon] : {std::tuple{InspectorTab::overview, u"Overview"_s, u"info.circle"_s},
                                           std::tuple{InspectorTab::history, u"Run History"_s, u"clock"_s}}) {
        const bool selected = tab == m_tab;
        const QColor colour = selected ? primary : secondary;
        auto *column = vbox(0);
        auto *label = hbox(4, {0, 0, 0, 0});
        label->addStretch(1);
        label->addWidget(symbol(icon, colour, 10));
        QLabel *word = text(title, colour, 10, 600);
        QFont font = word->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        word->setFont(font);
        label->addWidget(word);
        label->addStretch(1);
        column->addLayout(label, 1);
        // The other tab gets an underline too, only transparent, so both labels sit at the same
        // height and do not jump when the selection moves.
        auto *underline = new QWidget;
        underline->setFixedHeight(2);
        underline->setStyleSheet(u"background: %1;"_s.arg(selected ? rgba(amber) : u"transparent"_s));
        column->addWidget(underline);
        auto *content = new QWidget;
        content->setLayout(column);
        QPushButton *button = plainButton(content);
        button->setObjectName(tab == InspectorTab::overview ? u"overviewTab"_s : u"historyTab"_s);
        button->setMinimumHeight(32);
        // setTab() clears the row that holds the very button being clicked. The zero timer puts
        // that off until the click has been dealt with and control is back in the event loop.
        // Having the inspector as its context, the call is dropped if the inspector is destroyed
        // first.
        connect(button, &QPushButton::clicked, this, [this, tab] { QTimer::singleShot(0, this, [this, tab] { setTab(tab); }); });
        row->addWidget(button, 1);
    }
}

// Shows the placeholder when nothing is selected, otherwise the tab that the owner names. The
// margins are set on each build because history() changes them on the same layout.
void AutomationOperationInspectorView::Content::build(QVBoxLayout *column)
{
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(0);
    const auto op = store().selectedOperation();
    // Set on each build in both directions, since the setting outlives the rebuild: the
    // placeholder needs the full height to be centred, while real content has to start at the top.
    setFillsHeight(!op);
    if (!op) {
        // In the middle of the column, both ways.
        auto *empty = vbox(8, {20, 20, 20, 20});
        empty->addStretch(1);
        empty->addWidget(symbol(u"circle.dotted"_s, secondary, 22), 0, Qt::AlignHCenter);
        QLabel *title = text(u"No operation selected"_s, secondary, 11);
        title->setObjectName(u"inspectorEmptyTitle"_s);
        empty->addWidget(title, 0, Qt::AlignHCenter);
        QLabel *hint = text(u"Pick an operation from the catalog."_s, muted, 10, 400, true);
        hint->setAlignment(Qt::AlignCenter);
        empty->addWidget(hint);
        empty->addStretch(1);
        column->addLayout(empty, 1);
        return;
    }
    if (m_owner.tab() == InspectorTab::history)
        history(column, *op);
    else
        overview(column, *op);
}

// Writes the sections one below the other. The small helpers that come first append to the column
// as they are called, so the order of the calls is the order on the screen.
void AutomationOperationInspectorView::Content::overview(QVBoxLayout *column, const Operation &op)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const OperationSummary summary = store().summary(op.id);
    const auto section = [column](const QString &title) {
        QLabel *label = sectionLabel(title, 9, 0.6);
        label->setContentsMargins(0, 10, 0, 4);
        column->addWidget(label);
    };
    const auto endSection = [column] {
        column->addSpacing(6);
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setStyleSheet(u"background: %1;"_s.arg(rgba(primary, 0.08)));
        column->addWidget(divider);
    };
    // The fixed width of 70 for the name makes the values of all rows start at the same place. The
    // value's layout is added to the line, which takes it over, so each call needs a fresh one.
    const auto row = [column](const QString &label, QLayout *value) {
        auto *line = hbox(8, {0, 2, 0, 2});
        QLabel *name = text(label, muted, 10, 500);
        name->setFixedWidth(70);
        line->addWidget(name, 0, Qt::AlignTop);
        line->addLayout(value, 1);
        column->addLayout(line);
    };
    // Joins up to three widgets into a value; arguments left out are null and skipped. The stretch
    // at the end keeps them together at the left.
    const auto value = [](QWidget *first, QWidget *second = nullptr, QWidget *third = nullptr) {
        auto *line = hbox(6);
        for (QWidget *w : {first, second, third})
            if (w)
                line->addWidget(w);
        line->addStretch(1);
        return line;
    };

    // The environment as the automation workspace has it selected (the selected operation's).
    const WorkspaceEnvironment environment = store().workspaces().selectedEnvironment().value_or(op.environment);
    const Look tier = riskTierLook(environment.riskTier);
    section(u"TARGET"_s);
    auto *bar = new QWidget;
    bar->setFixedSize(4, 14);
    bar->setStyleSheet(u"background: %1;"_s.arg(rgba(tier.colour)));
    QLabel *tierChip = text(tier.word, tier.colour, 9, 600);
    QFont tierFont = tierChip->font();
    tierFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    tierChip->setFont(tierFont);
    row(u"Env"_s, value(bar, text(environment.name, primary, 10), tierChip));
    // The cluster's state, its figures, its findings and its preflight are read live, never shown
    // as fixed texts: a status here claims no more than was checked ("unknown" until it was, no
    // "none open" before a run that finished its checks).
    const ClusterFigures figures = store().figures(op);
    const QList<PreflightItem> preflight = store().preflight(op);
    // The cluster's state is taken from the first preflight item, so the order of that list
    // matters here. Passed gives "ready" and failed "unreachable"; an unknown result or an empty
    // list leaves both flags false and gives "unknown".
    const bool reachable = !preflight.isEmpty() && preflight.first().result == PreflightItem::Result::passed;
    const bool unreachable = !preflight.isEmpty() && preflight.first().result == PreflightItem::Result::failed;
    row(u"Cluster"_s, value(text(op.target.label(), primary, 10),
                            dot(reachable ? green : unreachable ? red : muted, 6),
                            text(reachable ? u"ready"_s : unreachable ? u"unreachable"_s : u"unknown"_s, secondary, 9)));
    row(u"Type"_s, value(text(u"Kubernetes"_s, primary, 10)));
    endSection();

    section(u"LIVE HEALTH"_s);
    // Without known figures the rows say "unknown", since "0 / 0" would look like a measured
    // value.
    if (figures.known) {
        row(u"Nodes"_s, value(text(u"%1 / %2 Ready"_s.arg(figures.nodesReady).arg(figures.nodesTotal), primary, 10)));
        row(u"Pods"_s, value(text(u"%1 / %2"_s.arg(figures.podsRunning).arg(figures.pods), primary, 10)));
    } else {
        row(u"Nodes"_s, value(text(u"unknown"_s, muted, 10)));
        row(u"Pods"_s, value(text(u"unknown"_s, muted, 10)));
    }
    // The order of these cases matters. Findings are shown whatever the result was, so a failed
    // run with 2 warnings still shows "2 warning". A run with none counts as "none open" only if
    // it succeeded; with any other result the answer is "not known". The last case is an operation
    // without runs.
    if (summary.lastRun && summary.lastRun->criticalFindings + summary.lastRun->warningFindings > 0) {
        auto *chips = hbox(5);
        // Within this block the name stands for this helper, not for the function of the same name
        // at the top: it takes an icon and ready words and adds to the row directly.
        const auto chip = [chips](const QString &icon, const QColor &colour, const QString &words) {
            auto *pair = hbox(3);
            pair->addWidget(symbol(icon, colour, 8));
            pair->addWidget(text(words, colour, 10, 500));
            chips->addLayout(pair);
        };
        if (summary.lastRun->criticalFindings > 0)
            chip(u"xmark.octagon.fill"_s, red, u"%1 critical"_s.arg(summary.lastRun->criticalFindings));
        if (summary.lastRun->warningFindings > 0)
            chip(u"exclamationmark.triangle.fill"_s, amber, u"%1 warning"_s.arg(summary.lastRun->warningFindings));
        chips->addWidget(text(u"\u2192"_s, secondary, 10));
        chips->addStretch(1);
        row(u"Findings"_s, chips);
    } else if (summary.lastRun && summary.lastRun->result != OperationRun::Result::succeeded) {
        row(u"Findings"_s, value(text(u"not known: the last run did not finish its checks"_s, muted, 10, 400, true)));
    } else if (summary.lastRun) {
        row(u"Findings"_s, value(text(u"none open"_s, green, 10)));
    } else {
        row(u"Findings"_s, value(text(u"not inspected yet"_s, muted, 10)));
    }
    endSection();

    section(u"LAST RUN"_s);
    if (!summary.lastRun) {
        QLabel *none = text(u"No runs recorded."_s, muted, 10);
        none->setContentsMargins(0, 4, 0, 4);
        column->addWidget(none);
    } else {
        const OperationRun &last = *summary.lastRun;
        const Look look = resultLook(last.result);
        auto *line = hbox(6, {0, 4, 0, 4});
        line->addWidget(text(relativeTimeString(last.startedAt, now), primary, 10));
        line->addWidget(text(last.actor, secondary, 10));
        line->addWidget(symbol(look.symbol, look.colour, 9));
        if (last.duration())
            line->addWidget(text(formatDuration(*last.duration()), secondary, 10));
        line->addStretch(1);
        column->addLayout(line);
    }
    endSection();

    section(u"TREND"_s);
    // The figures appear from the fifth run on: 4 runs give the placeholder, 5 the success label.
    if (summary.totalRuns < 5) {
        QLabel *hidden = text(u"[hidden \u2014 fewer than 5 runs recorded]"_s, muted, 10);
        hidden->setContentsMargins(0, 4, 0, 4);
        column->addWidget(hidden);
    } else {
        row(u"Success"_s, value(text(summary.successLabel(), primary, 10)));
        if (const auto median = summary.lastRunDurationLabel())
            row(u"Median"_s, value(text(*median, primary, 10)));
    }
    endSection();

    section(u"PREFLIGHT"_s);
    if (preflight.isEmpty())
        column->addWidget(text(u"No checks for this target."_s, muted, 10));
    else
        column->addWidget(preflightRows(preflight));
    column->addSpacing(12);
}

// Lists every run the store returns, where the detail page stops at six.
void AutomationOperationInspectorView::Content::history(QVBoxLayout *column, const Operation &op)
{
    // Undoes the side margins set by build(), so the striped rows reach both edges. The text for
    // an empty list brings its own margins of 20 instead.
    column->setContentsMargins(0, 0, 0, 0);
    const QList<OperationRun> runs = store().runs(op.id);
    if (runs.isEmpty()) {
        QLabel *none = text(u"No runs yet."_s, muted, 11);
        none->setContentsMargins(20, 20, 20, 20);
        column->addWidget(none);
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < runs.size(); ++i) {
        const OperationRun &run = runs[i];
        const Look look = resultLook(run.result);
        auto *row = hbox(8, {12, 6, 12, 6});
        row->addWidget(symbol(look.symbol, look.colour, 10, 14));
        auto *left = vbox(1);
        left->addWidget(text(relativeTimeString(run.startedAt, now), primary, 11, 500));
        left->addWidget(text(run.actor + u" \u00b7 "_s + look.word, secondary, 9));
        row->addLayout(left, 1);
        auto *right = vbox(1);
        // A run without a duration has only its count of findings at the right.
        if (run.duration()) {
            QLabel *duration = text(formatDuration(*run.duration()), secondary, 10);
            duration->setAlignment(Qt::AlignRight);
            right->addWidget(duration);
        }
        QLabel *count = text(u"%1 findings"_s.arg(run.findingsCount), muted, 9);
        count->setAlignment(Qt::AlignRight);
        right->addWidget(count);
        row->addLayout(right);
        column->addWidget(card(row, i % 2 == 0 ? rowEven : rowOdd, 1.0, 0));
    }
}

} // namespace obre

#include "moc_AutomationPages.cpp"
