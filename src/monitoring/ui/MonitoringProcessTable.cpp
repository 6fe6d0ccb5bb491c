/*
 * Lays out a header and one row per shown process, then paints the row backgrounds itself. The
 * constructor fixes the row count and a shared CPU column width, builds the rows through
 * tableRow() and records each process row with its colour in m_stripes. paintEvent() fills those
 * stripes first and then calls the base class, which adds the border on top. The base fill is
 * switched off, since it would cover the stripes.
 */
#include "monitoring/ui/MonitoringProcessTable.h"

#include "monitoring/MonitoringWidgetRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace obre {

namespace {

// A label that shortens its text in the middle to fit its width.
class ProcessNameLabel : public QLabel {
public:
    ProcessNameLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        setMinimumWidth(40);
        // With Ignored the text's own width no longer counts in the layout, so a long name is
        // shortened instead of widening the table.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Shortens from m_full and not from the current text, so a name cut at a narrow width
        // comes back when the column grows.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

QWidget *tableRow(QWidget *parent, QWidget *name, QWidget *cpu, int cpuWidth)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(0);
    name->setParent(row);
    cpu->setParent(row);
    cpu->setFixedWidth(cpuWidth);
    line->addWidget(name, 1);
    line->addWidget(cpu);
    return row;
}

} // namespace

MonitoringProcessTable::MonitoringProcessTable(const QList<Process> &processes, int limit, QWidget *parent)
    : MonitoringPanel(parent)
{
    setRadius(8);
    setFill(QColor());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1); // inside the border
    column->setSpacing(0);

    auto *processHeader = monitoringLabel(QStringLiteral("PROCESS"), 10, QFont::DemiBold, MonitoringColors::mutedText, this, 0.4);
    auto *cpuHeader = monitoringLabel(QStringLiteral("CPU"), 10, QFont::DemiBold, MonitoringColors::mutedText, this, 0.4);
    cpuHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A negative limit counts as 0 and a large one stops at the list's length: 10 with 3 processes
    // gives 3 rows.
    m_rows = int(std::min<qsizetype>(std::max(limit, 0), processes.size()));
    // 56 points, wider when a figure needs it (a busy many-core host passes 100 %), so no
    // figure is cut and the column stays aligned.
    const QFontMetrics figures(monitoringFont(12, QFont::Medium));
    int cpuWidth = 56;
    for (int i = 0; i < m_rows; ++i)
        cpuWidth = std::max(cpuWidth, figures.horizontalAdvance(processCpuText(processes[i].cpuPercent)) + 2);
    column->addWidget(tableRow(this, processHeader, cpuHeader, cpuWidth));

    for (int i = 0; i < m_rows; ++i) {
        auto *name = new ProcessNameLabel(processes[i].name, this);
        name->setFont(monitoringFont(12));
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, QColor(MonitoringColors::primaryText));
        name->setPalette(palette);
        auto *cpu = monitoringLabel(processCpuText(processes[i].cpuPercent), 12, QFont::Medium,
                                    MonitoringColors::secondaryText, this);
        cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget *row = tableRow(this, name, cpu, cpuWidth);
        m_stripes.append({row, QColor(processRowBackground(i))});
        column->addWidget(row);
    }
}

void MonitoringProcessTable::paintEvent(QPaintEvent *event)
{
    {
        // The stripes are the table's own, clipped to its rounded corners.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.setClipPath(shape);
        // Geometry is read at paint time, not stored, so the stripes follow the rows after a
        // resize.
        for (const auto &[row, colour] : std::as_const(m_stripes))
            painter.fillRect(row->geometry(), colour);
    }
    // The inner block has ended its painter by now; the base class opens its own on the same
    // widget, and Qt allows one at a time.
    MonitoringPanel::paintEvent(event);
}

} // namespace obre

#include "moc_MonitoringProcessTable.cpp"
