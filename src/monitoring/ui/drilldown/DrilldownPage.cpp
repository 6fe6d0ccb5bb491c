/*
 * Lays out a drill-down page as one scrolling column that is discarded and built again whenever
 * sections are set. setSections stores them and calls rebuild, which makes a fresh column, lets
 * the subclass's build fill it through the add helpers, and only then swaps it into the scroll
 * area. The helpers append to whichever column the latest rebuild made, so they belong inside
 * build. m_expanded lives outside the column, which is how opened blocks survive the swap.
 */
#include "monitoring/ui/drilldown/DrilldownPage.h"

#include "monitoring/drilldown/DrilldownText.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace obre {

DrilldownPage::DrilldownPage(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("drilldownPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void DrilldownPage::setSections(const DrilldownSections &sections)
{
    m_sections = sections;
    rebuild();
}

void DrilldownPage::rebuild()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("drilldownColumn"));
    body->setAutoFillBackground(false);
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(0);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_body = body;
    build();
    m_column->addStretch();
    // takeWidget hands the old column back to the caller. deleteLater keeps it alive until the
    // event loop runs, so a rebuild started by one of its own widgets doesn't destroy that widget
    // mid-call.
    if (QWidget *previous = takeWidget())
        previous->deleteLater();
    setWidget(body);
    // setWidget turns autoFillBackground on, so it has to be cleared again after the call.
    body->setAutoFillBackground(false); // the page lies on its host's background
}

QString DrilldownPage::text(const QString &name) const
{
    return m_sections.section(name).value_or(QString());
}

void DrilldownPage::add(QWidget *widget)
{
    m_column->addWidget(widget);
}

void DrilldownPage::addHeader(const QString &title, const std::optional<QString> &source)
{
    add(makeSectionHeader({title, source}));
}

void DrilldownPage::addKV(const QString &label, const QString &value, const QString &toolTip)
{
    add(makeKVRow({label, value, 100}, toolTip));
}

void DrilldownPage::addSummaryGrid(const QList<DDSummaryCard> &cards)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("ddSummaryGrid"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(12, 12, 12, 4);
    layout->setVerticalSpacing(8);
    layout->setHorizontalSpacing(8);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    for (qsizetype i = 0; i < cards.size(); ++i) {
        QWidget *card = makeSummaryCard(cards[i]);
        card->setMinimumWidth(10);
        // Fills row by row: card 3 goes to row 1, column 1, and an odd last card sits alone on the
        // left.
        layout->addWidget(card, int(i / 2), int(i % 2));
    }
    add(grid);
}

void DrilldownPage::addRawAndEnd(const DDRawPairs &pairs)
{
    // An unknown key reads as false, so the block starts closed.
    add(makeRaw({pairs}, m_expanded.value(QStringLiteral("raw")),
                [this](bool on) { m_expanded.insert(QStringLiteral("raw"), on); }));
    m_column->addSpacing(16);
}

DDDisclosure *DrilldownPage::addDisclosure(const QString &key, QWidget *label, QMargins margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    auto *disclosure = new DDDisclosure(label, m_expanded.value(key), [this, key](bool on) { m_expanded.insert(key, on); });
    layout->addWidget(disclosure);
    add(box);
    return disclosure;
}

void DrilldownPage::addLineRows(const QString &text, qsizetype limit)
{
    qsizetype shown = 0;
    for (const QStringView line : drilldown::lines(text)) {
        if (line.isEmpty())
            continue;
        // Blank lines don't count: with a limit of 2, "a", "", "b", "c" gives rows for a and b. A
        // negative limit shows all lines.
        if (limit >= 0 && shown == limit)
            break;
        addKV(QString(), line.toString());
        ++shown;
    }
}

} // namespace obre
