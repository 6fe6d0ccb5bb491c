/*
 * Lets the user search, filter and tick the targets a runbook will run on. The ticked set lives in
 * the shared workspace, not here: a click computes a new set and hands it over, and the
 * workspace's change signal brings the picker to redraw itself. The candidates pass through a
 * chain, all entries, then those matching the chip and the search, then those the pipeline's needs
 * allow, and it is worked out again when asked for. redraw() rebuilds chips, rows and footer,
 * while buildRowsUpTo() makes the rows in batches as the user scrolls.
 */
#include "runbooks/ui/RunbookTargetPickerView.h"

#include "platform/ui/FilledBackground.h"
#include "window/Inventory.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "monitoring/HostInventoryService.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TwoLineText.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"
#include "monitoring/SessionFingerprintService.h"
#include "monitoring/ui/SessionIconView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

const QColor hoverColour = P::hex(QStringLiteral("#33373E"));

// A row's title: laid out again for each width, so a long one takes a second line instead of
// being cut; the full title is its tooltip when it had to be shortened.
class RowTitle : public QLabel {
public:
    RowTitle(QString title, const QFont &font, const QColor &colour, QWidget *parent)
        : QLabel(parent), m_title(std::move(title))
    {
        // Plain text keeps a title with angle brackets or other markup in it from being read as
        // rich text.
        setTextFormat(Qt::PlainText);
        setFont(font);
        setForegroundRole(QPalette::WindowText);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
        // Ignoring the text's own width lets the row's layout give the title whatever is left, so
        // a long title cannot widen the list.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(m_title);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = RunbookTargetPickerView::rowTitleLines(m_title, font(), width());
        // Setting a label's text can ask for a new layout, so it is done only when the lines
        // really changed.
        if (shown != text())
            setText(shown);
        // The line break is undone before comparing. "web server" over "01" reads "web server 01"
        // again, equals the title and needs no tooltip; a shortened text differs and gets the full
        // title.
        const QString plain = QString(shown).replace(u'\n', u' ');
        setToolTip(plain == m_title ? QString() : m_title);
    }

private:
    QString m_title;
};

QColor environmentColour(std::optional<EnvironmentID> environment)
{
    if (!environment)
        return P::secondary;
    switch (*environment) {
    case EnvironmentID::dev:
        return P::hex(QStringLiteral("#48BB78"));
    case EnvironmentID::staging:
        return P::hex(QStringLiteral("#4A90D9"));
    case EnvironmentID::prod:
        return P::hex(QStringLiteral("#E74C3C"));
    }
    return P::secondary;
}

// No environment reads "ALL", which is meant for the filter chip. Rows ask for a label only when
// their entry has an environment, so "ALL" does not turn up as a badge.
QString chipLabel(std::optional<EnvironmentID> environment)
{
    if (!environment)
        return QStringLiteral("ALL");
    switch (*environment) {
    case EnvironmentID::dev:
        return QStringLiteral("DEV");
    case EnvironmentID::staging:
        return QStringLiteral("STG");
    case EnvironmentID::prod:
        return QStringLiteral("PROD");
    }
    return {};
}

// One candidate: the whole row toggles it; lit under the pointer, amber while ticked.
class PickerRow : public QAbstractButton {
public:
    PickerRow(bool selected, bool compatible, QWidget *parent)
        : QAbstractButton(parent), m_selected(selected), m_compatible(compatible)
    {
        // The scroll handler in the picker's constructor counts in rows of this height; the two
        // numbers must change together.
        setFixedHeight(36);
        setEnabled(compatible);
        // A disabled row still shows its hover.
        setAttribute(Qt::WA_Hover);
        if (compatible)
            setCursor(Qt::PointingHandCursor);
    }
    // Needs a layout, which buildRow() installs straight after making the row.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A ticked row keeps its amber under the pointer, as selection is tested first. A colour
        // left invalid means neither state holds, and the list's own background shows through.
        QColor fill;
        if (m_selected)
            fill = P::withOpacity(P::accent, 0.10);
        else if (m_hovered)
            fill = m_compatible ? hoverColour : P::withOpacity(hoverColour, 0.5);
        if (!fill.isValid())
            return;
        QPainter(this).fillRect(rect(), fill);
    }
    bool event(QEvent *e) override
    {
        // The hover is noted here and the event still goes on to the base class. Without update()
        // the new state would wait for some other repaint.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            m_hovered = e->type() == QEvent::HoverEnter;
            update();
        }
        return QAbstractButton::event(e);
    }

private:
    bool m_selected;
    bool m_compatible;
    bool m_hovered = false;
};

} // namespace

