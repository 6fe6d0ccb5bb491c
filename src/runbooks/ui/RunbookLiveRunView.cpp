/*
 * Shows a run while it goes on and redraws it as the shared execution state changes. A change
 * starts a short timer that ends in refresh(); user actions store their choice in a member and
 * call refresh() directly. refresh() first lets refreshLines() update texts and the log in place,
 * and rebuilds the whole content when the recorded Shape no longer matches. The builders leave
 * pointers to the labels and the log box for those in-place updates, so the pointers are cleared
 * before a rebuild and may be null afterwards. Both paths end in syncSheet(), which keeps the
 * confirmation sheet in step with the pending request.
 */
#include "runbooks/ui/RunbookLiveRunView.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "window/Navigation.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/ConfirmationSheet.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/workbench/RunbookLiveRun.h"
#include "runbooks/workbench/RunbookRunRows.h"
#include "runbooks/workbench/RunbookStderrDiagnosis.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFormat>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;
namespace Parts = RunViewParts;

namespace {

const QColor selectionBlue = P::hex(QStringLiteral("#3B82F6"));
const QColor failureTint = P::hex(QStringLiteral("#F87171"));

const QColor echoColour = P::hex(QStringLiteral("#818CF8"));
const QColor doneGreen = P::hex(QStringLiteral("#4ADE80"));

// The area takes ownership of `content` and of its width. With no horizontal bar, content wider
// than the viewport could not be reached, so what goes in has to wrap, elide or ignore its own
// width.
QScrollArea *scrollArea(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    fillBackground(area->viewport(), P::background);
    return area;
}

// The number is written once and the view keeps no pointer to it: a new count appears when the
// header is rebuilt. `name` identifies the chip, and "value" the number inside it.
QWidget *counterChip(const QString &symbolName, const QColor &tint, int value, const QString &label,
                     const QString &name, QWidget *parent)
{
    auto *chip = new RoundedBox(P::background, P::line, 6, parent);
    chip->setObjectName(name);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    row->addWidget(P::symbol(symbolName, tint, 12, chip));
    QLabel *number = P::label(QString::number(value), 12, QFont::DemiBold, P::primary, chip);
    number->setObjectName(QStringLiteral("value"));
    row->addWidget(number);
    row->addWidget(P::label(label, 10, QFont::Normal, P::muted, chip));
    return chip;
}

// A clickable row of the targets column.
class TargetRowButton : public QAbstractButton {
public:
    TargetRowButton(bool selected, QWidget *parent) : QAbstractButton(parent), m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // Reads the layout without a null check, so the button needs its layout before anything asks
    // for its size; buildTargetRowsUpTo() installs one right after creating the button.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    // Draws the selection alone: a tint over the row and a bar 2 pixels wide at its left edge. The
    // button's own text is not painted, since child labels show the name, and an unselected row
    // lets the column's background through.
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), P::withOpacity(selectionBlue, 0.13));
        painter.fillRect(QRect(0, 0, 2, height()), selectionBlue);
    }

private:
    // Fixed for the button's life. A new focus changes the Shape, which rebuilds the rows with new
    // buttons.
    bool m_selected;
};

// The fixed slot of a log row's stream marker; its text starts after it.
constexpr qreal logMarkerSlot = 12;

// Writes a target's lines into its log box, each after its stream's marker in a slot of its
// own (a wrapped line goes on under its text, not under the marker), and the note when no line
// came on stdout.
void fillLog(QTextEdit *box, const QList<RunbookStreamLine> &lines)
{
    // Expects an empty document: the cursor starts at its beginning and the first line goes into
    // the block that is already there. refreshLines() clears the box before it calls this again.
    QTextDocument *document = box->document();
    QTextCursor cursor(document);
    // One edit block around all insertions lets the document handle them as a single change
    // instead of laying itself out line by line.
    cursor.beginEditBlock();
    QTextBlockFormat row;
    // The margin and the negative indent cancel out on a block's first row: the marker starts at
    // 12 - 12 = 0 and the tab carries the text to 12. Wrapped rows start at the margin, also 12,
    // so the text stays in one column. Changing one of the three values alone breaks that
    // alignment.
    row.setLeftMargin(logMarkerSlot);
    row.setTextIndent(-logMarkerSlot);
    row.setTabPositions({QTextOption::Tab(logMarkerSlot, QTextOption::LeftTab)});
    cursor.setBlockFormat(row);
    QTextCharFormat marker;
    marker.setForeground(P::muted);
    marker.setFontWeight(QFont::DemiBold);
    // An empty document already has one block. Inserting another before the first line would leave
    // a blank row at the top.
    bool first = true;
    bool anyStdout = false;
    for (const RunbookStreamLine &line : lines) {
        if (!first)
            cursor.insertBlock(row);
        first = false;
        QTextCharFormat text;
        QString mark;
        switch (line.stream) {
        case RunbookStreamLine::Stream::stdOut:
            mark = QStringLiteral("\u00BB");
            text.setForeground(P::primary);
            anyStdout = true;
            break;
        case RunbookStreamLine::Stream::stdErr:
            mark = QStringLiteral("!");
            text.setForeground(failureTint);
            break;
        case RunbookStreamLine::Stream::echo:
            mark = QStringLiteral("$");
            text.setForeground(echoColour);
            break;
        }
        cursor.insertText(mark + u'\t', marker);
        cursor.insertText(line.line, text);
    }
    // The note follows whatever other streams wrote. Two stderr lines and no stdout give three
    // rows; no lines at all give the note alone, in the first block.
    if (!anyStdout) {
        if (!first)
            cursor.insertBlock(row);
        const QUrl noteSymbol(QStringLiteral("symbol:text.alignleft"));
        // A little smaller than the text's height, so the symbol does not stretch the row. With a
        // font height of 16 it is 12 wide and high.
        const int size = QFontMetrics(box->font()).height() - 4;
        // The image format inserted below carries just a name, which the document looks up among
        // its resources, so the picture has to be registered in this document under the same URL.
        // It is rendered for the box's pixel ratio, while the width and height set below stay in
        // logical pixels.
        document->addResource(QTextDocument::ImageResource, noteSymbol,
                              Symbols::icon(noteSymbol.path(), P::muted)
                                  .pixmap(QSize(size, size), box->devicePixelRatioF())
                                  .toImage());
        QTextImageFormat symbol;
        symbol.setName(noteSymbol.toString());
        symbol.setWidth(size);
        symbol.setHeight(size);
        symbol.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        cursor.insertImage(symbol);
        QTextCharFormat note;
        note.setForeground(P::muted);
        cursor.insertText(QStringLiteral("\tScript produced no stdout."), note);
    }
    cursor.endEditBlock();
}

