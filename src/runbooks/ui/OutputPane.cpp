#include "runbooks/ui/OutputPane.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/Hairline.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/MarkerFreeCopy.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The target's status symbol as a glyph the text view can hold.
QString statusGlyph(RunbookRunStatus status)
{
    switch (status) {
    case RunbookRunStatus::running:
        return QStringLiteral("↻");
    case RunbookRunStatus::completed:
        return QStringLiteral("✔");
    case RunbookRunStatus::warning:
        return QStringLiteral("⚠");
    case RunbookRunStatus::failed:
        return QStringLiteral("✖");
    case RunbookRunStatus::cancelled:
        return QStringLiteral("⊖");
    case RunbookRunStatus::waitingForUser:
        return QStringLiteral("✋");
    }
    return {};
}

struct StreamLook {
    QString marker;
    QColor color;
};

StreamLook streamLook(RunbookStreamLine::Stream stream)
{
    switch (stream) {
    case RunbookStreamLine::Stream::stdOut:
        return {QStringLiteral("»"), P::primary};
    case RunbookStreamLine::Stream::stdErr:
        return {QStringLiteral("!"), P::hex(QStringLiteral("#F87171"))};
    case RunbookStreamLine::Stream::echo:
        return {QStringLiteral("$"), P::hex(QStringLiteral("#818CF8"))};
    }
    return {};
}

QTextCharFormat format(const QColor &color, qreal size, QFont::Weight weight = QFont::Normal)
{
    QTextCharFormat f;
    f.setForeground(color);
    f.setFontPointSize(size * 0.75); // the design's points are pixels
    f.setFontWeight(weight);
    return f;
}

// A gap within a line is a blank stretched to its width, carrying the marker property so that
// no copy holds it.
QTextCharFormat gap(const QFont &base, qreal width, bool copied = false, qreal size = 9)
{
    QTextCharFormat look = format(Qt::transparent, size);
    if (!copied)
        look.setProperty(lineMarkerProperty, true);
    QFont font = base;
    font.setPointSizeF(look.fontPointSize());
    look.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    look.setFontLetterSpacing(width - QFontMetricsF(font).horizontalAdvance(u' '));
    return look;
}

// The marker in a column `width` wide.
QTextCharFormat markerColumn(const QFont &base, const QString &marker, qreal width)
{
    QTextCharFormat look = format(P::muted, 9, QFont::DemiBold);
    look.setProperty(lineMarkerProperty, true);
    QFont font = base;
    font.setPointSizeF(look.fontPointSize());
    font.setWeight(QFont::DemiBold);
    look.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    look.setFontLetterSpacing(width - QFontMetricsF(font).horizontalAdvance(marker));
    return look;
}

// The gaps between two targets' sections and under a target's header: each an empty block
// whose blank font makes its line that high.
constexpr qreal sectionGap = 8;
constexpr qreal headerGap = 3;

QTextCharFormat gapBlockFormat(const QFont &base, qreal height)
{
    QFont font = base;
    qreal size = height * 0.75;
    const auto lineHeight = [&] {
        font.setPointSizeF(size);
        const QFontMetricsF metrics(font);
        return std::ceil(metrics.ascent() + metrics.descent());
    };
    while (size > 0.5 && lineHeight() > height)
        size -= 0.05;
    QTextCharFormat look;
    look.setFontPointSize(size);
    return look;
}

// The height of a line of `size` (in the design's points) of the view's font.
qreal lineHeightAt(QFont font, qreal size)
{
    font.setPointSizeF(size * 0.75);
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

// The size of a blank that makes a line row of 11-point text one point taller than its text:
// the rows stand a point apart.
qreal spacedRowSize(const QFont &base)
{
    const qreal wanted = lineHeightAt(base, 11) + 1;
    qreal size = 11;
    while (size < 22 && lineHeightAt(base, size) < wanted)
        size += 0.05;
    return size;
}

// The lines' indent under their target, and the marker column and the gap before a line's text.
constexpr qreal lineIndent = 14;
constexpr qreal markerWidth = 10;
constexpr qreal markerGap = 6;

// The rule under the header: half a point high, which on a screen of one pixel to the point is
// a pixel at half strength.
class HeaderRule : public QWidget {
public:
    explicit HeaderRule(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("outputRule"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), P::background);
        paintTopHairline(painter, QRectF(rect()), P::line, devicePixelRatioF());
    }
};

void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

