/*
 * Lists the runs of one project, merging the registry's live runs with the saved rows that a
 * background read delivers once. Changes in the registry or in a listed run start a short timer,
 * and its refresh() merges the rows again, hands them to the model and chooses between the list
 * and the empty state. The delegate paints each row from the whole record the model gives it. A
 * click goes through the event queue to activate(), which leaves a focus request in the window's
 * navigation.
 */
#include "runbooks/ui/RunsPane.h"

#include "core/BackgroundPool.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Hairline.h"
#include "window/WindowModel.h"
#include "platform/ui/Symbols.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/RunRowLayout.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"

#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// Carries the whole row to the delegate, which needs more than the name given for display.
constexpr int rowRole = Qt::UserRole + 1;

// Paints a run's row by hand: RunRowLayout places the icon and texts, RunStatusStyle picks the
// symbol and colour. The current time is read at each paint, so whatever depends on it is as fresh
// as the last repaint.
class RunRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), RunRowLayout::rowHeight()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto row = index.data(rowRole).value<RunbookRunRow>();
        const RunStatusStyle style = RunStatusStyle::of(row.status);
        const RunRowLayout layout = RunRowLayout::of(row, option.rect, QDateTime::currentDateTimeUtc());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        Symbols::icon(style.symbol, P::hex(style.colorHex)).paint(painter, layout.icon);
        for (const RunRowLayout::Text &text : layout.texts) {
            painter->setFont(text.font);
            painter->setPen(text.colour);
            painter->drawText(text.rect, text.alignment, text.text);
        }

        // The line separates rows, so the last one goes without: with 3 rows, rows 0 and 1 get it
        // and row 2 does not.
        if (index.row() + 1 < index.model()->rowCount())
            paintBottomHairline(*painter, QRectF(option.rect), P::withOpacity(P::line, 0.35),
                                painter->device()->devicePixelRatioF());
        painter->restore();
    }
};

} // namespace

QVariant RunsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RunbookRunRow &row = m_rows[index.row()];
    switch (role) {
    case rowRole:
        return QVariant::fromValue(row);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.projectName;
    default:
        return {};
    }
}

// Equal rows are left alone, because a model reset makes the view start over, and refreshes often
// bring no change.
void RunsListModel::setRows(QList<RunbookRunRow> rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

RunsPane::RunsPane(const RunbookProject &project, WindowModel &appState, RunbookExecutionRegistry &registry,
                   QWidget *parent)
    : QWidget(parent), m_projectId(project.id), m_appState(appState), m_registry(registry)
{
    setObjectName(QStringLiteral("RunsPane"));
    fillBackground(this, P::background);
    m_stack = new QStackedLayout(this);
    m_empty = P::emptyState(QStringLiteral("clock.arrow.circlepath"), P::muted, 22, QStringLiteral("No runs yet"),
                            P::secondary, QFont::DemiBold,
                            QStringLiteral("A run's history — live and persisted — appears here."), P::muted, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("runsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(&m_model);
    // The view does not take ownership of its delegate; the list is its parent so that they go
    // together.
    m_list->setItemDelegate(new RunRowDelegate(m_list));
    // Holds because sizeHint() gives every row the same height; rows of differing heights would be
    // laid out wrongly.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setCursor(Qt::PointingHandCursor);
    m_list->setStyleSheet(QStringLiteral("QListView { background: #191A1B; }"));
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    // The answer to a row may tear this list down (the root shows the run in place of the
    // workbench): act once Qt's own handler has returned. A double click gives one answer.
    const auto activateLater = [this](const QModelIndex &index) {
        if (!index.isValid() || index.row() >= m_model.rows().size())
            return;
        // Copied, since the model may be reset before the queued call runs and the index would
        // then be stale.
        const RunbookRunRow row = m_model.rows().at(index.row());
        // A double click can bring both clicked and activated for the same row; while the first is
        // still queued, the repeat is ignored.
        if (m_pendingActivation == row.id)
            return;
        m_pendingActivation = row.id;
        QMetaObject::invokeMethod(
            this,
            [this, row] {
                m_pendingActivation.reset();
                activate(row);
            },
            Qt::QueuedConnection);
    };
    connect(m_list, &QListView::clicked, this, activateLater);
    connect(m_list, &QListView::activated, this, activateLater);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(100); // a streaming run changes many times a second
    connect(&m_refresh, &QTimer::timeout, this, &RunsPane::refresh);
    connect(&m_registry, &RunbookExecutionRegistry::liveExecutionsChanged, this, &RunsPane::scheduleRefresh);

    const QString folder = m_registry.executionsFolder();
    // Connected before the future is set, so that the end of even a very quick read is not missed.
    connect(&m_load, &QFutureWatcher<QList<RunbookRunRow>>::finished, this, [this] {
        m_saved = m_load.result();
        m_loaded = true;
        refresh();
        emit loaded();
    });
    // With no folder there is nothing to read: the pane counts as loaded at once, and loaded() is
    // not emitted.
    if (folder.isEmpty()) {
        m_loaded = true;
    } else {
        m_load.setFuture(QtConcurrent::run(backgroundPool(), loadSavedRunRows, folder, m_projectId));
    }
    refresh();
}

// A load still under way finishes on its own; its rows are dropped with the watcher.
RunsPane::~RunsPane() = default;

void RunsPane::scheduleRefresh()
{
    // Starting a running timer begins its wait again, so changes at 0, 60 and 90 ms lead to one
    // refresh at 190 ms.
    m_refresh.start();
}

void RunsPane::refresh()
{
    // A live row's status follows its run: watch the runs listed now.
    for (const auto &connection : std::as_const(m_runConnections))
        disconnect(connection);
    // Without dropping the old connections, each refresh would add another one to every run still
    // live.
    m_runConnections.clear();
    for (const auto &run : m_registry.liveExecutions())
        if (run->projectId == m_projectId)
            m_runConnections << connect(run.get(), &RunbookExecutionState::changed, this, &RunsPane::scheduleRefresh);
    m_model.setRows(mergeRunRows(m_registry.liveExecutions(), m_projectId, m_saved));
    // "No runs yet" is shown only once the saved runs are in; until then, an empty list stands
    // there instead of a claim that may prove false.
    m_stack->setCurrentWidget(m_model.rows().isEmpty() && m_loaded ? m_empty : static_cast<QWidget *>(m_list));
}

// A live row brings its run to the front; a saved one opens the run from its record.
void RunsPane::activate(const RunbookRunRow &row)
{
    m_appState.navigation().request(RunbookLiveRunFocus{row.id});
}

} // namespace obre

#include "moc_RunsPane.cpp"
