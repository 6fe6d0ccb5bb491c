/*
 * Builds the activity sidebar: three quick filter cards, then a scrolling list of categories with
 * a folding group for the session kinds. Counts come from the activity log's result and the lit
 * states from the external filters, and a change signal from either one rebuilds the whole
 * content. Clicks don't restyle the widgets themselves: they write a new filter value, and the new
 * look follows from the rebuild. Folding the group is the exception, being done in place and
 * remembered in a flag that outlives each rebuild.
 */
#include "activity/ui/HistorySidebarPanel.h"

#include "activity/ActivityLog.h"
#include "activity/ui/ActivityStyle.h"
#include "activity/HistoryFilters.h"
#include "activity/ui/SidebarCategoryList.h"
#include "activity/ui/SidebarCountCard.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/RevealArea.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace ActivityStyle;

namespace {

// Membership here decides three things at once: which rows sit inside the folding group, which
// counts are summed for its heading, and which chosen categories light that heading.
const QList<AuditCategory> sessionCategories{AuditCategory::session, AuditCategory::terminal,
                                             AuditCategory::kubernetes, AuditCategory::rdp,
                                             AuditCategory::sftp,    AuditCategory::web,
                                             AuditCategory::tunnel};
// These rows follow the group in this order. A category missing from both lists gets no row, and
// one present in both gets two.
const QList<AuditCategory> otherCategories{AuditCategory::monitoring, AuditCategory::healthCheck,
                                           AuditCategory::issues,     AuditCategory::runbook,
                                           AuditCategory::security,   AuditCategory::importFlow,
                                           AuditCategory::settings,   AuditCategory::splitView,
                                           AuditCategory::system};

// The cards' filter when on is marked in the accent, the caption lit.
SidebarCountCard *quickCard(const QString &caption, qint64 count, const char *tint, bool active, QWidget *parent)
{
    auto *card = new SidebarCountCard(caption, count, hex(tint), active,
                                      {17, hex(accent, 0.12), hex(accent, 0.5), hex(primary)}, parent);
    // The name is built from the caption, giving "quick.Today" for the first card, so rewording a
    // caption also renames the widget for lookups and style rules.
    card->setObjectName(QStringLiteral("quick.") + caption);
    return card;
}

} // namespace

// Both the filters and the log are used for as long as the panel lives, so they must outlast it.
HistorySidebarPanel::HistorySidebarPanel(HistoryFilters &filters, AuditLogStore &store, QWidget *parent)
    : QWidget(parent)
    , m_external(filters)
    , m_log(ActivityLog::of(store))
{
    setObjectName(QStringLiteral("HistorySidebarPanel"));
    fillBackground(this, hex(background));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_log, &ActivityLog::resultChanged, this, &HistorySidebarPanel::rebuild);
    connect(&m_external, &HistoryFilters::changed, this, &HistorySidebarPanel::rebuild);
    // Fills the panel at once instead of waiting for a first signal. The layout must already
    // exist, since the rebuild adds its content there.
    rebuild();
}

