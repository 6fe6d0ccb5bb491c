#include "runbooks/ui/RunbookTimelinePane.h"

#include "core/BackgroundPool.h"
#include "core/OBRETime.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/review/RunbookChangeReviewText.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookTimelineChanges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The dot of a transition and the line that joins it to the dots of the rows before and after
// it. It spans the whole row, the row's padding included, so that the line meets the next
// row's: none runs above the first dot or below the last.
class TransitionMarker : public QWidget {
public:
    static constexpr double dotTop = 6; // the row's padding of 4, then 2 to meet the text

    TransitionMarker(QColor dot, bool joinedAbove, bool joined, QWidget *parent)
        : QWidget(parent), m_dot(dot), m_joinedAbove(joinedAbove), m_joined(joined)
    {
        setFixedWidth(8);
        setMinimumHeight(18);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    bool joined() const { return m_joined; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_joinedAbove)
            painter.fillRect(QRectF(3.5, 0, 1, dotTop + 3), P::line);
        if (m_joined)
            painter.fillRect(QRectF(3.5, dotTop + 3, 1, height() - dotTop - 3), P::line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot);
        painter.drawEllipse(QRectF(1, dotTop, 6, 6));
    }

private:
    QColor m_dot;
    bool m_joinedAbove;
    bool m_joined;
};

QString nameOf(RunbookChangeState state)
{
    return runbookChangeStates.toRaw(state);
}

} // namespace

RunbookTimelinePane::RunbookTimelinePane(std::optional<QUuid> projectId, RunbookChangeCoordinator &coordinator,
                                         QString changesRoot, QWidget *parent)
    : QWidget(parent), m_projectId(projectId), m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("RunbookTimelinePane"));
    fillBackground(this, P::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&m_coordinator, &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookTimelinePane::redraw);
    connect(&m_load, &QFutureWatcher<QList<RunbookChange>>::finished, this, [this] {
        m_persisted = m_load.result();
        m_loaded = true;
        redraw();
        emit loaded();
    });
    m_load.setFuture(QtConcurrent::run(backgroundPool(), [root = std::move(changesRoot), coordinator = &m_coordinator] {
        coordinator->waitForSaves();
        return RunbookChangeFiles::loadAll(root).value_or(QList<RunbookChange>{});
    }));
    redraw();
}

QString RunbookTimelinePane::stateLabel(RunbookChangeState state)
{
    return RunbookChangeReviewText::stateDisplayName(state);
}

QList<RunbookChange> RunbookTimelinePane::allChanges() const
{
    return RunbookTimeline::allChanges(m_coordinator.liveChanges(), m_persisted, m_projectId);
}

void RunbookTimelinePane::redraw()
{
    const QList<RunbookChange> changes = allChanges();
    QWidget *content = nullptr;
    if (changes.isEmpty()) {
        content = P::emptyState(QStringLiteral("clock"), P::muted, 22, QStringLiteral("No changes yet"), P::secondary,
                                QFont::DemiBold, QStringLiteral("Every Run opens a Change; its lifecycle shows here."),
                                P::muted, this, P::EmptyStateSizes{.title = 12, .message = 10.5, .spacing = 8});
    } else {
        auto *list = new QWidget;
        fillBackground(list, P::background);
        auto *cards = new QVBoxLayout(list);
        cards->setContentsMargins(14, 14, 14, 14);
        cards->setSpacing(14);
        for (const RunbookChange &change : changes)
            cards->addWidget(buildCard(change));
        cards->addStretch();
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        content = scroll;
    }
    RunViewParts::replaceContent(m_column, m_content, content);
}

QWidget *RunbookTimelinePane::buildCard(const RunbookChange &change)
{
    const QColor stateColour = P::hex(RunbookTimeline::stateColorHex(change.state));
    auto *card = new RoundedBox(P::background, P::line, 7);
    card->setObjectName(QStringLiteral("changeCard"));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel *symbol = P::symbol(RunbookTimeline::stateSymbol(change.state), stateColour, 11, card);
    symbol->setProperty("symbolName", RunbookTimeline::stateSymbol(change.state));
    header->addWidget(symbol);
    ElidedLabel *name = P::oneLineLabel(change.displayName, 12.5, QFont::DemiBold, P::primary, card);
    name->setObjectName(QStringLiteral("changeName"));
    header->addWidget(name, 1);
    header->addSpacing(8);
    auto *pill = new RoundedBox(P::withOpacity(stateColour, 0.14), P::withOpacity(stateColour, 0.3), 100, card);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(6, 2, 6, 2);
    QLabel *pillText = P::label(stateLabel(change.state).toUpper(), 9, QFont::DemiBold, stateColour, pill);
    pillText->setFont(P::font(9, QFont::DemiBold, 0.4));
    pillText->setObjectName(QStringLiteral("statePill"));
    pillRow->addWidget(pillText);
    header->addWidget(pill);
    column->addLayout(header);

    auto *transitions = new QVBoxLayout;
    transitions->setSpacing(0);
    for (qsizetype i = 0; i < change.transitions.size(); ++i) {
        const RunbookChangeTransition &t = change.transitions.at(i);
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("transition"));
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto *rowLayout = new QHBoxLayout(row);
        // The padding of 4 above and below is the texts' own: the marker fills the whole row.
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        rowLayout->setAlignment(Qt::AlignTop);
        QLabel *time = P::label(OBRETime::timeOfDayText(t.at), 10, QFont::Normal, P::muted, row);
        time->setObjectName(QStringLiteral("time"));
        time->setFixedWidth(68);
        time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        time->setContentsMargins(0, 4, 0, 4);
        rowLayout->addWidget(time, 0, Qt::AlignTop);
        auto *marker = new TransitionMarker(P::hex(RunbookTimeline::stateColorHex(t.to)), i > 0,
                                            i + 1 < change.transitions.size(), row);
        marker->setObjectName(QStringLiteral("marker"));
        marker->setProperty("joined", marker->joined());
        rowLayout->addWidget(marker);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 4, 0, 4);
        texts->setSpacing(2);
        auto *move = new QHBoxLayout;
        move->setSpacing(4);
        move->addWidget(P::label(nameOf(t.from), 10, QFont::Normal, P::muted, row));
        move->addWidget(P::symbol(QStringLiteral("arrow.right"), P::muted, 8, row));
        move->addWidget(P::label(nameOf(t.to), 10, QFont::DemiBold, P::hex(RunbookTimeline::stateColorHex(t.to)), row));
        move->addStretch();
        texts->addLayout(move);
        if (t.note && !t.note->isEmpty()) {
            ElidedLabel *note = P::oneLineLabel(*t.note, 10.5, QFont::Normal, P::secondary, row);
            note->setObjectName(QStringLiteral("note"));
            texts->addWidget(note);
        }
        if (t.actor && !t.actor->isEmpty()) {
            QLabel *actor = P::label(QStringLiteral("by ") + *t.actor, 9, QFont::Normal, P::muted, row);
            actor->setObjectName(QStringLiteral("actor"));
            texts->addWidget(actor);
        }
        texts->addStretch();
        rowLayout->addLayout(texts, 1);
        transitions->addWidget(row);
    }
    column->addLayout(transitions);
    return card;
}

} // namespace obre