// The sessions and the workspace must be given, as they are used without a test. The clusters,
// fingerprints and host inventory may be null; the picker then does without their signals and
// their data.
RunbookTargetPickerView::RunbookTargetPickerView(Services services, RunbookCapabilities pipelineCapabilities,
                                                 QWidget *parent)
    : QWidget(parent), m_services(services), m_needs(pipelineCapabilities)
{
    setObjectName(QStringLiteral("RunbookTargetPickerView"));
    fillBackground(this, P::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(8, 4, 8, 6);
    header->setSpacing(5);
    auto *searchBox = new RoundedBox(P::background, P::line, 4, this);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 4, 8, 4);
    searchRow->setSpacing(6);
    searchRow->addWidget(P::symbol(QStringLiteral("magnifyingglass"), P::muted, 12, searchBox));
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("targetSearch"));
    m_search->setPlaceholderText(QStringLiteral("Find target…"));
    m_search->setFrame(false);
    m_search->setFont(P::font(12));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(P::primary.name()));
    // Typing goes through setQuery() like a query set from code. The rows and chips do not exist
    // yet at this point, so the field must not be given a text before the constructor is done.
    connect(m_search, &QLineEdit::textChanged, this, &RunbookTargetPickerView::setQuery);
    searchRow->addWidget(m_search, 1);
    header->addWidget(searchBox);
    m_chips = new QWidget(this);
    header->addWidget(m_chips);
    column->addLayout(header);
    // The picker's hairlines are fainter than the workbench's: the border colour at half strength.
    const auto hairline = [this] {
        QWidget *line = RunViewParts::hairline(Qt::Horizontal, this);
        line->setObjectName(QStringLiteral("pickerHairline"));
        fillBackground(line, P::withOpacity(P::line, 0.5));
        return line;
    };
    column->addWidget(hairline());

    auto *list = new QWidget;
    fillBackground(list, P::background);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(3);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    m_scroll = scroll;
    // Thousands of saved sessions make as many rows: only those near the view are made.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Four rows of 36 make 144 points: with a maximum of 2000 the next batch is made from 1856
        // on. The new rows raise the maximum, which moves that threshold further down.
        if (m_built < m_visible.size() && value >= m_scroll->verticalScrollBar()->maximum() - 36 * 4)
            buildRowsUpTo(m_built + rowsPerBatch);
    });
    column->addWidget(scroll, 1);
    column->addWidget(hairline());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(8, 4, 8, 4);
    m_count = P::label({}, 11, QFont::DemiBold, P::secondary, this);
    m_count->setObjectName(QStringLiteral("selectedCount"));
    footer->addWidget(m_count);
    footer->addStretch();
    const auto footerButton = [this](const QColor &colour) {
        auto *button = new QPushButton(this);
        button->setFlat(true);
        button->setFont(P::font(11, QFont::Medium));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0 4px; } "
                                             "QPushButton:disabled { color: %2; }")
                                  .arg(colour.name(), P::withOpacity(colour, 0.4).name(QColor::HexArgb)));
        return button;
    };
    m_selectAll = footerButton(P::accent);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    connect(m_selectAll, &QPushButton::clicked, this, &RunbookTargetPickerView::toggleAllSelectable);
    footer->addWidget(m_selectAll);
    m_clear = footerButton(P::muted);
    m_clear->setObjectName(QStringLiteral("clearSelection"));
    m_clear->setText(QStringLiteral("Clear"));
    connect(m_clear, &QPushButton::clicked, this, &RunbookTargetPickerView::clearSelection);
    footer->addWidget(m_clear);
    column->addLayout(footer);

    // Shared by the signals whose every emission means a redraw, and called once at the end for
    // the first drawing, when all the widgets redraw() touches have been made.
    const auto follow = [this] { redraw(); };
    connect(m_services.sessions, &Inventory::sessionsChanged, this, follow);
    // Of the workspace the picker shows only the selection; its other changes (an overlay, a
    // review, the bottom panel) come often and would rebuild every row for nothing.
    connect(m_services.workspace, &RunbookWorkspaceState::changed, this, [this] {
        if (m_drawnSelection != m_services.workspace->selectedTargets())
            redraw();
    });
    if (m_services.clusters)
        connect(m_services.clusters, &KubernetesStore::clustersChanged, this, follow);
    if (m_services.fingerprints)
        connect(m_services.fingerprints, &SessionFingerprintService::fingerprintsChanged, this,
                &RunbookTargetPickerView::redraw);
    if (m_services.hostInventory)
        connect(m_services.hostInventory, &HostInventoryService::inventoriesChanged, this,
                &RunbookTargetPickerView::redraw);
    follow();
}

