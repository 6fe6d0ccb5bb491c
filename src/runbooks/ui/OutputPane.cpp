#include "runbooks/ui/OutputPane.h"

#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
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
    f.setFontPointSize(size);
    f.setFontWeight(weight);
    return f;
}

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
    P::paintBackground(this, P::background);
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
    auto *rule = new QWidget(m_run);
    rule->setFixedHeight(1);
    P::paintBackground(rule, P::line);
    column->addWidget(rule);
    m_view = new QPlainTextEdit(m_run);
    m_view->setObjectName(QStringLiteral("outputLines"));
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setUndoRedoEnabled(false);
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #191A1B; color: #E8E8E8; }"));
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
    follow(m_follow.shown(m_registry.liveExecutions(), m_projectId));
    if (!m_shown) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    const RunbookExecutionState &run = *m_shown;
    const RunStatusStyle style = RunStatusStyle::of(run.status());
    const QColor statusColor = P::hex(style.colorHex);
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(statusColor.name()));
    m_name->setText(run.projectName);
    m_status->setText(style.label.toUpper());
    setLabelColor(m_status, statusColor);
    m_counts->setText(countsText());

    QScrollBar *bar = m_view->verticalScrollBar();
    const int position = bar->value();
    QTextDocument *document = m_view->document();
    document->clear();
    m_lineBlocks.clear();
    QTextCursor cursor(document);
    QTextBlockFormat sectionStart;
    sectionStart.setTopMargin(8);
    QTextBlockFormat indented;
    indented.setLeftMargin(14);
    bool firstBlock = true;
    const auto newBlock = [&](const QTextBlockFormat &blockFormat) {
        if (firstBlock)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat);
        firstBlock = false;
    };
    const QTextCharFormat nameFormat = format(P::primary, 10, QFont::DemiBold);
    const QTextCharFormat progressFormat = format(P::muted, 9);
    const QTextCharFormat markerFormat = format(P::muted, 9, QFont::DemiBold);
    const QTextCharFormat placeholderFormat = format(P::withOpacity(P::muted, 0.7), 10);
    QTextCharFormat lineFormats[3] = {format(P::primary, 11), format(P::hex(QStringLiteral("#F87171")), 11),
                                      format(P::hex(QStringLiteral("#818CF8")), 11)};
    bool firstSection = true;
    for (const auto &[targetId, target] : sortedOutputTargets(run)) {
        newBlock(firstSection ? QTextBlockFormat() : sectionStart);
        firstSection = false;
        const RunStatusStyle targetStyle = RunStatusStyle::of(target.status);
        cursor.insertText(statusGlyph(target.status) + u' ',
                          format(P::hex(targetStyle.colorHex), 9, QFont::DemiBold));
        cursor.insertText(target.targetName, nameFormat);
        cursor.insertText(QStringLiteral("   %1/%2").arg(target.completedStepCount).arg(target.totalStepCount),
                          progressFormat);
        const QList<RunbookStreamLine> lines = run.streamingLines().value(targetId);
        if (lines.isEmpty()) {
            newBlock(indented);
            cursor.insertText(target.status == RunbookRunStatus::running ? QStringLiteral("no output yet…")
                                                                         : QStringLiteral("no output produced"),
                              placeholderFormat);
            continue;
        }
        for (const RunbookStreamLine &line : lines) {
            newBlock(indented);
            m_lineBlocks.insert(line.id, cursor.blockNumber());
            const StreamLook look = streamLook(line.stream);
            cursor.insertText(look.marker + u' ', markerFormat);
            cursor.insertText(line.line, lineFormats[int(line.stream)]);
        }
    }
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

void OutputPane::scrollToLine(const QUuid &lineId)
{
    const auto block = m_lineBlocks.constFind(lineId);
    if (block == m_lineBlocks.cend())
        return;
    // Put the line's block at the bottom edge: the plain text view scrolls by blocks.
    QTextCursor at(m_view->document()->findBlockByNumber(*block));
    m_view->setTextCursor(at);
    m_view->ensureCursorVisible();
}

} // namespace obre

#include "moc_OutputPane.cpp"
