/*
 * Builds the node inspector's resource cards, pod table, taint list and chart section as trees of
 * Qt widgets. Texts, colours and column widths are settled at construction from the data passed
 * in, so new figures mean building new widgets. What carries over from one drawing to the next is
 * a bar's share: makeNodeResourceCards trades it through the caller's exchange function, and the
 * card hands it to its bar to ease from. Clicks leave through std::function callbacks, which may
 * be empty and are tested before the call. Widgets are created under a parent, which owns and
 * deletes them.
 */
#include "kubernetes/ui/inspector/NodeInspectorWidgets.h"

#include "kubernetes/ui/inspector/PrometheusChartView.h"
#include "kubernetes/ui/inspector/InspChips.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/NodeFacts.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace obre {

namespace {

// Pixel widths of the pod table's fixed columns. The header in makeNodePodsTable and the cells of
// NodePodRow sit in separate layouts that line up only because both use these widths, side margins
// of 14 and no spacing; change one side and the titles drift off their columns. The name column is
// given as 0, which stands for "take what is left".
constexpr int nsWidth = 72;
constexpr int statusWidth = 72;
constexpr int cpuWidth = 44;
constexpr int memWidth = 48;

// The share bar of a card: the track, and with data the fill in the card's tint. A fill that
// stood elsewhere at the drawing before eases out to its new width.
class ShareBar : public QWidget {
public:
    // The bar moves only if it has a tint, a share from before, and that share differs from the
    // new one. Otherwise it stands at `fill` from the first paint. Without a tint just the track
    // is painted, so a motion would have nothing to show.
    ShareBar(double fill, std::optional<double> before, std::optional<QColor> tint, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_tint(tint)
    {
        setObjectName(QStringLiteral("shareBar"));
        setFixedHeight(5);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!m_tint || !before || *before == fill)
            return;
        // Goes back to the old share before the first paint, or the bar would flash at its new
        // width and then jump back. From 0.2 to 0.6 the curve is 87.5 % through at half time, so
        // after 225 ms the bar stands at about 0.55 and creeps over the rest.
        m_fill = *before;
        auto *motion = new QVariantAnimation(this);
        motion->setStartValue(*before);
        motion->setEndValue(fill);
        motion->setDuration(450);
        motion->setEasingCurve(QEasingCurve::OutCubic);
        // The bar is both the animation's parent and the context of this connection, so the lambda
        // cannot run on a bar that has been deleted.
        connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_fill = value.toDouble();
            update();
        });
        // The animation deletes itself at its end; if the bar goes first, it is deleted as the
        // bar's child. No pointer to it is kept for that reason.
        motion->start(QAbstractAnimation::DeleteWhenStopped);
    }
    double shownFill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(InspStyle::border, 0.5));
        painter.drawRoundedRect(rect(), 2.5, 2.5);
        // Past this point there is something to fill. A share of zero would give a rounded
        // rectangle without width, so the bare track is left as it is.
        if (!m_tint || m_fill <= 0)
            return;
        painter.setBrush(*m_tint);
        // The share scales the current width at each paint, so a resize needs no extra work: at
        // 0.55 a bar 200 pixels wide is filled for 110.
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fill, height()), 2.5, 2.5);
    }

private:
    double m_fill;
    std::optional<QColor> m_tint;
};

} // namespace

