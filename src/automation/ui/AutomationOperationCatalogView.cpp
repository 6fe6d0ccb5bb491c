#include "automation/ui/AutomationOperationCatalogView.h"

#include "automation/AutomationOperationStore.h"
#include "automation/ui/AutomationStyle.h"
#include "core/BlankText.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;
namespace S = automationui;

namespace {

constexpr std::array catalogDomains{OperationDomain::infrastructure, OperationDomain::kubernetes,
                                    OperationDomain::operationsIncident, OperationDomain::routine};

QString domainSymbol(OperationDomain domain)
{
    switch (domain) {
    case OperationDomain::infrastructure:
        return u"cube.transparent"_s;
    case OperationDomain::kubernetes:
        return u"shippingbox.fill"_s;
    case OperationDomain::operationsIncident:
        return u"list.bullet.clipboard"_s;
    case OperationDomain::routine:
        break;
    }
    return u"clock.arrow.circlepath"_s;
}

// A risk-tier chip: coloured dot and label, lit when it is the catalog's environment.
QWidget *tierChip(EnvironmentRiskTier tier, bool active)
{
    const S::Look look = S::riskTierLook(tier);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(7, 4, 7, 4);
    row->setSpacing(4);
    row->addWidget(S::dot(look.colour, 6));
    QLabel *label = S::text(look.word, active ? S::primary : S::secondary, 9, 600);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(font);
    row->addWidget(label);
    QWidget *plate = active ? S::card(row, look.colour, 0.16, 4, look.colour, 0.55, 1)
                            : S::card(row, S::background, 0.4, 4);
    // The plate's style names it "card": the chip's own name goes on a holder around it.
    auto *chip = new QWidget;
    chip->setObjectName(active ? u"activeTierChip"_s : u"tierChip"_s);
    auto *holder = new QHBoxLayout(chip);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(plate);
    return chip;
}

// One line that a narrow sidebar shortens with "…" instead of cutting it off.
ElidedLabel *oneLine(const QString &content, const QColor &colour, int pixelSize, int weight = 400)
{
    auto *label = new ElidedLabel;
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(S::rgba(colour)));
    label->setFullText(content);
    return label;
}

} // namespace

QList<OperationCatalogSection> operationCatalogSections(const QList<Operation> &operations, const QString &query)
{
    const QString needle = trimSpacesAndTabs(query).toLower();
    QList<OperationCatalogSection> sections;
    for (OperationDomain domain : catalogDomains) {
        OperationCatalogSection section{domain, {}};
        for (const Operation &operation : operations)
            if (operation.domain == domain &&
                (needle.isEmpty() || operation.title.toLower().contains(needle) ||
                 operation.target.label().toLower().contains(needle)))
                section.operations << operation;
        if (!section.operations.isEmpty())
            sections << section;
    }
    return sections;
}

QString operationRunLine(const Operation &operation, const OperationSummary &summary, const QDateTime &now)
{
    if (!summary.lastRun)
        return u"no runs yet"_s;
    return verbPastTenseTitle(operation.verb).toLower() + u' ' + relativeTimeString(summary.lastRun->startedAt, now);
}

QColor operationStatusColour(const OperationSummary &summary)
{
    if (!summary.lastRun)
        return S::secondary;
    if (summary.lastRun->criticalFindings > 0)
        return S::red;
    if (summary.lastRun->warningFindings > 0)
        return S::amber;
    return S::green;
}

