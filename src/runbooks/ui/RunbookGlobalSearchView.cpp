/*
 * Runs the search panel and keeps its list in step with the query and the index. A text change or
 * the index's updated signal leads to search(), which replaces m_hits, corrects the selection and
 * rebuilds the rows. Rows are appended in batches as the scroll bar nears its end, so m_hits can
 * be longer than rows(), and row i shows m_hits[i]. moveSelection() therefore makes missing rows
 * before it touches them, and commit() takes its hit from m_hits, not from a row. Both commit()
 * and cancel() clear the workspace's search flag.
 */
#include "runbooks/ui/RunbookGlobalSearchView.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/PageLayouts.h"
#include "window/Navigation.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/ui/OverlayWidgets.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The hit must have a snippet; hitRow checks that before calling. The text is cut at its raw
// offsets first and each piece is escaped afterwards, because escaping lengthens the text and
// would shift the offsets. For "x && y" with a highlight at 2 of length 2 the pieces are "x ",
// "&&" and " y".
QString snippetHtml(const RunbookSearchHit &hit)
{
    const QString &text = *hit.snippet;
    if (!hit.highlight)
        return QStringLiteral("<span style=\"color:#6E6E6E\">%1</span>").arg(text.toHtmlEscaped());
    const auto [at, length] = *hit.highlight;
    // The three pieces go in through one arg() call, so a %1 or %2 inside a script's own text is
    // not taken for a placeholder, as it could be with chained calls.
    return QStringLiteral("<span style=\"color:#6E6E6E\">%1</span><span style=\"color:#F59E0B;font-weight:600\">%2</span>"
                          "<span style=\"color:#6E6E6E\">%3</span>")
        .arg(text.left(at).toHtmlEscaped(), text.mid(at, length).toHtmlEscaped(), text.mid(at + length).toHtmlEscaped());
}

// The kind's badge: its name in the kind's colour on a tint of it.
QLabel *kindBadge(RunbookSearchHit::Kind kind, QWidget *parent)
{
    const QColor kindColor = P::hex(RunbookSearchHit::badgeColor(kind));
    QLabel *badge = P::label(RunbookSearchHit::badge(kind), 8, QFont::DemiBold, kindColor, parent);
    badge->setFont(P::font(8, QFont::DemiBold, 0.4));
    // The tint needs the ARGB form of the colour's name: the default form drops the alpha, and the
    // badge would become a solid block in the colour of its text.
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 3px; padding: 1px 4px; }")
                             .arg(P::withOpacity(kindColor, 0.14).name(QColor::HexArgb)));
    return badge;
}

// 56 wide, or as wide as the widest badge where the font draws them wider: every row's
// text starts at the same place and no badge is cut.
int badgeColumnWidth()
{
    int widest = 56;
    for (const RunbookSearchHit::Kind kind :
         {RunbookSearchHit::Kind::runbook, RunbookSearchHit::Kind::step, RunbookSearchHit::Kind::script}) {
        // The probes are real badges without a parent, so the unique_ptr has to free them.
        // Polishing applies the style sheet first, since its padding belongs in the size hint. If
        // the widest badge measured 61, every row would get 61 instead of 56.
        const std::unique_ptr<QLabel> probe(kindBadge(kind, nullptr));
        probe->ensurePolished();
        widest = std::max(widest, probe->sizeHint().width());
    }
    return widest;
}

} // namespace