// The log box scrolls to its newest line, linearly over 0.12 s, from `from`.
void followNewest(QTextEdit *box, int from)
{
    // Refilling the document disturbs the scroll position, so the bar first goes back to where the
    // reader was and the movement starts there instead of jumping.
    QScrollBar *bar = box->verticalScrollBar();
    bar->setValue(from);
    // One animation per box, found again by its name. A burst of lines then restarts the same
    // movement rather than letting several pull at the bar together. As a child of the box it goes
    // when the box does.
    auto *follow = box->findChild<QPropertyAnimation *>(QStringLiteral("logFollow"), Qt::FindDirectChildrenOnly);
    if (!follow) {
        follow = new QPropertyAnimation(bar, "value", box);
        follow->setObjectName(QStringLiteral("logFollow"));
        follow->setDuration(120);
        follow->setEasingCurve(QEasingCurve::Linear);
    }
    follow->stop();
    // Reads the bar again rather than using `from`, because the bar clamps to its range: from 500
    // with a maximum of 400, the animation starts at 400.
    follow->setStartValue(bar->value());
    follow->setEndValue(bar->maximum());
    follow->start();
}

// The names are relied on elsewhere: buildStepResultCard() finds the ElidedLabel called "value"
// inside the chip and keeps it, so that refreshLines() can change the count without a rebuild.
QWidget *stepStatChip(const QString &label, const QString &value, const QColor &valueColour, QWidget *parent)
{
    auto *chip = new RoundedBox(P::background, P::line, 5, parent);
    chip->setObjectName(QStringLiteral("chip:") + label);
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(8, 5, 8, 5);
    column->setSpacing(2);
    column->addWidget(P::label(label, 9, QFont::DemiBold, P::muted, chip));
    ElidedLabel *v = P::oneLineLabel(value, 12, QFont::Medium, valueColour, chip);
    v->setObjectName(QStringLiteral("value"));
    column->addWidget(v);
    return chip;
}

} // namespace

RunbookLiveRunView::RunbookLiveRunView(std::shared_ptr<RunbookExecutionState> state, Services services,
                                       std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_services(services), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("RunbookLiveRunView"));
    fillBackground(this, P::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // Lines stream in bursts; drawing each burst once keeps the window responsive.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(50);
    connect(&m_refresh, &QTimer::timeout, this, &RunbookLiveRunView::refresh);
    // The view shares ownership of the state, so the state stays alive for as long as the view may
    // read it.
    connect(m_state.get(), &RunbookExecutionState::changed, this, &RunbookLiveRunView::scheduleRefresh);

    // The first pass builds the view with what is known already. If the load then yields a
    // pipeline, the Shape differs in `pipelineLoaded` and the second pass rebuilds with the step's
    // title and script; otherwise it has little left to do.
    refresh();
    loadPipelineIfNeeded();
    refresh();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They go no further than the base class; a show made by the program runs the steps
// below.
void RunbookLiveRunView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back on screen, a focus on a target the run no longer lists chooses again, and a pipeline
    // that could not be read before is tried once more.
    if (event->spontaneous())
        return;
    // Called here explicitly because refresh() reconsiders the focus just when the number of
    // targets changes. It has to come before refresh(), since the focus is part of the Shape that
    // refresh() compares.
    m_focused = RunbookLiveRun::refocusTarget(m_focused, *m_state);
    loadPipelineIfNeeded();
    refresh();
}

// A running timer is left alone instead of being restarted. Changes at 0, 10 and 40 ms lead to one
// refresh at about 50 ms; restarting on each change would put the redraw off for as long as lines
// keep streaming.
void RunbookLiveRunView::scheduleRefresh()
{
    if (!m_refresh.isActive())
        m_refresh.start();
}

// The first pipeline found is kept for the view's life. With no project store, an unknown project
// or a failed load, m_pipeline stays empty and the next call tries again; until then the detail is
// built without it.
void RunbookLiveRunView::loadPipelineIfNeeded()
{
    if (m_pipeline)
        return;
    // The run's own snapshot goes before the store, whose copy of the project's pipeline may have
    // been edited since the run began.
    if (m_state->pipelineSnapshot()) {
        m_pipeline = m_state->pipelineSnapshot();
        return;
    }
    if (!m_services.projects)
        return;
    const auto &projects = m_services.projects->projects();
    const auto project = std::ranges::find_if(
        projects, [&](const RunbookProject &p) { return p.id == m_state->projectId; });
    if (project == projects.end())
        return;
    if (auto pipeline = m_services.projects->loadPipeline(*project))
        m_pipeline = std::move(*pipeline);
}