AutomationOperationCatalogView::AutomationOperationCatalogView(AutomationOperationStore &store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(u"AutomationOperationCatalogView"_s);
    fillBackground(this, S::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_strip = new QWidget(this);
    m_strip->setObjectName(u"environmentStrip"_s);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(10, 8, 10, 8);
    strip->setSpacing(4);
    column->addWidget(m_strip);
    const auto divider = [this] {
        auto *line = new QWidget(this);
        line->setFixedHeight(1);
        line->setStyleSheet(u"background: "_s + S::rgba(S::secondary, 0.15) + u';');
        return line;
    };
    column->addWidget(divider());

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 5, 8, 5);
    searchRow->setSpacing(6);
    searchRow->addWidget(S::symbol(u"magnifyingglass"_s, S::secondary, 10));
    m_search = new QLineEdit;
    m_search->setObjectName(u"catalogSearch"_s);
    m_search->setPlaceholderText(u"Find an operation"_s);
    m_search->setFrame(false);
    m_search->setStyleSheet(u"QLineEdit { background: transparent; color: #E8E8E8; font-size: 11px; }"_s);
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(u"clearSearch"_s);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Symbols::icon(u"xmark.circle.fill"_s, S::secondary));
    m_clear->setIconSize(QSize(10, 10));
    m_clear->setToolTip(u"Clear"_s);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    QWidget *field = S::card(searchRow, S::background, 0.5, 5);
    auto *fieldHolder = new QHBoxLayout;
    fieldHolder->setContentsMargins(10, 6, 10, 6);
    fieldHolder->addWidget(field);
    column->addLayout(fieldHolder);
    column->addWidget(divider());

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->installEventFilter(this);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &AutomationOperationCatalogView::makeVisiblePlaces);
    auto *list = new QWidget;
    list->setObjectName(u"catalogList"_s);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 4, 0, 4);
    m_list->setSpacing(0);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        rebuild();
    });
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(&m_store, &AutomationOperationStore::operationsChanged, this, &AutomationOperationCatalogView::rebuild);
    connect(&m_store, &AutomationOperationStore::selectionChanged, this, &AutomationOperationCatalogView::rebuild);
    connect(&m_store, &AutomationOperationStore::recentRunsChanged, this, &AutomationOperationCatalogView::rebuild);
    rebuild();
}

void AutomationOperationCatalogView::rebuild()
{
    auto *strip = static_cast<QHBoxLayout *>(m_strip->layout());
    S::clearLayout(strip);
    const QList<Operation> &operations = m_store.operations();
    if (!operations.isEmpty())
        for (EnvironmentRiskTier tier :
             {EnvironmentRiskTier::development, EnvironmentRiskTier::staging, EnvironmentRiskTier::production})
            strip->addWidget(tierChip(tier, operations.first().environment.riskTier == tier));
    strip->addStretch(1);

    m_places.clear();
    S::clearLayout(m_list);
    for (const OperationCatalogSection &section : operationCatalogSections(operations, m_search->text())) {
        m_places.append({nullptr, nullptr, false, [this, section] { return header(section); }});
        for (qsizetype i = 0; i < section.operations.size(); ++i)
            m_places.append({nullptr, nullptr, true, [this, operation = section.operations[i], position = int(i)] {
                                 return row(operation, position);
                             }});
    }
    for (Place &place : m_places) {
        place.holder = new QWidget;
        auto *holder = new QVBoxLayout(place.holder);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->setSpacing(0);
        if (const int height = place.isRow ? m_rowHeight : m_headerHeight; height > 0)
            place.holder->setFixedHeight(height);
        m_list->addWidget(place.holder);
    }
    m_list->addStretch(1);
    makeVisiblePlaces();
}

QList<QWidget *> AutomationOperationCatalogView::rows() const
{
    QList<QWidget *> made;
    for (const Place &place : m_places)
        if (place.isRow && place.made)
            made << place.made;
    return made;
}

bool AutomationOperationCatalogView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        makeVisiblePlaces();
    return QWidget::eventFilter(watched, event);
}

