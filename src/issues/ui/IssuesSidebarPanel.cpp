#include "issues/ui/IssuesSidebarPanel.h"

#include "activity/ui/ActivityStyle.h"
#include "activity/ui/SidebarCategoryList.h"
#include "activity/ui/SidebarCountCard.h"
#include "issues/IssueFilters.h"
#include "issues/IssueListRules.h"
#include "monitoring/IssuesStore.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

using namespace ActivityStyle;
using namespace Qt::StringLiterals;

namespace {

// Shows the part of its rows that the fold leaves, from the top: the rows keep their size and
// what is below the part shown is cut off.
class FoldBox : public QWidget {
public:
    FoldBox(QWidget *inner, QWidget *parent)
        : QWidget(parent)
        , m_inner(inner)
    {
        inner->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setShown(1.0);
    }
    void setShown(double shown)
    {
        setFixedHeight(int(std::lround(std::clamp(shown, 0.0, 1.0) * sizeHint().height())));
    }
    QSize sizeHint() const override { return m_inner->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override { m_inner->setGeometry(0, 0, width(), sizeHint().height()); }

private:
    QWidget *m_inner;
};

struct CategoryEntry {
    std::optional<IssueCategory> category;
    QString label;
    QString icon;
};

const QList<CategoryEntry> sessionTypes{
    {IssueCategory::host, u"SSH"_s, u"server.rack"_s},
    {IssueCategory::kubernetes, u"Kubernetes"_s, u"square.3.layers.3d"_s},
    {IssueCategory::rdp, u"RDP"_s, u"pc"_s},
    {IssueCategory::sftp, u"SFTP"_s, u"folder.fill"_s},
    {IssueCategory::web, u"Web"_s, u"globe"_s},
    {IssueCategory::tunnel, u"Tunnels"_s, u"arrow.left.arrow.right"_s},
};

const QList<CategoryEntry> topLevel{
    {IssueCategory::metrics, u"Monitoring"_s, u"chart.bar.xaxis"_s},
    {IssueCategory::auth, u"Security"_s, u"lock.shield.fill"_s},
    {std::nullopt, u"Runbooks"_s, u"gearshape.arrow.trianglehead.2.clockwise.rotate.90"_s},
    {IssueCategory::system, u"System"_s, u"macmini.fill"_s},
};

bool isSessionCategory(IssueCategory category)
{
    return std::any_of(sessionTypes.cbegin(), sessionTypes.cend(),
                       [category](const CategoryEntry &entry) { return entry.category == category; });
}

// A severity's card is marked in its own colour when its filter is on.
SidebarCountCard *severityCard(IssueSeverity severity, int count, bool active, QWidget *parent)
{
    const QColor tint(severityColor(severity));
    QColor fill = tint;
    fill.setAlphaF(0.15f);
    QColor line = tint;
    line.setAlphaF(0.6f);
    auto *card = new SidebarCountCard(issueSeverities.displayName(severity), count, tint, active,
                                      {15, fill, line, hex(secondary), 7}, parent);
    card->setObjectName(u"chip."_s + issueSeverities.displayName(severity));
    return card;
}

} // namespace

IssuesSidebarPanel::IssuesSidebarPanel(IssuesStore &store, IssueFilters &filters, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_filters(filters)
{
    setObjectName(u"IssuesSidebarPanel"_s);
    fillBackground(this, hex(background));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_store, &IssuesStore::issuesChanged, this, &IssuesSidebarPanel::scheduleRebuild);
    connect(&m_filters, &IssueFilters::changed, this, &IssuesSidebarPanel::scheduleRebuild);
    m_sessionsShown.jumpTo(m_sessionsExpanded ? 1.0 : 0.0);
    connect(&m_sessionsShown, &MotionValue::changed, this, &IssuesSidebarPanel::followSessionsShown);
    rebuild();
}

// The group's rows fade in as it opens; as it closes they fade out in place and go at the end.
void IssuesSidebarPanel::setSessionsExpanded(bool expanded)
{
    m_sessionsExpanded = expanded;
    m_sessionsShown.setTarget(expanded ? 1.0 : 0.0);
    scheduleRebuild();
}

void IssuesSidebarPanel::followSessionsShown()
{
    const double shown = m_sessionsShown.number();
    for (const QPointer<QWidget> &row : std::as_const(m_sessionRows)) {
        if (!row)
            continue;
        if (shown >= 1.0) {
            row->setGraphicsEffect(nullptr);
            continue;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(row);
            row->setGraphicsEffect(effect);
        }
        effect->setOpacity(shown);
    }
    if (m_sessionBox)
        static_cast<FoldBox *>(m_sessionBox.data())->setShown(shown);
    if (shown <= 0.0 && !m_sessionsExpanded && !m_sessionRows.isEmpty())
        scheduleRebuild();
}

void IssuesSidebarPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_store.mergeInBackground();
}