// Stacks three parts: the value block, the bar with its percentage, and the caption. The value
// block is a widget of its own so that its tooltip belongs to the figures and not to the whole
// card. `unavailableHint` matters only without data, and `fillBefore` is passed on untouched to
// the bar.
NodeResourceCard::NodeResourceCard(const QString &label, const kube::NodeMetricsSnapshot::Dimension &dimension,
                                   const QColor &tint, const std::optional<QString> &unavailableHint, QWidget *parent,
                                   std::optional<double> fillBefore)
    : QWidget(parent)
    , m_valueBlock(new QWidget(this))
{
    setObjectName(QStringLiteral("card:") + label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 9, 10, 9);
    column->setSpacing(6);
    auto *values = new QVBoxLayout(m_valueBlock);
    values->setContentsMargins(0, 0, 0, 0);
    values->setSpacing(1);
    if (dimension.hasData) {
        m_value = new InspText(dimension.usedText, inspFont(13, QFont::Bold), InspStyle::valueColor, m_valueBlock);
        values->addWidget(m_value);
        values->addWidget(
            new InspText(QStringLiteral("/ ") + dimension.capText, inspFont(10), InspStyle::tertiary, m_valueBlock));
        m_valueBlock->setToolTip(dimension.display);
    } else {
        // A capacity can be known while the usage is not. It is then shown alone, in the muted
        // colour, and the placeholder figure appears only if the capacity text is empty too.
        const QString shown = dimension.capText.isEmpty() ? kube::kNoFigure : dimension.capText;
        m_value = new InspText(shown, inspFont(13, QFont::Bold), InspStyle::tertiary, m_valueBlock);
        values->addWidget(m_value);
        m_valueBlock->setToolTip(unavailableHint.value_or(QStringLiteral("data unavailable")));
    }
    column->addWidget(m_valueBlock);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    // Data may be present and its percentage still be NaN or infinite. Such a card keeps its value
    // text, but the bar gets no tint, which means a bare track and no motion, and the percentage
    // is drawn in the muted colour.
    const bool drawsFill = dimension.hasData && std::isfinite(dimension.percent);
    m_bar = new ShareBar(nodefacts::barFill(dimension), fillBefore, drawsFill ? std::optional(tint) : std::nullopt, this);
    bar->addWidget(m_bar, 1);
    m_percent = new InspText(nodefacts::percentText(dimension), inspFont(10, QFont::DemiBold),
                             drawsFill ? tint : InspStyle::tertiary, this);
    m_percent->setObjectName(QStringLiteral("percent"));
    // A fixed width keeps the bar the same length however many digits the percentage has, so the
    // bars of neighbouring cards stay comparable.
    m_percent->setFixedWidth(32);
    m_percent->setAlignment(Qt::AlignRight);
    bar->addWidget(m_percent);
    column->addLayout(bar);
    auto *caption = new InspText(label.toUpper(), inspFont(9, QFont::Medium), InspStyle::secondary, this);
    caption->setLetterSpacing(0.4);
    column->addWidget(caption);
}

QString NodeResourceCard::valueText() const
{
    return m_value->text();
}

QString NodeResourceCard::percentText() const
{
    return m_percent->text();
}

double NodeResourceCard::shownFill() const
{
    // The member is a plain QWidget pointer because ShareBar is known only inside this source. The
    // cast holds as long as the constructor puts nothing but a ShareBar there.
    return static_cast<ShareBar *>(m_bar)->shownFill();
}

QString NodeResourceCard::valueTooltip() const
{
    return m_valueBlock->toolTip();
}

void NodeResourceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(InspStyle::border, 0.35), 0.5));
    painter.setBrush(withOpacity(InspStyle::panel, 0.6));
    // The outline is 0.5 wide and centred on its path, so the rectangle is drawn in by half of
    // that, 0.25, on each side. Without it the outer half of the line would be cut off at the
    // widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
}