// A null store gives an empty list, so callers need no test of their own.
QList<RunbookClusterChoice> RunbookTargetPickerView::clusterChoices(const KubernetesStore *clusters)
{
    QList<RunbookClusterChoice> choices;
    if (clusters)
        for (const KubernetesClusterRecord &record : clusters->clusters())
            choices << RunbookClusterChoice{record.id, record.contextName};
    return choices;
}

// Turns a ticked set back into targets using the same sessions and cluster choices that
// allEntries() lists, but with no filter applied: a target hidden by the search is still passed
// on.
QList<RunbookResolvedTarget> RunbookTargetPickerView::resolveTargets(const QSet<TargetIdent> &selected,
                                                                     const Inventory &sessions,
                                                                     const KubernetesStore *clusters)
{
    return RunbookTargets::resolveTargets(selected, sessions.sessions(), clusterChoices(clusters));
}

QList<TargetEntry> RunbookTargetPickerView::allEntries() const
{
    return RunbookTargets::candidates(m_services.sessions->sessions(), clusterChoices(m_services.clusters));
}

QList<TargetEntry> RunbookTargetPickerView::visibleEntries() const
{
    QList<TargetEntry> entries = allEntries();
    entries.removeIf([this](const TargetEntry &e) { return !RunbookTargets::matchesFilters(e, m_envFilter, m_query); });
    return entries;
}

// What "Select all" acts on: the entries that pass the filters and that the pipeline can run on.
// Entries further down that have no row yet are included.
QList<TargetEntry> RunbookTargetPickerView::selectableEntries() const
{
    QList<TargetEntry> entries = visibleEntries();
    entries.removeIf([this](const TargetEntry &e) { return !RunbookTargets::isCompatible(e, m_needs); });
    return entries;
}

// Only what can be ticked changes. A target ticked earlier that no longer fits stays in the
// selection, its row dimmed and disabled, until something else removes it.
void RunbookTargetPickerView::setPipelineCapabilities(RunbookCapabilities capabilities)
{
    m_needs = capabilities;
    redraw();
}

void RunbookTargetPickerView::setEnvironmentFilter(std::optional<EnvironmentID> environment)
{
    m_envFilter = environment;
    redraw();
}

void RunbookTargetPickerView::setQuery(const QString &query)
{
    m_query = query;
    // Writing to the field emits textChanged, which calls this method again. The second call finds
    // the texts equal and goes no deeper; when the user typed, they are equal from the start.
    if (m_search->text() != query)
        m_search->setText(query);
    redraw();
}

void RunbookTargetPickerView::toggleEntry(const TargetEntry &entry)
{
    QSet<TargetIdent> selected = m_services.workspace->selectedTargets();
    // remove() tells whether the target was there, so one lookup decides between unticking and
    // ticking. Compatibility is not tested here: the disabled row is what stops such a click.
    if (!selected.remove(entry.id))
        selected.insert(entry.id);
    m_services.workspace->setSelectedTargets(std::move(selected));
}

// Ticks whatever is missing, and unticks only when nothing is. With three selectable entries and
// two ticked, the first click adds the third and the next removes all three. Ticked targets
// outside the filters or unfit for the pipeline are left as they are.
void RunbookTargetPickerView::toggleAllSelectable()
{
    const QList<TargetEntry> selectable = selectableEntries();
    QSet<TargetIdent> selected = m_services.workspace->selectedTargets();
    // The test for an empty list is needed because all_of is true for one.
    const bool allTicked = !selectable.isEmpty() && std::ranges::all_of(selectable, [&](const TargetEntry &e) {
        return selected.contains(e.id);
    });
    for (const TargetEntry &entry : selectable) {
        if (allTicked)
            selected.remove(entry.id);
        else
            selected.insert(entry.id);
    }
    // Handed over once after the loop, so that the workspace gets a single change and not one for
    // every entry.
    m_services.workspace->setSelectedTargets(std::move(selected));
}

// Drops the whole selection, including targets the filters hide and those that do not fit, unlike
// "Deselect all".
void RunbookTargetPickerView::clearSelection()
{
    m_services.workspace->setSelectedTargets({});
}