RunbookGlobalSearchView::RunbookGlobalSearchView(RunbookSearchIndex &index, RunbookWorkspaceState &workspace,
                                                 Navigation &navigation, QWidget *parent)
    : RunbookOverlayPanel({}, parent), m_index(index), m_workspace(workspace), m_navigation(navigation)
{
    setObjectName(QStringLiteral("RunbookGlobalSearchView"));
    QWidget *box = panel();
    QVBoxLayout *column = panelColumn();
    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(6);
    header->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 10, box));
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("globalSearchField"));
    edit->setPlaceholderText(QStringLiteral("Search runbooks, steps, script contents…"));
    edit->setFrame(false);
    edit->setFont(P::font(12));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #E8E8E8; border: none; }"));
    setField(edit);
    header->addWidget(edit, 1);
    m_count = P::label(QString(), 10, QFont::DemiBold, P::muted, box);
    m_count->setObjectName(QStringLiteral("hitCount"));
    header->addWidget(m_count);
    column->addLayout(header);
    column->addWidget(overlayDivider(box));

    auto *scroll = new QScrollArea(box);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    // The keys belong to the search field: a click in the list must not take them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(QLatin1StringView("#34373F")));
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("hitList"));
    fillBackground(list, P::background);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(list);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RunbookGlobalSearchView::makeMoreRowsNearTheEnd);
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &RunbookGlobalSearchView::makeMoreRowsNearTheEnd);
    column->addWidget(scroll);
    column->addWidget(overlayDivider(box));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 5, 10, 5);
    footer->setSpacing(12);
    footer->addWidget(keyHint(QStringLiteral("↑↓"), QStringLiteral("Navigate"), box));
    footer->addWidget(keyHint(QStringLiteral("↵"), QStringLiteral("Open"), box));
    footer->addWidget(keyHint(QStringLiteral("Esc"), QStringLiteral("Cancel"), box));
    footer->addStretch(1);
    QLabel *scope = P::label(QStringLiteral("Scope: Runbooks"), 9, QFont::Medium, P::muted, box);
    scope->setFont(P::font(9, QFont::Medium, 0.4));
    footer->addWidget(scope);
    column->addLayout(footer);

    // A new query starts at its first hit, while a search caused by an index change keeps the
    // position in m_selected.
    connect(edit, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        search();
    });
    // The index is kept current by its owner; a change while the panel is open shows at once.
    connect(&m_index, &RunbookSearchIndex::updated, this, &RunbookGlobalSearchView::search);
    // The updated signal is connected before this call, so a refresh reaches search() whether it
    // reports during the call or later. The search() below fills the panel with what the index
    // holds by then.
    if (!m_index.isReady())
        m_index.refresh();
    search();
    field()->setFocus();
}

QString RunbookGlobalSearchView::countText() const
{
    return m_count->text();
}

// m_selected is a position in m_hits and must stay below its size. When the new list is too short
// it returns to the top: position 7 with 5 hits left becomes 0. An empty query shows no count at
// all, not a zero.
void RunbookGlobalSearchView::search()
{
    m_hits = RunbookSearchIndex::search(m_index.entries(), field()->text());
    if (m_selected >= m_hits.size())
        m_selected = 0;
    m_count->setText(field()->text().isEmpty() ? QString() : QString::number(m_hits.size()));
    rebuildRows();
}

void RunbookGlobalSearchView::rebuildRows()
{
    // The row list is emptied before the widgets go, since rows() must not hold deleted widgets
    // and its size is what makeRowsUpTo() takes as the number already made.
    clearRows();
    // takeAt() gives up the layout item but not its widget, so each is deleted on its own. The
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_hits.isEmpty()) {
        QLabel *line = P::label(field()->text().isEmpty() ? QStringLiteral("Type to search across every runbook.")
                                                          : QStringLiteral("No matches"),
                                11, QFont::Normal, P::muted, m_list->parentWidget());
        line->setObjectName(QStringLiteral("searchHint"));
        line->setContentsMargins(12, 14, 12, 14);
        m_list->addWidget(line);
        line->show();
    }
    // The stretch has to be in place before the first row, because rows are inserted at count() -
    // 1.
    m_list->addStretch(1);
    makeRowsUpTo(rowBatch);
    m_scroll->verticalScrollBar()->setValue(0);
}

// A count that is already reached changes nothing, so callers need not check. With 70 hits the
// batches end at 30, 60 and 70, the last one cut from 90 by the number of hits.
void RunbookGlobalSearchView::makeRowsUpTo(int count)
{
    const int made = int(rows().size());
    const int target = std::min(count, int(m_hits.size()));
    if (target <= made)
        return;
    for (int i = made; i < target; ++i) {
        QWidget *row = hitRow(m_hits[i], i);
        m_list->insertWidget(m_list->count() - 1, row); // above the closing stretch
        // A layout gives no room to a hidden widget, so the row is shown before the height is
        // measured below.
        row->show();
    }
    // The list is as tall as its rows, up to 360; beyond that it scrolls.
    m_list->activate();
    m_scroll->setFixedHeight(std::min(360, stackedHeight(*m_list)));
}

// Runs when the bar moves and also when its range changes, since new rows move the end without
// moving the bar. The next batch comes one page before the end: with a maximum of 1000 and a page
// step of 360, from 640 on.
void RunbookGlobalSearchView::makeMoreRowsNearTheEnd()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (rows().size() < m_hits.size() && bar->value() >= bar->maximum() - bar->pageStep())
        makeRowsUpTo(int(rows().size()) + rowBatch);
}