// Cards are added in the order of the calls below, and each takes its bar's earlier share through
// `exchange` under a key made from its label, such as "fill:CPU". Renaming a label therefore also
// changes the key, and the next drawing finds no earlier share. With an empty `exchange` the bars
// appear at their final width.
QWidget *makeNodeResourceCards(const kube::NodeMetricsSnapshot &snapshot, bool prometheusConnected, QWidget *parent,
                               const FillExchange &exchange)
{
    // The opacity is turned into an 8-bit alpha by cutting off the fraction: 255 * 0.12 is 30.6
    // and becomes 30. The other white rules and washes here are worked out the same way.
    auto *band = new InspRuledRow(QColor(255, 255, 255, int(255 * 0.12)), parent);
    band->setRuleHeight(0.5);
    band->setObjectName(QStringLiteral("resourceCards"));
    band->setBackground(withOpacity(InspStyle::panel, 0.4));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    // Used for CPU and memory, whose missing figures are explained by the Prometheus connection.
    // Disk gets its own text below, which does not depend on that flag.
    const QString hint = prometheusConnected ? QStringLiteral("Loading from Prometheus\u2026")
                                             : QStringLiteral("metrics-server not available");
    const auto card = [&](const QString &label, const kube::NodeMetricsSnapshot::Dimension &dimension,
                          const QColor &base, const QString &unavailable) {
        const double fill = nodefacts::barFill(dimension);
        // Called once per card and build, because the call stores the new share as it returns the
        // old one. A second call would get back the share just stored, and the bar would have no
        // distance to move.
        const std::optional<double> before = exchange ? exchange(QStringLiteral("fill:") + label, fill) : std::nullopt;
        row->addWidget(new NodeResourceCard(label, dimension, nodefacts::cardTint(dimension.percent, base), unavailable,
                                            band, before));
    };
    card(QStringLiteral("CPU"), snapshot.cpu, InspStyle::accent, hint);
    card(QStringLiteral("Memory"), snapshot.memory, QColor(0xA8, 0x55, 0xF7), hint);
    card(QStringLiteral("Disk"), snapshot.disk, InspStyle::healthy, QStringLiteral("kubelet /stats/summary unavailable"));
    return band;
}

// The row is a button without text of its own: QAbstractButton supplies the click, the labels show
// the content, and paintEvent draws only the hover wash and the rule. The figures are those of the
// moment of construction.
NodePodRow::NodePodRow(const kube::Pod &pod, const std::optional<kube::PodMetricState> &metrics, QWidget *parent)
    : QAbstractButton(parent)
{
    const QString name = kube::nameOrEmpty(pod.metadata);
    setObjectName(QStringLiteral("pod:") + name);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Inspect pod ") + name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(0);
    const nodefacts::PodRowStatus status = nodefacts::podRowStatus(pod);
    const auto cell = [this, row](const QString &text, QFont font, const QColor &color, int width) {
        auto *label = new InspText(text, font, color, this);
        // Mouse events go through the label to the row, so a press on the text counts as a click
        // on the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A width of 0 marks the one flexible cell. It gets the stretch, and the Ignored policy
        // disregards the text's own size, so a long pod name cannot widen the row or push the
        // fixed columns out of line.
        if (width > 0)
            label->setFixedWidth(width);
        else
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label, width > 0 ? 0 : 1);
        m_cells << label;
    };
    cell(name, inspFont(10, QFont::Medium), InspStyle::valueColor, 0);
    cell(kube::namespaceOrDefault(pod.metadata), inspFont(9.5), InspStyle::valueColor, nsWidth);
    cell(status.text, inspFont(9.5, QFont::Medium), status.color, statusWidth);
    // Without metrics for this pod both figures show the placeholder; the row itself is still
    // built and can be clicked.
    cell(metrics ? metrics->cpuRaw : kube::kNoFigure, inspFont(9.5), InspStyle::valueColor, cpuWidth);
    cell(metrics ? metrics->memoryRaw : kube::kNoFigure, inspFont(9.5), InspStyle::valueColor, memWidth);
}

// Gives the texts in the order the cells were added: name, namespace, status, CPU, memory.
QStringList NodePodRow::cells() const
{
    QStringList texts;
    for (const InspText *cell : m_cells)
        texts << cell->text();
    return texts;
}

// QAbstractButton leaves this pure virtual, so the row must draw itself. The rule comes after the
// hover wash and stays visible on top of it.
void NodePodRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered)
        painter.fillRect(rect(), QColor(255, 255, 255, int(255 * 0.05)));
    painter.fillRect(inspBottomRule(painter, *this, 0.5), QColor(255, 255, 255, int(255 * 0.06)));
}