// A click rebuilds the panel from inside one of its buttons: the rebuild waits for the
// click to return.
void IssuesSidebarPanel::scheduleRebuild()
{
    m_rebuild.request();
}

void IssuesSidebarPanel::rebuild()
{
    delete m_content;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<AppIssue> active = m_store.activeIssues();
    const auto countOf = [&active](IssueCategory category) {
        return int(std::count_if(active.cbegin(), active.cend(),
                                 [category](const AppIssue &issue) { return issue.category == category; }));
    };
    const std::optional<IssueCategory> selected = m_filters.category();

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(12, 8, 12, 8);
    chips->setSpacing(6);
    const std::pair<IssueSeverity, int> severities[] = {{IssueSeverity::critical, m_store.criticalCount()},
                                                         {IssueSeverity::warning, m_store.warningCount()},
                                                         {IssueSeverity::info, m_store.infoCount()}};
    for (const auto &[severity, count] : severities) {
        SidebarCountCard *chip = severityCard(severity, count, m_filters.severity() == severity, m_content);
        connect(chip, &QAbstractButton::clicked, this, [this, severity] {
            m_filters.setSeverity(m_filters.severity() == severity ? std::nullopt : std::optional(severity));
        });
        chips->addWidget(chip, 1);
    }
    column->addLayout(chips);
    auto *divider = new QFrame(m_content);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255, 255, 255, 38);"_s);
    column->addWidget(divider);
    column->addWidget(makeSidebarHeading(u"CATEGORY"_s, 13, m_content));

    QScrollArea *scroll = makeSidebarScroll(m_content);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 8, 8);
    rows->setSpacing(2);
    auto *all = new SidebarCategoryRow(u"All Issues"_s, u"exclamationmark.triangle.fill"_s, active.size(), !selected,
                                       10, list);
    connect(all, &QAbstractButton::clicked, this, [this] { m_filters.setCategory(std::nullopt); });
    rows->addWidget(all);

    auto *group = new QWidget(list);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(4, 0, 0, 0);
    groupRow->setSpacing(0);
    QToolButton *chevron = makeSidebarChevron(m_sessionsExpanded, group);
    connect(chevron, &QToolButton::clicked, this, [this] { setSessionsExpanded(!m_sessionsExpanded); });
    groupRow->addWidget(chevron);
    int sessionsCount = 0;
    for (const CategoryEntry &entry : sessionTypes)
        sessionsCount += countOf(*entry.category);
    const bool groupHighlighted = selected && isSessionCategory(*selected);
    auto *sessions = new SidebarCategoryRow(u"Sessions"_s, u"square.stack.3d.up.fill"_s, sessionsCount,
                                            groupHighlighted, 6, group);
    sessions->setRightPadding(6);
    connect(sessions, &QAbstractButton::clicked, this, [this] {
        m_filters.setCategory(std::nullopt);
        if (!m_sessionsExpanded)
            setSessionsExpanded(true);
    });
    groupRow->addWidget(sessions, 1);
    rows->addWidget(group);
    const auto addRow = [&](const CategoryEntry &entry, int left, QVBoxLayout *into, QWidget *parent) -> QWidget * {
        const bool disabled = !entry.category;
        auto *row = new SidebarCategoryRow(entry.label, entry.icon, disabled ? 0 : countOf(*entry.category),
                                           !disabled && selected == entry.category, left, parent, disabled);
        if (disabled)
            row->setToolTip(u"Runbook issue detectors are not yet wired"_s);
        else
            connect(row, &QAbstractButton::clicked, this,
                    [this, category = entry.category] { m_filters.setCategory(category); });
        into->addWidget(row);
        return row;
    };
    m_sessionRows.clear();
    m_sessionBox = nullptr;
    if (m_sessionsExpanded || m_sessionsShown.number() > 0) {
        auto *inner = new QWidget;
        auto *group = new QVBoxLayout(inner);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(rows->spacing());
        for (const CategoryEntry &entry : sessionTypes)
            m_sessionRows << addRow(entry, 22, group, inner);
        m_sessionBox = new FoldBox(inner, list);
        m_sessionBox->setObjectName(u"sessionRows"_s);
        rows->addWidget(m_sessionBox);
    }
    followSessionsShown();
    for (const CategoryEntry &entry : topLevel)
        addRow(entry, 10, rows, list);
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    m_layout->addWidget(m_content);
    // A layout shows a widget added to a shown parent only after the event; the paint that the
    // old content's deletion asked for comes first and would draw an empty sidebar.
    m_content->show();
    m_layout->activate();
}

} // namespace obre

#include "moc_IssuesSidebarPanel.cpp"