void RunbookTargetPickerView::redraw()
{
    const QSet<TargetIdent> &selected = m_services.workspace->selectedTargets();
    // Remembered so that the handler of the workspace's changes can tell a new selection from
    // changes the picker does not show.
    m_drawnSelection = selected;

    // A click on a chip or a row redraws the picker: the old widgets go once the click is done.
    delete m_chips->layout();
    for (QWidget *old : m_chips->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Deletion waits for the event loop, so the old chips are hidden now or they would still
        // be seen among the new ones.
        old->hide();
        old->deleteLater();
    }
    // A widget takes only one layout; the old one had to be deleted first for this one to be
    // accepted.
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(4);
    for (std::optional<EnvironmentID> environment :
         {std::optional<EnvironmentID>(), std::optional(EnvironmentID::dev), std::optional(EnvironmentID::staging),
          std::optional(EnvironmentID::prod)}) {
        // The first choice has no environment and equals an unset filter, so "ALL" is the active
        // chip when nothing is filtered.
        const bool active = environment == m_envFilter;
        const QColor colour = environmentColour(environment);
        auto *chip = new QPushButton(chipLabel(environment), m_chips);
        chip->setObjectName(QStringLiteral("chip:") + chipLabel(environment));
        chip->setCheckable(true);
        chip->setChecked(active);
        chip->setFont(P::font(11, QFont::DemiBold));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                           "padding: 2px 6px; }")
                .arg((active ? colour : P::secondary).name(),
                     active ? P::withOpacity(colour, 0.14).name(QColor::HexArgb) : QStringLiteral("transparent"),
                     active ? P::withOpacity(colour, 0.5).name(QColor::HexArgb) : P::line.name()));
        // Clicking the active chip lifts the filter. The captured state cannot go stale, since
        // setting the filter rebuilds the chips.
        connect(chip, &QPushButton::clicked, this,
                [this, environment, active] { setEnvironmentFilter(active ? std::nullopt : environment); });
        chips->addWidget(chip);
        chip->show();
    }
    chips->addStretch();

    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The closing stretch has no widget, and the "No targets" label goes the same way
    // as a row.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const QList<TargetEntry> visible = visibleEntries();
    // As many rows as were made before, so that a click does not pull the list back up.
    const qsizetype keep = std::max(m_built, rowsPerBatch);
    // The list and the counter are reset together, after the old count was read: buildRowsUpTo()
    // continues from the counter and reads this list. If 120 rows were made and the filter now
    // leaves 10, it stops at 10.
    m_visible = visible;
    m_built = 0;
    if (visible.isEmpty()) {
        QLabel *empty = P::label(QStringLiteral("No targets match the filters."), 12, QFont::Normal, P::muted);
        empty->setObjectName(QStringLiteral("noTargets"));
        empty->setContentsMargins(8, 12, 8, 12);
        m_rows->addWidget(empty);
        empty->show();
    }
    // Added before the rows, which are then inserted ahead of it. It takes up the spare height, so
    // that a few rows stay at the top.
    m_rows->addStretch();
    buildRowsUpTo(keep);

    // A plain decimal, as the "%lld selected" format writes it: no group separators.
    m_count->setText(QStringLiteral("%1 selected").arg(qlonglong(selected.size())));
    // The same test as in toggleAllSelectable(), so the button's text says what a click will do.
    // The count beside it covers the whole selection, including targets the filters hide.
    const QList<TargetEntry> selectable = selectableEntries();
    const bool allTicked = !selectable.isEmpty() && std::ranges::all_of(selectable, [&](const TargetEntry &e) {
        return selected.contains(e.id);
    });
    m_selectAll->setText(allTicked ? QStringLiteral("Deselect all") : QStringLiteral("Select all"));
    m_selectAll->setEnabled(!selectable.isEmpty());
    m_clear->setEnabled(!selected.isEmpty());
}

// Makes the rows from the first missing one up to the given count, capped at the visible entries.
// A count at or below what is already made does nothing, so callers may ask for more than there
// is.
void RunbookTargetPickerView::buildRowsUpTo(qsizetype count)
{
    const QSet<TargetIdent> &selected = m_services.workspace->selectedTargets();
    for (const qsizetype until = std::min(count, m_visible.size()); m_built < until; ++m_built) {
        const TargetEntry &entry = m_visible.at(m_built);
        QWidget *row = buildRow(entry, selected.contains(entry.id), RunbookTargets::isCompatible(entry, m_needs));
        // An entry's index in the visible list is also its row's place in the layout, which holds
        // as long as nothing but rows is put before the stretch.
        m_rows->insertWidget(int(m_built), row); // before the closing stretch
        row->show();
    }
}

QString RunbookTargetPickerView::rowTitleLines(const QString &title, const QFont &font, int width)
{
    return twoLineText(title, font, width).join(u'\n');
}