// The id is not checked here. If refresh() finds the focused id missing from the run, it shows
// "Select a target" in place of the detail. Calling refresh() directly answers a click at once,
// without the timer's delay.
void RunbookLiveRunView::focusTarget(const QUuid &targetId)
{
    m_focused = targetId;
    refresh();
}

namespace {

// Shared by the fade in of buildDetail() and the fade out of toggleDetails(), so opening and
// closing take the same time.
const Motion detailsMotion = Motion::easeInOut(0.14);

} // namespace

void RunbookLiveRunView::toggleDetails(const QUuid &targetId)
{
    // remove() reports whether the id was there, so one call both tests and closes: a target that
    // was not expanded gives false, and is then opened.
    const bool opening = !m_expanded.remove(targetId);
    if (opening) {
        m_expanded.insert(targetId);
        // Tells the rebuild inside this call to fade the sections in. buildDetail() runs again for
        // many other reasons, and those leave the sections as they are.
        m_detailsOpening = targetId;
    } else if (m_detailSections) {
        // The rebuilt pane no longer holds them: their picture fades on the view.
        fadeOut(m_detailSections, detailsMotion, this);
    }
    refresh();
    // refresh() has finished its rebuild by now, so the mark can go. Left set, it would replay the
    // fade at each later rebuild of this target.
    m_detailsOpening = QUuid();
}

// The flag is part of the Shape, so a changed value makes refresh() rebuild the pane with or
// without the log box. Setting the value it already has causes no rebuild by itself.
// setShowScript() works the same way.
void RunbookLiveRunView::setShowRawLog(bool show)
{
    m_showRawLog = show;
    refresh();
}

void RunbookLiveRunView::setShowScript(bool show)
{
    m_showScript = show;
    refresh();
}

// The retry context is stored before the dismissal, so it is in place by the time the callback
// moves on to another screen. Labels that leave no retry just dismiss the view.
void RunbookLiveRunView::performFailureAction(const QString &label, const QUuid &targetId)
{
    if (failureActionLeavesRetry(label) && m_services.navigation)
        m_services.navigation->setPendingRunbookSSHRetry(
            RunbookSSHRetryContext{targetId, m_state->projectId, m_state->executionId});
    if (m_onDismiss)
        m_onDismiss();
}

void RunbookLiveRunView::refresh()
{
    // This call draws everything a waiting timeout would have drawn, so the timeout is dropped.
    m_refresh.stop();
    const qsizetype count = m_state->perTargetState().size();
    // The focus is reconsidered when targets are added or removed, and left alone while they
    // merely progress, so the user's choice holds through status changes.
    if (count != m_targetCount) {
        m_targetCount = count;
        m_focused = RunbookLiveRun::refocusTarget(m_focused, *m_state);
    }
    // The sheet is synchronised on this path too, because the early return skips the call at the
    // end.
    if (refreshLines()) {
        syncSheet();
        return;
    }
    // Read while the old areas still exist; the pointers are cleared a few lines below and the
    // widgets replaced after that.
    const int detailScroll = m_detailScroll ? m_detailScroll->verticalScrollBar()->value() : 0;
    const int targetsScroll = m_targetsScroll ? m_targetsScroll->verticalScrollBar()->value() : 0;

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_started = nullptr; // the header sets it anew
    column->addWidget(buildHeader());
    column->addWidget(Parts::hairline(Qt::Horizontal, content));
    // These point into the content that is about to be replaced. Builders set again just the ones
    // whose widget they create, and refreshLines() takes null to mean that there is nothing to
    // update. A new pointer of this kind must be cleared here as well, or it would dangle.
    m_detailScroll = nullptr;
    m_targetsScroll = nullptr;
    m_logBox = nullptr;
    m_logCount = nullptr;
    m_stdoutCount = nullptr;
    m_stderrCount = nullptr;
    // Records the state this content is built from. The next refreshLines() compares against it to
    // decide whether the widgets still fit.
    m_builtShape = shapeNow();

    if (m_state->perTargetState().isEmpty() && m_state->refusal()) {
        // Refused before any target began: the reason fills the body.
        auto *holder = new QWidget(content);
        auto *centred = new QVBoxLayout(holder);
        centred->setContentsMargins(24, 24, 24, 24);
        // The null id stands for no target: the card then leaves out the details toggle.
        centred->addWidget(buildFailureCard({}), 0, Qt::AlignTop);
        centred->addStretch();
        column->addWidget(holder, 1);
    } else if (m_state->perTargetState().isEmpty()) {
        QWidget *placeholder = P::emptyState(QStringLiteral("hourglass"), P::muted, 34, QStringLiteral("Warming up"),
                                             P::secondary, QFont::DemiBold,
                                             QStringLiteral("Targets will appear as they start."), P::muted, content);
        placeholder->setObjectName(QStringLiteral("warmingUp"));
        column->addWidget(placeholder, 1);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(buildTargetsColumn());
        row->addWidget(Parts::hairline(Qt::Vertical, content));
        // No focus and a focus the run does not list both end up at cend(), and so at the "Select
        // a target" label.
        const auto focused = m_focused ? m_state->perTargetState().constFind(*m_focused)
                                       : m_state->perTargetState().cend();
        if (focused != m_state->perTargetState().cend()) {
            m_detailScroll = scrollArea(buildDetail(focused.key(), focused.value()), content);
            m_detailScroll->setObjectName(QStringLiteral("detailArea"));
            row->addWidget(m_detailScroll, 1);
        } else {
            QLabel *none = P::label(QStringLiteral("Select a target"), 12, QFont::Normal, P::muted, content);
            none->setObjectName(QStringLiteral("selectTarget"));
            none->setAlignment(Qt::AlignCenter);
            row->addWidget(none, 1);
        }
        column->addLayout(row, 1);
    }

    RunViewParts::replaceContent(m_column, m_content, content);
    if (m_detailScroll) {
        // The new pane has to take its size first, because the bar clamps a value to its range and
        // a fresh bar does not yet know the pane's height. The old position is carried over even
        // when another target has been focused.
        m_detailScroll->widget()->adjustSize();
        m_detailScroll->verticalScrollBar()->setValue(detailScroll);
    }
    if (m_targetsScroll)
        m_targetsScroll->verticalScrollBar()->setValue(targetsScroll);
    syncSheet();
}