// Walks the places top to bottom by their heights (made ones as made, the others at the height
// of their kind) and makes those that reach into the visible band.
void AutomationOperationCatalogView::makeVisiblePlaces()
{
    const int top = m_scroll->verticalScrollBar()->value();
    const int bottom = top + m_scroll->viewport()->height();
    const auto heightOf = [](QWidget *made) { return qMax(made->sizeHint().height(), made->minimumHeight()); };
    int y = m_list->contentsMargins().top();
    for (Place &place : m_places) {
        if (y > bottom)
            break;
        int &kindHeight = place.isRow ? m_rowHeight : m_headerHeight;
        if (!place.made) {
            if (kindHeight == 0 || y + kindHeight >= top) {
                place.made = place.make();
                place.holder->layout()->addWidget(place.made);
                if (kindHeight == 0)
                    kindHeight = heightOf(place.made);
                for (Place &other : m_places)
                    if (!other.made && other.isRow == place.isRow)
                        other.holder->setFixedHeight(kindHeight);
                place.holder->setMinimumHeight(0);
                place.holder->setMaximumHeight(QWIDGETSIZE_MAX);
            }
        }
        y += place.made ? heightOf(place.made) : kindHeight;
    }
}

QWidget *AutomationOperationCatalogView::header(const OperationCatalogSection &section)
{
    auto *box = new QWidget;
    auto *header = new QHBoxLayout(box);
    header->setContentsMargins(12, 10, 12, 6);
    header->setSpacing(6);
    header->addWidget(S::symbol(domainSymbol(section.domain), S::domainColour(section.domain), 10, 14));
    QLabel *title = S::text(S::domainLabel(section.domain).toUpper(), S::secondary, 10, 600);
    title->setObjectName(u"sectionTitle"_s);
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch(1);
    QLabel *count = S::text(QString::number(section.operations.size()), S::secondary, 9, 500);
    count->setObjectName(u"sectionCount"_s);
    header->addWidget(count);
    return box;
}

QWidget *AutomationOperationCatalogView::row(const Operation &operation, int position)
{
    const bool selected = m_store.selectedOperationID() == operation.id;
    const OperationSummary summary = m_store.summary(operation.id);
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    QLabel *icon = S::symbol(operation.iconName, S::domainColour(operation.domain), 11, 16);
    icon->setContentsMargins(0, 1, 0, 0);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = oneLine(operation.title, selected ? S::primary : S::withAlpha(S::primary, 0.92), 12, 500);
    title->setObjectName(u"operationTitle"_s);
    texts->addWidget(title);
    auto *target = new QHBoxLayout;
    target->setSpacing(4);
    QLabel *dot = S::dot(operationStatusColour(summary), 5);
    dot->setObjectName(u"statusDot"_s);
    dot->setProperty("colour", operationStatusColour(summary).name(QColor::HexRgb).toUpper());
    target->addWidget(dot);
    QLabel *targetLabel = oneLine(operation.target.label(), S::secondary, 10);
    targetLabel->setObjectName(u"targetLabel"_s);
    target->addWidget(targetLabel, 1);
    texts->addLayout(target);
    QLabel *runLine = S::text(operationRunLine(operation, summary, QDateTime::currentDateTimeUtc()), S::muted, 9);
    runLine->setObjectName(u"runLine"_s);
    texts->addWidget(runLine);
    line->addLayout(texts, 1);
    line->addSpacing(4);

    const QColor fill = selected ? S::amber : (position % 2 == 0 ? S::rowEven : S::rowOdd);
    content->setStyleSheet(u"QWidget#catalogRowContent { background: "_s + S::rgba(fill, selected ? 0.12 : 1.0) +
                           (selected ? u"; border-left: 2px solid #F59E0B;"_s : u";"_s) + u" }"_s);
    content->setObjectName(u"catalogRowContent"_s);
    content->setAttribute(Qt::WA_StyledBackground);
    QPushButton *button = S::plainButton(content);
    button->setObjectName(u"catalogRow"_s);
    button->setProperty("operationId", operation.id);
    button->setProperty("selected", selected);
    button->setProperty("background", selected ? u"#1FF59E0B"_s : fill.name(QColor::HexRgb).toUpper());
    connect(button, &QPushButton::clicked, this, [this, id = operation.id] { m_store.selectOperation(id); });
    return button;
}

} // namespace obre

#include "moc_AutomationOperationCatalogView.cpp"