// Builds one row for the hit at `position`, which must be the next free place in rows() so that
// rows and hits keep the same numbering. watchRow() at the end hands the row to the panel.
QWidget *RunbookGlobalSearchView::hitRow(const RunbookSearchHit &hit, int position)
{
    auto *row = new QWidget(m_list->parentWidget());
    row->setObjectName(QStringLiteral("hitRow"));
    row->setProperty("hitId", hit.id);
    row->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 5, 10, 5);
    line->setSpacing(8);
    QLabel *badge = kindBadge(hit.kind, row);
    auto *badgeBox = new QWidget(row);
    badgeBox->setFixedWidth(badgeColumnWidth());
    auto *badgeRow = new QHBoxLayout(badgeBox);
    badgeRow->setContentsMargins(0, 1, 0, 0);
    badgeRow->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(badgeBox, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(4);
    if (hit.runtime)
        first->addWidget(P::symbol(runtimeSymbolName(*hit.runtime), P::hex(colorHex(*hit.runtime)), 9, row));
    // A hit with a step title must carry a runtime too, because the extension is read from it
    // unchecked. A step "Deploy" with the extension "sh" reads "Deploy.sh", followed by its
    // runbook's name in muted text.
    const QString title = hit.stepTitle ? *hit.stepTitle + u'.' + scriptExtension(*hit.runtime) : hit.projectName;
    QLabel *titleLabel = P::label(title, 11.5, QFont::Medium, P::secondary, row);
    titleLabel->setObjectName(QStringLiteral("hitTitle"));
    first->addWidget(titleLabel);
    if (hit.stepTitle)
        first->addWidget(P::label(hit.projectName, 10, QFont::Normal, P::muted, row));
    first->addStretch(1);
    texts->addLayout(first);
    if (hit.snippet) {
        auto *snippet = new QLabel(row);
        snippet->setObjectName(QStringLiteral("hitSnippet"));
        snippet->setTextFormat(Qt::RichText);
        snippet->setFont(designFont(10.5));
        snippet->setText(snippetHtml(hit));
        // A rich-text label takes the press itself and the click never reaches the row.
        snippet->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(snippet);
    }
    line->addLayout(texts, 1);
    // A row made later by scrolling can already be the selected one, so the highlight is decided
    // here as well as in moveSelection().
    styleRow(row, position == m_selected);
    watchRow(row);
    return row;
}

// Sets fill, weight and colour for both states, so the same row can be switched back and forth
// without being rebuilt. The row must contain the label named hitTitle, which is looked up by that
// name and used without a check.
void RunbookGlobalSearchView::styleRow(QWidget *row, bool selected)
{
    if (selected) {
        fillBackground(row, P::withOpacity(P::hex(QStringLiteral("#3B82F6")), 0.15));
    } else {
        row->setAutoFillBackground(false);
    }
    auto *title = row->findChild<QLabel *>(QStringLiteral("hitTitle"));
    const QFont::Weight weight = selected ? QFont::DemiBold : QFont::Medium;
    title->setFont(designFont(11.5, weight));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, selected ? P::primary : P::secondary);
    title->setPalette(palette);
}

void RunbookGlobalSearchView::moveSelection(int delta)
{
    if (m_hits.isEmpty())
        return;
    const int before = m_selected;
    // Wraps at both ends: with 45 hits, one step up from 0 gives (0 - 1 + 45) % 45 = 44. Adding
    // the size keeps the sum from going negative for steps no larger than the list. If only 30
    // rows exist at that moment, the 15 missing ones are made next.
    m_selected = int((m_selected + delta + m_hits.size()) % m_hits.size());
    // The selected row is made if it was not yet, and scrolled into view; only the two rows
    // change.
    makeRowsUpTo(m_selected + 1);
    const QList<QWidget *> made = rows();
    for (const int position : {before, m_selected})
        if (position < made.size())
            styleRow(made[position], position == m_selected);
    m_scroll->ensureWidgetVisible(made[m_selected], 0, 0);
}

void RunbookGlobalSearchView::commit()
{
    // Also covers an empty list, where position 0 is not below size 0; the panel then stays open.
    if (m_selected >= m_hits.size())
        return;
    // A copy, because selecting the runbook or opening the step could lead to another search(),
    // which replaces m_hits and would leave a reference dangling.
    const RunbookSearchHit hit = m_hits[m_selected];
    m_navigation.setSelectedRunbookProjectId(hit.projectId);
    if (hit.stepId)
        m_workspace.openStep(*hit.stepId);
    m_workspace.setGlobalSearchVisible(false);
}

void RunbookGlobalSearchView::cancel()
{
    m_workspace.setGlobalSearchVisible(false);
}

} // namespace obre

#include "moc_RunbookGlobalSearchView.cpp"