// Holds what decides which widgets exist and what their fixed texts say. Anything a builder reads
// has to be either in here or updated by refreshLines(), or the screen goes stale. The lines
// themselves are left out, since they would force a rebuild with each burst.
RunbookLiveRunView::Shape RunbookLiveRunView::shapeNow() const
{
    Shape shape;
    shape.status = m_state->status();
    shape.targets = m_state->perTargetState();
    if (const auto &pending = m_state->pendingConfirmation())
        shape.confirmation = pending->id;
    shape.focused = m_focused;
    if (m_focused) {
        const QList<RunbookStreamLine> lines = m_state->streamingLines().value(*m_focused);
        // The STDERR chip exists only when there is stderr. Going from 0 to 1 such line therefore
        // calls for a rebuild, while going from 1 to 2 just changes the chip's text.
        shape.focusedHasStderr = std::ranges::any_of(
            lines, [](const RunbookStreamLine &l) { return l.stream == RunbookStreamLine::Stream::stdErr; });
    }
    shape.showRawLog = m_showRawLog;
    shape.showScript = m_showScript;
    shape.expanded = m_expanded;
    shape.pipelineLoaded = m_pipeline.has_value();
    return shape;
}

// Returns true when the widgets on screen now match the state, and false to ask refresh() for a
// rebuild. It does nothing to the content if none is built yet or the Shape has moved on.
bool RunbookLiveRunView::refreshLines()
{
    if (!m_content || !m_builtShape || *m_builtShape != shapeNow())
        return false;
    // The relative time depends on the clock and is not in the Shape, so it is renewed here
    // whenever the view refreshes.
    if (m_started)
        m_started->setText(QStringLiteral("started ")
                           + relativeTimeText(m_state->startedAt, QDateTime::currentDateTimeUtc()));
    if (!m_focused)
        return true;
    // A failed or warned target's cards read its stderr: those are built anew.
    const RunbookRunStatus status = m_state->perTargetState().value(*m_focused).status;
    if (status == RunbookRunStatus::failed || status == RunbookRunStatus::warning)
        return false;
    const QList<RunbookStreamLine> lines = m_state->streamingLines().value(*m_focused);
    // The label may be null, as the STDERR one is when its chip was not built.
    const auto setCount = [&](ElidedLabel *label, RunbookStreamLine::Stream stream) {
        if (label)
            label->setFullText(RunbookLiveRun::lineCountText(
                std::ranges::count_if(lines, [stream](const RunbookStreamLine &l) { return l.stream == stream; })));
    };
    setCount(m_stdoutCount, RunbookStreamLine::Stream::stdOut);
    setCount(m_stderrCount, RunbookStreamLine::Stream::stdErr);
    if (m_logCount)
        m_logCount->setText(QString::number(lines.size()) + QStringLiteral(" lines"));
    // Null while the log is hidden; the line count above still keeps up.
    if (m_logBox) {
        // Taken before the clear, which empties the document and with it the range the bar can
        // hold.
        const int before = m_logBox->verticalScrollBar()->value();
        // The log is written anew rather than appended to, because the note about missing stdout
        // must disappear once the first stdout line arrives.
        m_logBox->document()->clear();
        fillLog(m_logBox, lines);
        // A refresh can come for reasons other than a new line. Comparing the last line's id tells
        // them apart: a new id scrolls to the end, the same id puts the bar back where it was.
        const std::optional<QUuid> newest = lines.isEmpty() ? std::nullopt : std::optional(lines.last().id);
        if (newest && newest != m_newestLogLine)
            followNewest(m_logBox, before);
        else
            m_logBox->verticalScrollBar()->setValue(before);
        m_newestLogLine = newest;
    }
    return true;
}