void NodePodRow::enterEvent(QEnterEvent *event)
{
    // paintEvent reads this flag, so it is set before the repaint is requested; leaveEvent does
    // the reverse.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NodePodRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// `metrics` is asked once per pod while the table is built and is not kept. `open` is copied into
// each row's connection and lives as long as that does. Either may be empty: the figures then show
// placeholders, or a click does nothing.
QWidget *makeNodePodsTable(const QList<kube::Pod> &pods,
                           const std::function<std::optional<kube::PodMetricState>(const kube::Pod &)> &metrics,
                           std::function<void(const kube::Pod &)> open, QWidget *parent)
{
    auto *table = new QWidget(parent);
    table->setObjectName(QStringLiteral("podsTable"));
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty list gives just this message, without column titles above it.
    if (pods.isEmpty()) {
        auto *empty = new InspText(QStringLiteral("No pods scheduled on this node"), inspFont(10), InspStyle::secondary,
                                   table);
        empty->setContentsMargins(0, 0, 0, 0);
        auto *holder = new QWidget(table);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(14, 10, 14, 10);
        line->addWidget(empty);
        column->addWidget(holder);
        return table;
    }
    auto *header = new InspRuledRow(QColor(255, 255, 255, int(255 * 0.12)), table);
    header->setRuleHeight(0.5);
    header->setBackground(withOpacity(InspStyle::panel, 0.3));
    header->setFixedHeight(24);
    auto *titles = new QHBoxLayout(header);
    titles->setContentsMargins(14, 0, 14, 0);
    titles->setSpacing(0);
    // The order and widths must match the cell calls in NodePodRow's constructor, since nothing
    // else ties a title to its column. As there, 0 marks the flexible column.
    const std::pair<const char *, int> columns[] = {
        {"NAME", 0}, {"NS", nsWidth}, {"STATUS", statusWidth}, {"CPU", cpuWidth}, {"MEM", memWidth}};
    for (const auto &[title, width] : columns) {
        auto *text = new InspText(QLatin1StringView(title), inspFont(9, QFont::DemiBold), InspStyle::tertiary, header);
        if (width > 0)
            text->setFixedWidth(width);
        else
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(text, width > 0 ? 0 : 1);
    }
    column->addWidget(header);
    for (const kube::Pod &pod : pods) {
        auto *row = new NodePodRow(pod, metrics ? metrics(pod) : std::nullopt, table);
        // The pod is captured by value because the click comes long after this loop and the
        // caller's list may be gone by then. With `table` as the context, the connection ends with
        // the table.
        QObject::connect(row, &QAbstractButton::clicked, table, [open, pod] {
            if (open)
                open(pod);
        });
        column->addWidget(row);
    }
    return table;
}

// Adds one line per taint in the order given; an empty list yields a widget without lines. A
// missing key, value or effect is shown as empty text, so the line keeps its three parts.
QWidget *makeTaintRows(const QList<kube::Taint> &taints, QWidget *parent)
{
    auto *list = new QWidget(parent);
    list->setObjectName(QStringLiteral("taints"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const kube::Taint &taint : taints) {
        auto *line = new InspRuledRow(QColor(255, 255, 255, int(255 * 0.07)), list);
        line->setRuleHeight(0.5);
        line->setMinimumHeight(30);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(14, 0, 12, 0);
        row->setSpacing(0);
        auto *key = new InspText(taint.key.value_or(QString()), inspFont(11), InspStyle::labelColor, line);
        key->setFixedWidth(InspStyle::labelWidth);
        row->addWidget(key);
        auto *value = new InspText(taint.value.value_or(QString()), inspFont(11), InspStyle::valueColor, line);
        // The value takes the room between the fixed key and the chip. Ignoring its text's own
        // width keeps a long value from pushing the effect chip out of the line.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(value, 1);
        auto *effect = new InspStatusChip(taint.effect.value_or(QString()), InspStyle::warning, QFont::DemiBold,
                                          QMargins(4, 1, 4, 1), line);
        effect->setObjectName(QStringLiteral("effect"));
        row->addWidget(effect);
        column->addWidget(line);
    }
    return list;
}

// The lower part depends on `data`: none means still loading and shows the spinner, data without
// CPU points shows the no-data line, and data with points shows the chart. The choice is made
// once, here, so going from loading to chart takes a new section.
NodeChartSection::NodeChartSection(const std::optional<NodePromData> &data, const QString &statusLabel,
                                   std::function<void()> refresh, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chartSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.025);"));
    auto *title = new QHBoxLayout(header);
    title->setContentsMargins(14, 18, 14, 4);
    title->setSpacing(6);
    auto *metrics = new InspText(QStringLiteral("METRICS"), inspFont(12.5, InspStyle::sectionTitleWeight), InspStyle::primary, header);
    metrics->setLetterSpacing(0.8);
    title->addWidget(metrics);
    title->addStretch(1);
    auto *button = new QToolButton(header);
    button->setObjectName(QStringLiteral("refresh"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), InspStyle::secondary));
    button->setIconSize({11, 11});
    // The header's style sheet has no selector and so reaches its children as well. The button's
    // own sheet overrides it, which keeps the header's tint from being laid a second time under
    // the icon.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The click only tells the caller; the section does not change its own content.
    connect(button, &QToolButton::clicked, this, [refresh] {
        if (refresh)
            refresh();
    });
    title->addWidget(button);
    m_refresh = button;
    column->addWidget(header);

    auto *caption = new InspRuledRow(InspStyle::sectionDivider, this);
    caption->setRuleHeight(0.5);
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(14, 0, 14, 6);
    captionRow->setSpacing(4);
    captionRow->addWidget(new InspSymbol(QStringLiteral("chart.line.uptrend.xyaxis"), InspStyle::tertiary, 8, caption));
    auto *source = new InspText(QStringLiteral("Displaying metrics from Prometheus: ") + statusLabel, inspFont(9),
                                InspStyle::tertiary, caption);
    // Lets a long status label be narrower than its text instead of setting a minimum width for
    // the whole section.
    source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    captionRow->addWidget(source, 1);
    column->addWidget(caption);

    // Only the CPU series is looked at. The early return below leaves m_placeholder empty, which
    // is how placeholderText() tells that the chart is showing.
    if (data && !data->cpuUsage.points.isEmpty()) {
        auto *holder = new QWidget(this);
        auto *chartRow = new QHBoxLayout(holder);
        // The chart's own side room, for its outer time labels, is part of this padding.
        const int side = 12 - PrometheusChartView::sideOverhang;
        chartRow->setContentsMargins(side, 8, side, 8);
        chartRow->addWidget(new PrometheusChartView(*data, 140, holder));
        column->addWidget(holder);
        return;
    }
    // Stretches on both sides centre the line, and the minimum height keeps the section from
    // collapsing to a single row of text.
    auto *placeholder = new QWidget(this);
    placeholder->setMinimumHeight(60);
    auto *line = new QHBoxLayout(placeholder);
    line->addStretch(1);
    if (!data) {
        // The small spinner, at 70 % of its size.
        auto *spinner = new ProgressArc(11, 8, InspStyle::secondary, 80, placeholder);
        spinner->setObjectName(QStringLiteral("chartSpinner"));
        line->addWidget(spinner);
        m_placeholder = QStringLiteral("Loading chart data\u2026");
    } else {
        m_placeholder = QStringLiteral("No Prometheus data for this node");
    }
    line->addWidget(new InspText(m_placeholder, inspFont(10), InspStyle::secondary, placeholder));
    line->addStretch(1);
    column->addWidget(placeholder);
}

void NodeChartSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(InspStyle::panel, 0.4));
    // Painted after the background, which would otherwise cover the rule.
    painter.fillRect(inspBottomRule(painter, *this, 0.5), QColor(255, 255, 255, int(255 * 0.12)));
}

} // namespace obre

#include "moc_NodeInspectorWidgets.cpp"