OutputPane::OutputPane(RunbookWorkspaceState &workspace, std::optional<RunbookProject> project,
                       RunbookExecutionRegistry &registry, QWidget *parent)
    : QWidget(parent), m_registry(registry)
{
    setObjectName(QStringLiteral("OutputPane"));
    if (project)
        m_projectId = project->id;
    fillBackground(this, P::background);
    m_stack = new QStackedLayout(this);
    m_empty = P::emptyState(QStringLiteral("text.alignleft"), P::muted, 18, QStringLiteral("No live output"),
                            P::secondary, QFont::DemiBold,
                            QStringLiteral("Run a Runbook — its remote stdout / stderr appears here as it streams."),
                            P::muted, this);
    m_stack->addWidget(m_empty);

    m_run = new QWidget(this);
    auto *column = new QVBoxLayout(m_run);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(m_run);
    header->setObjectName(QStringLiteral("outputHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    m_dot = new QLabel(header);
    m_dot->setFixedSize(6, 6);
    row->addWidget(m_dot);
    m_name = P::label(QString(), 10, QFont::DemiBold, P::primary, header);
    row->addWidget(m_name);
    m_status = P::label(QString(), 9, QFont::DemiBold, P::primary, header);
    m_status->setFont(P::font(9, QFont::DemiBold, 0.4));
    row->addWidget(m_status);
    row->addStretch(1);
    m_counts = P::label(QString(), 9, QFont::Normal, P::muted, header);
    row->addWidget(m_counts);
    column->addWidget(header);
    column->addWidget(new HeaderRule(m_run));
    m_view = new MarkerFreeCopy<QTextEdit>(m_run);
    m_view->setObjectName(QStringLiteral("outputLines"));
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    connect(&m_glide, &MotionValue::changed, m_view,
            [this] { m_view->verticalScrollBar()->setValue(int(std::lround(m_glide.number()))); });
    m_view->setUndoRedoEnabled(false);
    m_view->setStyleSheet(QStringLiteral("QTextEdit { background: #191A1B; color: #E8E8E8; }"));
    m_view->document()->setDocumentMargin(8);
    column->addWidget(m_view, 1);
    m_stack->addWidget(m_run);

    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &OutputPane::render);
    connect(&m_registry, &RunbookExecutionRegistry::liveExecutionsChanged, this, [this] {
        m_follow.pin(m_registry.liveExecutions(), m_projectId);
        scheduleRefresh();
    });
    connect(&workspace, &RunbookWorkspaceState::changed, this, &OutputPane::scheduleRefresh);
    m_follow.pin(m_registry.liveExecutions(), m_projectId);
    render();
}

void OutputPane::scheduleRefresh()
{
    if (m_refresh.isActive())
        return;
    const qint64 since = m_sinceRender.isValid() ? m_sinceRender.elapsed() : redrawInterval;
    m_refresh.start(int(std::max<qint64>(0, redrawInterval - since)));
}

void OutputPane::refreshNow()
{
    m_refresh.stop();
    render();
}

void OutputPane::follow(const std::shared_ptr<RunbookExecutionState> &run)
{
    if (run == m_shown)
        return;
    disconnect(m_shownConnection);
    m_shown = run;
    if (m_shown)
        m_shownConnection = connect(m_shown.get(), &RunbookExecutionState::changed, this, &OutputPane::scheduleRefresh);
}

QString OutputPane::headerStatusText() const
{
    return m_shown ? RunStatusStyle::of(m_shown->status()).label.toUpper() : QString();
}

QString OutputPane::countsText() const
{
    return m_shown ? outputCountsText(outputLineCount(*m_shown), m_shown->perTargetState().size()) : QString();
}

void OutputPane::render()
{
    m_sinceRender.restart();
    // A pane made after the run ended still shows it: the registry keeps the last ended runs.
    auto shown = m_follow.shown(m_registry.liveExecutions(), m_projectId);
    if (!shown)
        shown = RunbookOutputFollow::newestLive(m_registry.endedExecutions(), m_projectId);
    follow(shown);
    if (!m_shown) {
        m_stack->setCurrentWidget(m_empty);
        m_rendered = nullptr;
        return;
    }
    const RunbookExecutionState &run = *m_shown;
    const RunStatusStyle style = RunStatusStyle::of(run.status());
    const QColor statusColor = P::hex(style.colorHex);
    // A style sheet is parsed and the widget polished again on every set: only on a change.
    if (statusColor != m_dotColor) {
        m_dotColor = statusColor;
        m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(statusColor.name()));
        setLabelColor(m_status, statusColor);
    }
    m_name->setText(run.projectName);
    m_status->setText(style.label.toUpper());
    m_counts->setText(countsText());

    QScrollBar *bar = m_view->verticalScrollBar();
    const int position = bar->value();
    const auto targets = sortedOutputTargets(run);
    QList<QUuid> targetIds;
    for (const auto &entry : targets)
        targetIds << entry.first;
    QList<Section> sections;
    for (const auto &[targetId, target] : targets) {
        Section section{targetId, {}, run.streamingLines().value(targetId).isEmpty(), target};
        for (const RunbookStreamLine &line : run.streamingLines().value(targetId))
            section.lineIds << line.id;
        sections << section;
    }

    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    // A run refused before any target began says why in place of the targets' sections.
    const bool refusal = targets.isEmpty() && run.refusal();
    if (m_rendered != m_shown.get() || m_sectionTargets != targetIds || refusal != m_renderedRefusal)
        rebuild(run, targets);
    else
        update(run, targets, sections);
    cursor.endEditBlock();
    m_rendered = m_shown.get();
    m_renderedRefusal = refusal;
    m_sectionTargets = targetIds;
    m_sections = sections;
    m_stack->setCurrentWidget(m_run);

    const std::optional<QUuid> newest = newestOutputLineId(run);
    const bool scroll = !m_firstRender && newest && newest != m_newestLineId;
    m_firstRender = false;
    m_newestLineId = newest;
    if (scroll)
        scrollToLine(*newest);
    else
        bar->setValue(position);
}