// Keeps at most one sheet, for the request now pending. When one request directly follows another,
// the first block removes the old sheet and clears m_sheet, so the second block opens the new one
// in the same call.
void RunbookLiveRunView::syncSheet()
{
    const auto &pending = m_state->pendingConfirmation();
    if (m_sheet && (!pending || m_sheet->request().id != pending->id)) {
        // deleteLater() waits for the event loop, so the sheet is hidden first and does not linger
        // over the view or its successor.
        m_sheet->hide();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (pending && !m_sheet && m_services.registry) {
        // The sheet is a child of the view and not of the content, so a rebuild behind it leaves
        // it open. Without a registry no sheet is opened.
        m_sheet = new ConfirmationSheet(m_state->executionId, *pending, *m_services.registry, this);
        m_sheet->open();
    }
}

QWidget *RunbookLiveRunView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("runHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(Parts::statusBadgeTile(m_state->status(), 28, 14, header));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    QLabel *name = P::label(m_state->projectName, 14, QFont::DemiBold, P::primary, header);
    name->setObjectName(QStringLiteral("projectName"));
    titles->addWidget(name);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(Parts::statusCapsule(m_state->status(), true, header));
    QLabel *started = P::label(
        QStringLiteral("started ") + relativeTimeText(m_state->startedAt, QDateTime::currentDateTimeUtc()), 11,
        QFont::Normal, P::muted, header);
    started->setObjectName(QStringLiteral("startedAt"));
    // Kept so that refreshLines() can renew the text without rebuilding the header.
    m_started = started;
    statusRow->addWidget(started);
    statusRow->addStretch();
    titles->addLayout(statusRow);
    row->addLayout(titles);
    row->addStretch();

    row->addWidget(counterChip(QStringLiteral("square.grid.3x1.below.line.grid.1x2"), P::secondary,
                               int(m_state->perTargetState().size()), QStringLiteral("targets"),
                               QStringLiteral("targetsCounter"), header));
    row->addWidget(counterChip(QStringLiteral("checkmark.circle.fill"), doneGreen, RunbookLiveRun::doneCount(*m_state),
                               QStringLiteral("done"), QStringLiteral("doneCounter"), header));
    // A count of zero leaves the chip out instead of showing "0 failed".
    if (const int failed = RunbookLiveRun::failedCount(*m_state))
        row->addWidget(counterChip(QStringLiteral("xmark.octagon.fill"), failureTint, failed, QStringLiteral("failed"),
                                   QStringLiteral("failedCounter"), header));

    auto *back = new BoxButton(P::background, P::line, 5, header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleText(QStringLiteral("Back"));
    auto *backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(9, 4, 9, 4);
    backRow->setSpacing(5);
    backRow->addWidget(P::symbol(QStringLiteral("arrow.uturn.left"), P::secondary, 12, back));
    backRow->addWidget(P::label(QStringLiteral("Back"), 12, QFont::Normal, P::secondary, back));
    // Back just calls the dismiss callback; nothing here stops or changes the run.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    row->addWidget(back);
    return header;
}

// Rows are created in batches as the user scrolls, so a run with many targets does not pay for all
// its rows at each rebuild. The fixed width keeps long names from pushing the detail aside.
QWidget *RunbookLiveRunView::buildTargetsColumn()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("targetsColumn"));
    column->setFixedWidth(220);
    fillBackground(column, P::background);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->addWidget(P::label(QStringLiteral("TARGETS"), 10, QFont::DemiBold, P::muted, column));
    header->addStretch();
    header->addWidget(P::label(QString::number(m_state->perTargetState().size()), 10, QFont::Normal, P::muted, column));
    layout->addLayout(header);
    layout->addWidget(Parts::hairline(Qt::Horizontal, column));

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Added before any row, so the stretch stays last: rows are inserted at their own index in
    // front of it and stay packed at the top.
    rows->addStretch();
    m_targetRows = rows;
    // Later batches continue from this same list, so rows added while scrolling cannot repeat or
    // skip a target if the run's order shifts in between. The next rebuild sorts anew.
    m_sortedTargets = RunbookLiveRun::sortedTargets(*m_state);
    // As many rows as before are built again, and at least one batch. With fewer, the list could
    // be too short for refresh() to restore the scroll position.
    const qsizetype keep = std::max(m_targetRowsBuilt, targetRowsPerBatch);
    m_targetRowsBuilt = 0;
    buildTargetRowsUpTo(keep);
    m_targetsScroll = scrollArea(list, column);
    connect(m_targetsScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, bar = m_targetsScroll->verticalScrollBar()](int value) {
                // The next batch is built 40 * 4 = 160 pixels before the end, so rows are ready
                // when the user gets there. With a maximum of 1000 that happens from 840 on. Once
                // all targets have a row, scrolling adds nothing.
                if (m_targetRowsBuilt < m_sortedTargets.size() && value >= bar->maximum() - 40 * 4)
                    buildTargetRowsUpTo(m_targetRowsBuilt + targetRowsPerBatch);
            });
    layout->addWidget(m_targetsScroll, 1);
    return column;
}

