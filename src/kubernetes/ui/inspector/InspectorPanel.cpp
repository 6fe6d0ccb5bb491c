/*
 * Builds the inspector as one column: header, optional chip band, tile bar, notice, optional
 * figure band, scrolling body and optional footer. Each show() makes new widgets instead of
 * updating the old ones, so what has to outlast a redraw (open rows, keys already shown, kept
 * figures, the scroll offset) is held by the panel and dropped when another object comes. Events
 * and the running of actions come from the sources given at construction.
 */
#include "kubernetes/ui/inspector/InspectorPanel.h"

#include "kubernetes/ui/inspector/InspActionBar.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspSections.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "platform/ui/PageLayouts.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace obre {

InspectorPanel::InspectorPanel(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_column(new QVBoxLayout(this))
    , m_notice(new QLabel(this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("InspectorPanel"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this object, so the background does not spread to the child widgets.
    setStyleSheet(QStringLiteral("#InspectorPanel { background: #191A1B; }"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(thinScrollBarStyle(QLatin1StringView("#34373F")));
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setFont(inspFont(10));
    m_notice->setContentsMargins(12, 5, 12, 5);
    m_notice->setStyleSheet(QStringLiteral("color: #F87171; background: rgba(248, 113, 113, 0.08);"));
    m_notice->hide();
    // The notice and the scroll area stay for the panel's whole life; show() places its own pieces
    // around them.
    m_column->addWidget(m_notice);
    m_column->addWidget(m_scroll, 1);
}

void InspectorPanel::setNotice(const QString &text)
{
    m_notice->setText(text);
    // A hidden label takes no room in the column.
    m_notice->setVisible(!text.isEmpty());
}

QString InspectorPanel::notice() const
{
    // isVisible() is also false while the panel itself is hidden, so the notice reads as empty
    // then.
    return m_notice->isVisible() ? m_notice->text() : QString();
}

void InspectorPanel::show(const InspectorContent &content, bool sameObject, const QDateTime &now)
{
    // Read while the old body still gives the scroll bar its range.
    const int scrolled = sameObject ? m_scroll->verticalScrollBar()->value() : 0;
    if (!sameObject) {
        m_expanded.clear();
        m_shown.clear();
        m_kept.clear();
    }
    // Later: the old header may be the sender of the click that led here.
    if (m_header) {
        // Deletion waits for the event loop, so the old header is hidden and taken out of the
        // layout now; otherwise it would stand beside the new one until then.
        m_header->hide();
        m_column->removeWidget(m_header);
        m_header->deleteLater();
    }
    m_header = new InspPanelHeader(content.header, m_sources.run, this);
    connect(m_header, &InspPanelHeader::closeRequested, this, &InspectorPanel::closeRequested);
    m_column->insertWidget(0, m_header);
    m_header->show();
    if (m_chipBand) {
        m_chipBand->hide();
        m_column->removeWidget(m_chipBand);
        m_chipBand->deleteLater();
        // Must be cleared, because the tile bar's place below depends on whether a band stands.
        m_chipBand = nullptr;
    }
    if (content.header.chipBand) {
        m_chipBand = new InspChipBand(content.header.chips, content.header.age, this, content.header.ageSinceMs);
        m_column->insertWidget(1, m_chipBand);
        m_chipBand->show();
    }
    if (m_actionBar) {
        m_actionBar->hide();
        m_column->removeWidget(m_actionBar);
        m_actionBar->deleteLater();
        m_actionBar = nullptr;
    }
    if (!content.header.tiles.isEmpty() || !content.header.menu.isEmpty()) {
        m_actionBar = new InspActionBar(content.header.tiles, content.header.menu, m_sources.run, this);
        // The header is at 0 and the chip band, when there is one, at 1.
        m_column->insertWidget(m_chipBand ? 2 : 1, m_actionBar);
        m_actionBar->show();
    }
    if (m_banner) {
        m_banner->hide();
        m_column->removeWidget(m_banner);
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (!content.figures.isEmpty() && content.figuresAboveScroll) {
        m_banner = new InspFigureBand(content.figures, this);
        // The number of pieces above varies, so the index is asked of the layout; the band lands
        // between the notice and the scroll area.
        m_column->insertWidget(m_column->indexOf(m_scroll), m_banner);
        m_banner->show();
    }

    // Made without a parent, as the scroll area takes ownership in setWidget(). From here on
    // m_body means the new body, which addBlock() uses as the parent of what it makes.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("InspectorBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    m_body->setStyleSheet(QStringLiteral("#InspectorBody { background: #191A1B; }"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    if (!content.figures.isEmpty() && !content.figuresAboveScroll)
        column->addWidget(new InspFigureBand(content.figures, m_body));
    // Gathers the keys of this drawing, while m_shown still holds those of the one before for
    // firstShown to compare with.
    m_drawing.clear();
    for (const InspBlock &block : content.blocks)
        addBlock(block, column, now);
    // Replaced, not merged: a key that is not asked for in one drawing counts as first shown again
    // when it returns.
    m_shown = m_drawing;
    if (content.trailingSpace > 0)
        column->addSpacing(content.trailingSpace);
    column->addStretch(1);
    // Replaces (and deletes) the previous body.
    m_scroll->setVerticalScrollBarPolicy(content.showsScrollIndicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_body);
    // The scroll bar clamps a value to its range, which follows the body's height, so the body is
    // sized before the old offset is restored.
    m_body->adjustSize();
    m_scroll->verticalScrollBar()->setValue(scrolled);

    // Deleting the footer also takes it out of the column; without one the pointer is null, which
    // delete accepts.
    delete m_footer;
    m_footer = nullptr;
    if (content.footer.make) {
        // Only the parent is set here. The other functions stay empty, and calling an empty
        // std::function throws, so a footer's make must not use them.
        InspBuild build;
        build.parent = this;
        if (QWidget *drawn = content.footer.make(build)) {
            m_footer = new QWidget(this);
            m_footer->setObjectName(QStringLiteral("InspectorFooter"));
            auto *stack = new QVBoxLayout(m_footer);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            auto *divider = new QWidget(m_footer);
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: #34373F;"));
            stack->addWidget(divider);
            // Drawn with the panel as parent, the widget moves under the footer so that it is
            // deleted along with it.
            drawn->setParent(m_footer);
            stack->addWidget(drawn);
            m_column->addWidget(m_footer);
            m_footer->show();
        }
    }
}

// Adds the widget for one block to the column; a maker that returns null adds nothing.
void InspectorPanel::addBlock(const InspBlock &block, QVBoxLayout *column, const QDateTime &now)
{
    // Records under `key` whether the row is open, so the next drawing can restore it. Takes null,
    // since the section makers may return it.
    const auto followToggles = [this](InspExpandableRow *row, const QString &key) {
        if (!row)
            return;
        // The key is captured by value because the connection outlives this call.
        connect(row, &InspExpandableRow::toggled, this, [this, key](bool open) {
            if (open)
                m_expanded.insert(key);
            else
                m_expanded.remove(key);
        });
    };
    if (const auto *title = std::get_if<InspSectionTitle>(&block)) {
        column->addWidget(new InspSectionHeader(title->title, m_body));
    } else if (const auto *row = std::get_if<InspRowData>(&block)) {
        column->addWidget(new InspRow(*row, m_body));
    } else if (const auto *map = std::get_if<InspMapSection>(&block)) {
        // The title doubles as the key in m_expanded, so a drawn block that uses "Labels",
        // "Annotations" or "Conditions" as its own key shares the open state of that section.
        const QString key = mapSectionTitle(map->kind);
        InspExpandableRow *section = makeMapSection(*map, m_expanded.contains(key), m_body);
        followToggles(section, key);
        if (section)
            column->addWidget(section);
    } else if (const auto *conditions = std::get_if<InspConditionsSection>(&block)) {
        const QString key = QStringLiteral("Conditions");
        InspExpandableRow *section = makeConditionsSection(*conditions, m_expanded.contains(key), m_body);
        followToggles(section, key);
        if (section)
            column->addWidget(section);
    } else if (const auto *drawn = std::get_if<InspWidgetBlock>(&block)) {
        InspBuild build;
        build.parent = m_body;
        build.isOpen = [this](const QString &key) { return m_expanded.contains(key); };
        build.remember = followToggles;
        build.firstShown = [this](const QString &key) {
            // Two blocks with the same key in one drawing: the first may get true, the second gets
            // false. On the next drawing of the same object both get false.
            if (m_drawing.contains(key))
                return false;
            m_drawing.insert(key);
            return !m_shown.contains(key);
        };
        build.exchange = [this](const QString &key, double value) -> std::optional<double> {
            const auto kept = m_kept.constFind(key);
            // Copied out before the insert, which overwrites the entry the iterator points to.
            const std::optional<double> before = kept != m_kept.cend() ? std::optional(*kept) : std::nullopt;
            // Stored at once, so calls within one drawing see each other: passing 3 and then 5
            // under a new key gives nothing and then 3.
            m_kept.insert(key, value);
            return before;
        };
        if (QWidget *widget = drawn->make ? drawn->make(build) : nullptr)
            column->addWidget(widget);
    } else if (const auto *query = std::get_if<InspEventsQuery>(&block)) {
        // Without an events source the list is empty, and the section can still show its empty
        // state.
        const QList<kube::KubeEvent> events = m_sources.events ? m_sources.events(*query) : QList<kube::KubeEvent>();
        if (QWidget *section = makeEventsSection(events, query->showEmptyState, now, m_body))
            column->addWidget(section);
    }
}

// Finds a row by its exact label, at whatever depth in the body; null before the first show() or
// without a match. The next show() replaces the body, so the pointer must not be kept past it.
InspRow *InspectorPanel::row(const QString &label) const
{
    if (!m_body)
        return nullptr;
    for (InspRow *row : m_body->findChildren<InspRow *>())
        if (row->label()->text() == label)
            return row;
    return nullptr;
}

} // namespace obre

#include "moc_InspectorPanel.cpp"