void HistorySidebarPanel::rebuild()
{
    // Takes the old cards, rows and their click connections with it, and the layout drops the
    // deleted widget by itself.
    delete m_content;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ActivityCounts &counts = m_log.result().counts;
    const ActivityExternalFilters filters = m_external.value();
    // Reads the filters afresh at click time and edits one field, so the other choices are kept.
    // The click handlers copy this lambda because it is a local that is gone by the time they run.
    const auto change = [this](std::function<void(ActivityExternalFilters &)> edit) {
        ActivityExternalFilters f = m_external.value();
        edit(f);
        m_external.set(f);
    };

    auto *quick = new QHBoxLayout;
    quick->setContentsMargins(12, 8, 12, 8);
    quick->setSpacing(6);
    auto *today = quickCard(QStringLiteral("Today"), counts.today, primary,
                                filters.timeRange == ActivityTimeRange::today, m_content);
    connect(today, &QAbstractButton::clicked, this, [change] {
        change([](ActivityExternalFilters &f) {
            // A toggle: today goes back to all, while any other range becomes today.
            f.timeRange = f.timeRange == ActivityTimeRange::today ? ActivityTimeRange::all : ActivityTimeRange::today;
        });
    });
    auto *failures = quickCard(QStringLiteral("Failures"), counts.failures, failure,
                                   filters.result == AuditResult::failure, m_content);
    connect(failures, &QAbstractButton::clicked, this, [change] {
        change([](ActivityExternalFilters &f) {
            // An empty optional means no filter on the result. The explicit std::optional gives
            // both branches a common type, without which the expression would not compile.
            f.result = f.result == AuditResult::failure ? std::nullopt : std::optional(AuditResult::failure);
        });
    });
    auto *security = quickCard(QStringLiteral("security"), counts.of(AuditCategory::security), accent,
                                   filters.category == AuditCategory::security, m_content);
    connect(security, &QAbstractButton::clicked, this, [change] {
        change([](ActivityExternalFilters &f) {
            f.category = f.category == AuditCategory::security ? std::nullopt : std::optional(AuditCategory::security);
        });
    });
    for (SidebarCountCard *card : {today, failures, security})
        quick->addWidget(card, 1);
    column->addLayout(quick);
    auto *divider = new QFrame(m_content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 38);"));
    column->addWidget(divider);
    column->addWidget(makeSidebarHeading(QStringLiteral("CATEGORY"), 11, m_content));

    QScrollArea *scroll = makeSidebarScroll(m_content);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(2);
    auto *all = new SidebarCategoryRow(QStringLiteral("All Events"), QStringLiteral("clock.arrow.circlepath"), counts.total,
                                !filters.category, 10, list);
    connect(all, &QAbstractButton::clicked, this, [change] { change([](auto &f) { f.category.reset(); }); });
    rows->addWidget(all);

    // Choosing sftp, for example, lights both its own row and the group's heading; choosing
    // security or nothing leaves the heading unlit.
    const bool inSessions = filters.category && sessionCategories.contains(*filters.category);
    qint64 sessionsCount = 0;
    // With 3 terminal events, 2 sftp events and none of the other session kinds, the heading shows
    // 5.
    for (AuditCategory c : sessionCategories)
        sessionsCount += counts.of(c);
    auto *group = new QWidget(list);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(4, 0, 0, 0);
    groupRow->setSpacing(0);
    QToolButton *chevron = makeSidebarChevron(m_sessionsExpanded, group);
    groupRow->addWidget(chevron);
    auto *sessions = new SidebarCategoryRow(QStringLiteral("Sessions"), QStringLiteral("square.stack.3d.up.fill"),
                                     sessionsCount, inSessions, 6, group);
    sessions->setRightPadding(6);
    groupRow->addWidget(sessions, 1);
    rows->addWidget(group);
    // Captures by reference because it is only called during this rebuild; the click handler
    // inside outlives it and so copies what it needs. Unlike the cards, a click on a lit row sets
    // the same category again rather than clearing it.
    const auto categoryRow = [&](AuditCategory c, int left, QWidget *in, QVBoxLayout *into) {
        auto *row = new SidebarCategoryRow(displayName(c), iconName(c), counts.of(c), filters.category == c, left, in);
        connect(row, &QAbstractButton::clicked, this, [change, c] { change([c](auto &f) { f.category = c; }); });
        into->addWidget(row);
    };
    // The group's rows open and fold in place; the rest of the panel stays as it is.
    auto *groupRows = new QWidget;
    auto *groupColumn = new QVBoxLayout(groupRows);
    groupColumn->setContentsMargins(0, 0, 0, 0);
    groupColumn->setSpacing(2);
    for (AuditCategory c : sessionCategories)
        categoryRow(c, 22, groupRows, groupColumn);
    // Starts in the remembered state, so a rebuild caused by new events or another filter leaves
    // the group as the user had it.
    auto *reveal = new RevealArea(groupRows, Motion::easeInOut(0.15), m_sessionsExpanded, list);
    reveal->setObjectName(QStringLiteral("sessionsRows"));
    rows->addWidget(reveal);
    m_sessionsChevron = chevron;
    m_sessionsRows = reveal;
    connect(chevron, &QToolButton::clicked, this, [this] { setSessionsExpanded(!m_sessionsExpanded); });
    // A click never folds the group. With a session category chosen it clears that filter,
    // otherwise the filter stays as it is; in both cases a folded group then opens.
    connect(sessions, &QAbstractButton::clicked, this, [this, change, inSessions] {
        if (inSessions)
            change([](auto &f) { f.category.reset(); });
        if (!m_sessionsExpanded)
            setSessionsExpanded(true);
    });
    for (AuditCategory c : otherCategories)
        categoryRow(c, 10, list, rows);
    rows->addStretch(1);
    // Hands the list, created without a parent, over to the scroll area, which owns it from here
    // on.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    m_layout->addWidget(m_content);
}

// The flag is stored first, so the next rebuild starts from the same state. The chevron and rows
// are reached through members rather than captured pointers, so after a rebuild this acts on the
// current widgets.
void HistorySidebarPanel::setSessionsExpanded(bool expanded)
{
    m_sessionsExpanded = expanded;
    if (m_sessionsChevron)
        m_sessionsChevron->setIcon(Symbols::icon(
            expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), hex(muted)));
    if (!m_sessionsRows)
        return;
    // Opened with its motion even when the panel was just built anew (a cleared filter).
    if (expanded)
        m_sessionsRows->reveal();
    else
        m_sessionsRows->setOpen(false);
}

} // namespace obre

#include "moc_HistorySidebarPanel.cpp"