// `count` is the total wanted, not the number to add. With 60 targets, 50 rows built and 100 asked
// for, rows 50 to 59 are added; a total already reached adds none.
void RunbookLiveRunView::buildTargetRowsUpTo(qsizetype count)
{
    for (const qsizetype until = std::min(count, m_sortedTargets.size()); m_targetRowsBuilt < until;
         ++m_targetRowsBuilt) {
        const RunbookLiveRun::Target &target = m_sortedTargets.at(m_targetRowsBuilt);
        const bool selected = m_focused == target.id;
        const RunStatusStyle style = RunStatusStyle::of(target.state.status);
        auto *button = new TargetRowButton(selected, m_targetRows->parentWidget());
        button->setObjectName(QStringLiteral("targetRow"));
        // Not drawn by paintEvent(); it gives the button a text of its own, while the label below
        // shows the name.
        button->setText(target.state.targetName);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(12, 7, 12, 7);
        row->setSpacing(8);
        QLabel *statusSymbol = P::symbol(style.symbol, P::hex(style.colorHex), 13, button);
        statusSymbol->setObjectName(QStringLiteral("targetStatusSymbol"));
        statusSymbol->setFixedWidth(14); // a slot of one width, so every name starts in one column
        row->addWidget(statusSymbol, 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel *name = P::label(target.state.targetName, 12, selected ? QFont::DemiBold : QFont::Normal,
                                selected ? P::primary : P::secondary, button);
        // Ignoring the label's width hint lets a long name be cut at the column's edge instead of
        // widening the row beyond it.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        auto *progress = new QHBoxLayout;
        progress->setSpacing(6);
        QLabel *count = P::label(QStringLiteral("%1/%2").arg(target.state.completedStepCount).arg(target.state.totalStepCount),
                                 10, QFont::Normal, P::muted, button);
        count->setObjectName(QStringLiteral("progressText"));
        progress->addWidget(count);
        // Bounded at both ends of trouble: a total of 0 is divided as 1, so 0/0 gives 0, and more
        // steps done than planned stops at 1. 2 of 5 steps gives 0.4.
        const double fraction =
            std::min(1.0, double(target.state.completedStepCount) / double(std::max<qint64>(target.state.totalStepCount, 1)));
        progress->addWidget(new ProgressCapsule(fraction, P::withOpacity(P::line, 0.6),
                                                P::hex(style.colorHex, 0.75), 3, button), 1, Qt::AlignVCenter);
        texts->addLayout(progress);
        row->addLayout(texts, 1);
        // Captures a copy of the id, because m_sortedTargets is replaced at the next rebuild.
        connect(button, &QAbstractButton::clicked, this, [this, id = target.id] { focusTarget(id); });
        m_targetRows->insertWidget(int(m_targetRowsBuilt), button); // before the closing stretch
        // A widget created under a parent that is already on screen starts hidden, which is the
        // case for batches added while scrolling.
        button->show();
    }
}

// A failed target shows its failure card first and the remaining sections only when expanded; in
// other states the sections are shown straight away, with a problem card added for a warning. The
// pane is returned without a parent, and the scroll area takes it over.
QWidget *RunbookLiveRunView::buildDetail(const QUuid &targetId, const RunbookTargetLiveState &target)
{
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("targetDetail"));
    fillBackground(pane, P::background);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(14);

    // Header: tile, name, status capsule and "n of m steps".
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(Parts::statusBadgeTile(target.status, 24, 12, pane));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    QLabel *name = P::label(target.targetName, 13, QFont::DemiBold, P::primary, pane);
    name->setObjectName(QStringLiteral("detailTargetName"));
    titles->addWidget(name);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    statusRow->addWidget(Parts::statusCapsule(target.status, false, pane));
    QLabel *steps = P::label(QStringLiteral("%1 of %2 steps").arg(target.completedStepCount).arg(target.totalStepCount),
                             11, QFont::Normal, P::muted, pane);
    steps->setObjectName(QStringLiteral("detailProgress"));
    statusRow->addWidget(steps);
    statusRow->addStretch();
    titles->addLayout(statusRow);
    header->addLayout(titles, 1);
    column->addLayout(header);

    const std::optional<RunbookPipelineStep> step = RunbookLiveRun::shownStep(*m_state, targetId, m_pipeline);
    const bool failed = target.status == RunbookRunStatus::failed;
    if (failed)
        column->addWidget(buildFailureCard(targetId));
    if (!failed || m_expanded.contains(targetId)) {
        // Sections normally go straight into the pane. For a failed target they get a widget of
        // their own, so they can fade as one, with the pane's spacing repeated so that the layout
        // looks the same.
        QWidget *holder = pane;
        QVBoxLayout *sections = column;
        if (failed) {
            holder = new QWidget(pane);
            holder->setObjectName(QStringLiteral("detailSections"));
            sections = new QVBoxLayout(holder);
            sections->setContentsMargins(0, 0, 0, 0);
            sections->setSpacing(column->spacing());
            column->addWidget(holder);
            m_detailSections = holder;
            if (m_detailsOpening == targetId)
                fadeIn(holder, detailsMotion);
        }
        sections->addWidget(buildStepResultCard(targetId, target));
        if (target.status == RunbookRunStatus::warning)
            sections->addWidget(buildProblemCard(targetId));
        if (step)
            sections->addWidget(buildScriptSection(*step));
        sections->addWidget(buildLogSection(targetId));
    }
    column->addStretch();
    return pane;
}