// The document holds per target a header block, a gap block, then one block per line (or one
// placeholder), with a gap block before every target but the first.
void OutputPane::rebuild(const RunbookExecutionState &run, const QList<std::pair<QUuid, RunbookTargetLiveState>> &targets)
{
    QTextDocument *document = m_view->document();
    document->clear();
    QTextCursor cursor(document);
    if (targets.isEmpty() && run.refusal()) {
        cursor.insertText(run.refusal()->heading + QStringLiteral(": ") + run.refusal()->reason,
                          format(P::hex(QStringLiteral("#F87171")), 11));
        return;
    }
    bool first = true;
    for (const auto &[targetId, target] : targets) {
        if (!first) {
            cursor.insertBlock(QTextBlockFormat(), gapBlockFormat(document->defaultFont(), sectionGap));
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        first = false;
        writeHeader(cursor, target);
        const QList<RunbookStreamLine> lines = run.streamingLines().value(targetId);
        if (lines.isEmpty())
            writePlaceholder(cursor, target);
        for (const RunbookStreamLine &line : lines)
            writeLine(cursor, line);
    }
}

void OutputPane::update(const RunbookExecutionState &run, const QList<std::pair<QUuid, RunbookTargetLiveState>> &targets,
                        const QList<Section> &sections)
{
    QTextDocument *document = m_view->document();
    // Where each section starts now; edits go from the last section up so these stay true.
    QList<int> starts;
    int next = 0;
    for (const Section &old : std::as_const(m_sections)) {
        if (!starts.isEmpty())
            ++next; // the gap before the section
        starts << next;
        next += 2 + (old.placeholder ? 1 : int(old.lineIds.size()));
    }
    for (qsizetype i = targets.size() - 1; i >= 0; --i) {
        const Section &old = m_sections[i];
        const Section &now = sections[i];
        const RunbookTargetLiveState &target = targets[i].second;
        const QList<RunbookStreamLine> lines = run.streamingLines().value(now.targetId);
        const int header = starts[i];
        const int oldCount = old.placeholder ? 1 : int(old.lineIds.size());

        // Lines only come at the end and leave at the front (the cap): keep the overlap.
        qsizetype kept = -1; // index in `lines` of the last line shown before
        if (!old.placeholder && !now.placeholder && !old.lineIds.isEmpty())
            kept = now.lineIds.lastIndexOf(old.lineIds.last());
        const qsizetype dropped = old.lineIds.size() - (kept + 1);
        const bool overlap = kept >= 0 && dropped >= 0 && old.lineIds[dropped] == now.lineIds.first();
        QTextCursor cursor(document->findBlockByNumber(header + 1 + oldCount));
        cursor.movePosition(QTextCursor::EndOfBlock);
        if (overlap) {
            for (qsizetype l = kept + 1; l < lines.size(); ++l)
                writeLine(cursor, lines[l]);
            removeBlocks(header + 2, int(dropped));
        } else {
            if (now.placeholder)
                writePlaceholder(cursor, target);
            for (const RunbookStreamLine &line : lines)
                writeLine(cursor, line);
            removeBlocks(header + 2, oldCount);
        }
        // Rewritten only when it says something new: each rewrite lays the block out again.
        if (old.header == target)
            continue;
        QTextCursor headerCursor(document->findBlockByNumber(header));
        headerCursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        headerCursor.removeSelectedText();
        writeHeaderText(headerCursor, target);
    }
}

void OutputPane::removeBlocks(int first, int count)
{
    if (count <= 0)
        return;
    QTextDocument *document = m_view->document();
    const QTextBlock before = document->findBlockByNumber(first - 1);
    const QTextBlock last = document->findBlockByNumber(first + count - 1);
    QTextCursor cursor(document);
    cursor.setPosition(before.position() + before.length() - 1);
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void OutputPane::writeHeader(QTextCursor &cursor, const RunbookTargetLiveState &target)
{
    cursor.setBlockFormat(QTextBlockFormat());
    writeHeaderText(cursor, target);
    cursor.insertBlock(QTextBlockFormat(), gapBlockFormat(cursor.document()->defaultFont(), headerGap));
}

void OutputPane::writeHeaderText(QTextCursor &cursor, const RunbookTargetLiveState &target)
{
    const RunStatusStyle style = RunStatusStyle::of(target.status);
    // The header's parts stand 6 apart; a copy keeps a blank between them.
    const QTextCharFormat between = gap(cursor.document()->defaultFont(), 6, true);
    cursor.insertText(statusGlyph(target.status), format(P::hex(style.colorHex), 9, QFont::DemiBold));
    cursor.insertText(QStringLiteral(" "), between);
    cursor.insertText(target.targetName, format(P::primary, 10, QFont::DemiBold));
    cursor.insertText(QStringLiteral(" "), between);
    cursor.insertText(QStringLiteral("%1/%2").arg(target.completedStepCount).arg(target.totalStepCount),
                      format(P::muted, 9));
}

void OutputPane::writePlaceholder(QTextCursor &cursor, const RunbookTargetLiveState &target)
{
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral(" "), gap(cursor.document()->defaultFont(), lineIndent));
    cursor.insertText(target.status == RunbookRunStatus::running ? QStringLiteral("no output yet…")
                                                                 : QStringLiteral("no output produced"),
                      format(P::withOpacity(P::muted, 0.7), 10));
}

void OutputPane::writeLine(QTextCursor &cursor, const RunbookStreamLine &line)
{
    static const QTextCharFormat texts[3] = {format(P::primary, 11), format(P::hex(QStringLiteral("#F87171")), 11),
                                             format(P::hex(QStringLiteral("#818CF8")), 11)};
    // Measured once for the view's font: a flood of lines would otherwise measure each.
    struct Columns {
        QFont font;
        QTextCharFormat indent, markerGap;
        QTextCharFormat markers[3];
    };
    static std::optional<Columns> columns;
    const QFont &font = cursor.document()->defaultFont();
    if (!columns || columns->font != font) {
        columns = Columns{font, gap(font, lineIndent, false, spacedRowSize(font)), gap(font, markerGap), {}};
        for (int stream = 0; stream < 3; ++stream)
            columns->markers[stream] = markerColumn(
                font, streamLook(RunbookStreamLine::Stream(stream)).marker, markerWidth);
    }
    // The indent, marker and gap lead the first line; a wrapped line goes on in the text's column.
    QTextBlockFormat row;
    row.setLeftMargin(lineIndent + markerWidth + markerGap);
    row.setTextIndent(-(lineIndent + markerWidth + markerGap));
    cursor.insertBlock(row);
    cursor.insertText(QStringLiteral(" "), columns->indent);
    cursor.insertText(streamLook(line.stream).marker, columns->markers[int(line.stream)]);
    cursor.insertText(QStringLiteral(" "), columns->markerGap);
    cursor.insertText(line.line, texts[int(line.stream)]);
}

void OutputPane::scrollToLine(const QUuid &lineId)
{
    int block = 0;
    for (const Section &section : std::as_const(m_sections)) {
        if (&section != &m_sections.constFirst())
            ++block; // the gap before the section
        const qsizetype index = section.lineIds.indexOf(lineId);
        if (index >= 0) {
            block += 2 + int(index);
            // Put the line's block at the bottom edge.
            QScrollBar *bar = m_view->verticalScrollBar();
            const int from = bar->value();
            m_view->setTextCursor(QTextCursor(m_view->document()->findBlockByNumber(block)));
            m_view->ensureCursorVisible();
            // The last line comes to rest with the view's padding under it.
            if (block == m_view->document()->blockCount() - 1)
                bar->setValue(bar->maximum());
            const int to = bar->value();
            if (to == from)
                return;
            // It glides there from where it is (on its way to an earlier line, from there on).
            bar->setValue(m_glide.isMoving() ? int(std::lround(m_glide.number())) : from);
            if (!m_glide.isMoving())
                m_glide.jumpTo(double(from));
            m_glide.setTarget(double(to));
            return;
        }
        block += 2 + (section.placeholder ? 1 : int(section.lineIds.size()));
    }
}

} // namespace obre

#include "moc_OutputPane.cpp"