// Builds a row for one fixed state: neither the tick nor the compatibility is changed later, a
// redraw makes a new row instead. It starts without a parent and gets one when it is inserted into
// the list's layout.
QWidget *RunbookTargetPickerView::buildRow(const TargetEntry &entry, bool selected, bool compatible)
{
    auto *row = new PickerRow(selected, compatible, nullptr);
    row->setObjectName(QStringLiteral("targetRow"));
    // The row's own painting draws only the fill, so this text is not seen; the visible title is
    // the RowTitle label below.
    row->setText(entry.title);
    row->setCheckable(true);
    row->setChecked(selected);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    QLabel *checkbox = P::symbol(selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                                 selected ? P::accent : P::muted, 15, row);
    checkbox->setObjectName(QStringLiteral("checkbox"));
    checkbox->setFixedWidth(18);
    checkbox->setAlignment(Qt::AlignCenter);
    layout->addWidget(checkbox);

    auto *icon = new QWidget(row);
    icon->setFixedSize(20, 18);
    auto *iconLayout = new QHBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    switch (entry.id.kind) {
    case TargetIdent::Kind::session: {
        // An entry of this kind must carry its session, as it is read without a test.
        const Session &session = *entry.session;
        std::optional<SessionFingerprint> fingerprint;
        if (m_services.fingerprints)
            fingerprint = m_services.fingerprints->fingerprint(session);
        const HostInventory *inventory = nullptr;
        if (m_services.hostInventory) {
            const auto found = m_services.hostInventory->inventories().constFind(session.id);
            if (found != m_services.hostInventory->inventories().cend())
                inventory = &*found;
        }
        // The icon is chosen from the session and whatever else is known of it; a missing
        // fingerprint or inventory is passed as null.
        iconLayout->addWidget(
            new SessionIconView(sessionIconLook(session, fingerprint ? &*fingerprint : nullptr, inventory), 16, icon),
            0, Qt::AlignCenter);
        break;
    }
    case TargetIdent::Kind::cluster: {
        // 21 points, a point wider and three higher than the frame of the other icons.
        icon->setFixedSize(21, 21);
        // Stays generic when there is no cluster store or no record has this id, and the row then
        // shows the Kubernetes logo instead of a provider's mark.
        auto provider = KubernetesClusterRecord::CloudProvider::generic;
        if (m_services.clusters)
            for (const KubernetesClusterRecord &record : m_services.clusters->clusters())
                if (record.id == entry.id.id)
                    provider = record.cloudProvider;
        if (provider == KubernetesClusterRecord::CloudProvider::generic) {
            auto *logo = new QLabel(icon);
            logo->setObjectName(QStringLiteral("kubernetesLogo"));
            // The pixel ratio is the picker's own, because the row is not yet in any window.
            logo->setPixmap(Symbols::kubernetesLogo(21, devicePixelRatioF()));
            logo->setFixedSize(21, 21);
            iconLayout->addWidget(logo, 0, Qt::AlignCenter);
        } else {
            auto *mark = new K8sProviderIcon(provider, 21, icon);
            mark->setObjectName(QStringLiteral("providerIcon"));
            iconLayout->addWidget(mark, 0, Qt::AlignCenter);
        }
        break;
    }
    case TargetIdent::Kind::operatorLocal:
        iconLayout->addWidget(P::symbol(QStringLiteral("applelogo"), Qt::white, 14, icon), 0, Qt::AlignCenter);
        break;
    }
    layout->addWidget(icon);

    auto *title = new RowTitle(entry.title, P::font(14, selected ? QFont::DemiBold : QFont::Medium),
                               compatible ? P::primary : P::withOpacity(P::muted, 0.6), row);
    title->setObjectName(QStringLiteral("title"));
    // The title alone stretches, which keeps the badge and the "n/a" mark at the row's right edge.
    layout->addWidget(title, 1);
    if (entry.environment) {
        QLabel *badge = P::label(chipLabel(entry.environment), 10, QFont::DemiBold, environmentColour(entry.environment), row);
        badge->setFont(P::font(10, QFont::DemiBold, 0.4));
        badge->setObjectName(QStringLiteral("environment"));
        layout->addWidget(badge);
    }
    if (!compatible) {
        QLabel *na = P::label(QStringLiteral("n/a"), 10, QFont::DemiBold, P::muted, row);
        na->setObjectName(QStringLiteral("notApplicable"));
        layout->addWidget(na);
    }
    // The entry is captured by value: the click leads to a redraw that replaces the visible list,
    // and a reference into it would dangle.
    connect(row, &QAbstractButton::clicked, this, [this, entry] { toggleEntry(entry); });
    return row;
}

} // namespace obre