// A refusal goes before stderr, since a refused run has no output to diagnose. Its detail is shown
// in full, while one drawn from stderr is cut to its first sentence. Callers pass a null id when
// no target is meant.
QWidget *RunbookLiveRunView::buildFailureCard(const QUuid &targetId)
{
    const std::optional<RunbookRunRefusal> &refusal = m_state->refusal();
    const StderrDiagnosis diagnosis = refusal ? refusalDiagnosis(*refusal)
                                              : diagnoseStderr(stderrText(m_state->streamingLines().value(targetId)));
    auto *card = new RoundedBox(P::withOpacity(failureTint, 0.06), P::withOpacity(failureTint, 0.35), 8);
    card->setObjectName(QStringLiteral("failureCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(P::symbol(QStringLiteral("xmark.circle.fill"), failureTint, 16, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *title = P::label(diagnosis.title, 13, QFont::DemiBold, P::primary, card);
    title->setObjectName(QStringLiteral("diagnosisTitle"));
    texts->addWidget(title);
    QLabel *detail = P::label(refusal ? diagnosis.detail : firstSentence(diagnosis.detail), 12, QFont::Normal,
                              P::secondary, card);
    detail->setObjectName(QStringLiteral("diagnosisDetail"));
    detail->setWordWrap(true);
    texts->addWidget(detail);
    top->addLayout(texts, 1);
    column->addLayout(top);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The diagnosis title doubles as the key to the action, so rewording a title can make the
    // button disappear. A title without an action leaves the toggle alone in the row.
    if (const auto label = failureActionLabel(diagnosis.title)) {
        auto *action = new BoxButton(P::actionOrange, Qt::transparent, 5, card);
        action->setObjectName(QStringLiteral("failureAction"));
        action->setAccessibleText(*label);
        auto *row = new QHBoxLayout(action);
        row->setContentsMargins(10, 4, 10, 4);
        row->addWidget(P::label(*label, 12, QFont::DemiBold, Qt::white, action));
        connect(action, &QAbstractButton::clicked, this,
                [this, label = *label, targetId] { performFailureAction(label, targetId); });
        actions->addWidget(action);
    }
    // A run refused before any target began has no target whose details could open.
    if (targetId.isNull()) {
        actions->addStretch();
        column->addLayout(actions);
        return card;
    }
    const bool expanded = m_expanded.contains(targetId);
    auto *toggle = new BoxButton(Qt::transparent, Qt::transparent, 0, card);
    toggle->setObjectName(QStringLiteral("detailsToggle"));
    toggle->setAccessibleText(expanded ? QStringLiteral("Hide details") : QStringLiteral("Details"));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 2, 0, 2);
    toggleRow->setSpacing(4);
    toggleRow->addWidget(P::symbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                   P::secondary, 10, toggle));
    toggleRow->addWidget(P::label(toggle->text(), 12, QFont::Normal, P::secondary, toggle));
    connect(toggle, &QAbstractButton::clicked, this, [this, targetId] { toggleDetails(targetId); });
    actions->addWidget(toggle);
    actions->addStretch();
    column->addLayout(actions);
    return card;
}

// Used for a warned target, whose sections are open anyway, so it needs no toggle. Unlike the
// failure card it gives the whole detail and, where the diagnosis has one, a remediation.
QWidget *RunbookLiveRunView::buildProblemCard(const QUuid &targetId)
{
    const StderrDiagnosis diagnosis = diagnoseStderr(stderrText(m_state->streamingLines().value(targetId)));
    auto *card = new RoundedBox(P::withOpacity(failureTint, 0.06), P::withOpacity(failureTint, 0.35), 8);
    card->setObjectName(QStringLiteral("problemCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(P::symbol(QStringLiteral("exclamationmark.triangle.fill"), failureTint, 14, card));
    QLabel *title = P::label(diagnosis.title, 13, QFont::DemiBold, P::primary, card);
    title->setObjectName(QStringLiteral("diagnosisTitle"));
    top->addWidget(title, 1);
    column->addLayout(top);
    QLabel *detail = P::label(diagnosis.detail, 12, QFont::Normal, P::secondary, card);
    detail->setObjectName(QStringLiteral("diagnosisDetail"));
    detail->setWordWrap(true);
    column->addWidget(detail);
    if (diagnosis.remediation) {
        auto *hint = new QHBoxLayout;
        hint->setSpacing(6);
        hint->addWidget(P::symbol(QStringLiteral("arrow.right"), P::accent, 11, card), 0, Qt::AlignTop);
        QLabel *text = P::label(*diagnosis.remediation, 12, QFont::Normal, P::accent, card);
        text->setObjectName(QStringLiteral("remediation"));
        text->setWordWrap(true);
        hint->addWidget(text, 1);
        column->addLayout(hint);
    }
    return card;
}

QWidget *RunbookLiveRunView::buildStepResultCard(const QUuid &targetId, const RunbookTargetLiveState &target)
{
    const QList<RunbookStreamLine> lines = m_state->streamingLines().value(targetId);
    const auto countOf = [&](RunbookStreamLine::Stream stream) {
        return std::ranges::count_if(lines, [stream](const RunbookStreamLine &l) { return l.stream == stream; });
    };
    const qsizetype outCount = countOf(RunbookStreamLine::Stream::stdOut);
    const qsizetype errCount = countOf(RunbookStreamLine::Stream::stdErr);
    const std::optional<RunbookPipelineStep> step = RunbookLiveRun::shownStep(*m_state, targetId, m_pipeline);
    // A missing step and an untitled one both read "step1"; buildScriptSection() uses the same
    // fallback for its file name, so the two agree.
    const QString stepName = step && !step->title.isEmpty() ? step->title : QStringLiteral("step1");

    auto *card = new RoundedBox(P::background, P::line, 8);
    card->setObjectName(QStringLiteral("stepResultCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(Parts::statusBadgeTile(target.status, 32, 14, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // A run refused before dispatch ran nothing: no shell returned anything.
    const std::optional<RunbookRunRefusal> &refusal = m_state->refusal();
    QLabel *headline = P::label(refusal ? refusal->heading : RunbookLiveRun::stepResultHeadline(target.status), 13,
                                QFont::DemiBold, P::primary, card);
    headline->setObjectName(QStringLiteral("headline"));
    texts->addWidget(headline);
    QLabel *description = P::label(refusal ? QStringLiteral("No target was contacted: the run stopped before dispatch.")
                                           : RunbookLiveRun::stepResultDescription(target.status),
                                   12, QFont::Normal, P::secondary, card);
    description->setObjectName(QStringLiteral("description"));
    description->setWordWrap(true);
    texts->addWidget(description);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(stepStatChip(QStringLiteral("STEP"), stepName, P::primary, card), 1);
    chips->addWidget(stepStatChip(QStringLiteral("TARGET"), target.targetName, P::primary, card), 1);
    QWidget *stdoutChip = stepStatChip(QStringLiteral("STDOUT"), RunbookLiveRun::lineCountText(outCount), P::primary, card);
    // The label inside the chip is kept so that refreshLines() can update the count as output
    // arrives.
    m_stdoutCount = stdoutChip->findChild<ElidedLabel *>(QStringLiteral("value"));
    chips->addWidget(stdoutChip, 1);
    // Without stderr the chip is left out and m_stderrCount stays null, as refresh() set it. The
    // first stderr line changes the Shape, and the rebuild adds the chip.
    if (errCount > 0) {
        QWidget *stderrChip =
            stepStatChip(QStringLiteral("STDERR"), RunbookLiveRun::lineCountText(errCount), failureTint, card);
        m_stderrCount = stderrChip->findChild<ElidedLabel *>(QStringLiteral("value"));
        chips->addWidget(stderrChip, 1);
    }
    column->addLayout(chips);
    return card;
}

QWidget *RunbookLiveRunView::buildScriptSection(const RunbookPipelineStep &step)
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("scriptSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(P::symbol(runtimeSymbolName(step.runtime), P::hex(colorHex(step.runtime)), 12, section));
    header->addWidget(P::label(QStringLiteral("SCRIPT"), 10, QFont::DemiBold, P::muted, section));
    const QString stepName = step.title.isEmpty() ? QStringLiteral("step1") : step.title;
    // A step titled "deploy" whose runtime has the extension "sh" reads "deploy.sh". The name is
    // for display; nothing is read from disk here.
    QLabel *file = P::label(stepName + u'.' + scriptExtension(step.runtime), 11, QFont::Normal,
                            P::secondary, section);
    file->setObjectName(QStringLiteral("scriptFileName"));
    header->addWidget(file);
    header->addStretch();
    QAbstractButton *toggle = Parts::textButton(m_showScript ? QStringLiteral("Hide") : QStringLiteral("Show"),
                                                P::secondary, section);
    toggle->setObjectName(QStringLiteral("scriptToggle"));
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowScript(!m_showScript); });
    header->addWidget(toggle);
    column->addLayout(header);
    if (m_showScript) {
        auto *box = new QPlainTextEdit(section);
        box->setObjectName(QStringLiteral("scriptBox"));
        box->setReadOnly(true);
        box->setPlainText(step.script.isEmpty() ? QStringLiteral("(empty script)") : step.script);
        // Set before the height is worked out, because that uses the box's font metrics.
        box->setFont(P::font(12));
        // As high as the script, within 80 and 220 points.
        const int lines = int(box->document()->blockCount());
        // With a line spacing of 15, 2 lines need 50 and get 80, 10 lines get 170, and 40 lines
        // need 620 and get 220, with the rest reached by scrolling. Blocks are counted, so a line
        // that wraps counts once.
        box->setFixedHeight(std::clamp(lines * box->fontMetrics().lineSpacing() + 20, 80, 220));
        box->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: %2; border: 1px solid %3; "
                                          "border-radius: 6px; padding: 6px; }")
                               .arg(P::primary.name(), P::background.name(), P::line.name()));
        column->addWidget(box);
    }
    return section;
}

// Leaves three things for refreshLines(): the count label, the box and the id of its newest line.
// The jump to the end is queued with the box as its context, so it is dropped if a rebuild deletes
// the box first.
QWidget *RunbookLiveRunView::buildLogSection(const QUuid &targetId)
{
    const QList<RunbookStreamLine> lines = m_state->streamingLines().value(targetId);
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("logSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(P::label(QStringLiteral("LOG"), 10, QFont::DemiBold, P::muted, section));
    QLabel *count = P::label(QString::number(lines.size()) + QStringLiteral(" lines"), 10, QFont::Normal, P::muted, section);
    count->setObjectName(QStringLiteral("logCount"));
    m_logCount = count;
    header->addWidget(count);
    header->addStretch();
    QAbstractButton *toggle = Parts::textButton(m_showRawLog ? QStringLiteral("Hide") : QStringLiteral("Show"),
                                                P::secondary, section);
    toggle->setObjectName(QStringLiteral("logToggle"));
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowRawLog(!m_showRawLog); });
    header->addWidget(toggle);
    column->addLayout(header);
    // The header with its count stays when the log is hidden. m_logBox is then null, and no lines
    // are laid out.
    if (!m_showRawLog)
        return section;

    // A rich-text box: the plain one lays its rows out without their marker slot.
    auto *box = new QTextEdit(section);
    box->setObjectName(QStringLiteral("logBox"));
    box->setReadOnly(true);
    // The box is refilled again and again while output streams; an undo history would keep piling
    // up those edits for a box nobody can edit.
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QTextEdit::WidgetWidth);
    box->setMinimumHeight(220);
    box->setMaximumHeight(360);
    box->setFont(P::font(12));
    box->setStyleSheet(QStringLiteral("QTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                      "padding: 4px; }")
                           .arg(P::background.name(), P::line.name()));
    fillLog(box, lines);
    // A box built anew stands at its newest line once it has its size.
    QTimer::singleShot(0, box, [box] { box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum()); });
    // Marks these lines as already seen. The next in-place refresh then scrolls only if a newer
    // line has come.
    m_newestLogLine = lines.isEmpty() ? std::nullopt : std::optional(lines.last().id);
    column->addWidget(box);
    m_logBox = box;
    return section;
}

} // namespace obre
